// The device identity over a settings store that answers at once: creating,
// repairing and keeping the id and name, the placeholder, failing stores,
// and overlapping first calls that must end on one id.

#include "features/stats/application/device_identity_service.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

#include "features/settings/data/app_settings_repository.hpp"

namespace bramet::test {
namespace {

// An in-memory store that calls back before returning, unless holdReads parks the read. Tests set
// its fields directly to choose what is stored and what fails, and count writes to see whether the
// service saved anything.
class MemorySettings : public AppSettingsRepository {
public:
    std::optional<std::string> id, name;
    int writes = 0;
    bool failRead = false, failWrite = false;
    bool holdReads = false;
    std::vector<GetDone> heldReads;

    void get(GetDone done) override {
        // Failure is checked before holding, so with both flags set a read fails at once and is
        // not parked.
        if (failRead) return done(std::nullopt, std::make_exception_ptr(std::runtime_error("locked")));
        // A parked callback is answered by the test itself, which opens a gap in which a second
        // call can overlap the first.
        if (holdReads) {
            heldReads.push_back(std::move(done));
            return;
        }
        done(current(), nullptr);
    }
    void save(AppSettings, Done done) override { done(nullptr); }
    void saveDeviceIdentity(std::string newId, std::string newName, Done done) override {
        // A refused write returns before the counter and the fields change, so the store stays as
        // it was.
        if (failWrite) return done(std::make_exception_ptr(std::runtime_error("read-only")));
        ++writes;
        id = newId;
        name = newName;
        done(nullptr);
    }
    // Built anew on each call, so a parked read can be answered with the values of that later
    // moment.
    AppSettings current() const {
        AppSettings s = AppSettings::defaults();
        s.deviceId = id;
        s.deviceName = name;
        return s;
    }
};

TEST(DeviceIdentityServiceTest, CreatesRepairsAndKeepsTheIdentity) {
    const std::string placeholder(DeviceIdentityService::kPlaceholderName);
    // The first four values are the starting point, the rest what must come out. An empty optional
    // means nothing stored or no host name. In the fifth row, for instance, id-7 has no name, so
    // the host name desk is saved beside the old id with one write.
    const struct {
        const char* name;
        std::optional<std::string> storedId, storedName, host;
        std::string id, deviceName;
        int writes;
    } cases[] = {
        {"first start: a new id, the host name trimmed", {}, {}, "  studio-pc \n", "new-1", "studio-pc", 1},
        {"no host name: the placeholder", {}, {}, std::nullopt, "new-1", placeholder, 1},
        {"placeholder stored, host readable now", "id-7", placeholder, "laptop", "id-7", "laptop", 1},
        {"placeholder stored, still no host name", "id-7", placeholder, std::nullopt, "id-7", placeholder, 0},
        {"an id without a name", "id-7", {}, "desk", "id-7", "desk", 1},
        {"a name without an id", {}, "Stage", "desk", "new-1", "Stage", 1},
        {"blanks are a usable name", "id-7", "   ", "desk", "id-7", "   ", 0},
        {"both stored", "id-7", "Stage", "desk", "id-7", "Stage", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto settings = std::make_shared<MemorySettings>();
        settings->id = c.storedId;
        settings->name = c.storedName;
        // The fixed id maker makes a created id recognisable: new-1 appears only where none was
        // stored.
        DeviceIdentityService service(settings, [&] { return c.host; }, [] { return std::string("new-1"); });
        auto ensured = service.ensure();
        // Store, host name and id maker all answer within the call, so the result must be ready
        // without a main loop.
        ASSERT_TRUE(ensured.done());
        const DeviceIdentity identity = ensured.result();
        EXPECT_EQ(identity.id, c.id);
        EXPECT_EQ(identity.name, c.deviceName);
        EXPECT_EQ(settings->writes, c.writes);
        // Where a write is expected, the store must hold the same pair that the caller got, or the
        // next start would show another identity.
        if (c.writes) {
            EXPECT_EQ(settings->id, c.id);
            EXPECT_EQ(settings->name, c.deviceName);
        }
    }
}

TEST(DeviceIdentityServiceTest, FailingStoresFailAndAThrowingHostNameCountsAsNone) {
    auto settings = std::make_shared<MemorySettings>();
    settings->failRead = true;
    // Each step below builds a new service over the same store, so no result of an earlier step
    // can be reused.
    DeviceIdentityService reading(settings, [] { return std::optional<std::string>("x"); });
    auto a = reading.ensure();
    ASSERT_TRUE(a.done());
    EXPECT_TRUE(a.failed());

    settings->failRead = false;
    settings->failWrite = true;
    DeviceIdentityService writing(settings, [] { return std::optional<std::string>("x"); });
    auto b = writing.ensure();
    EXPECT_TRUE(b.failed());

    settings->failWrite = false;
    // The failed write left nothing stored, so this service starts empty. With the host name
    // throwing it falls back to the placeholder and still succeeds.
    DeviceIdentityService throwing(settings, []() -> std::optional<std::string> { throw std::runtime_error("no"); });
    auto c = throwing.ensure();
    ASSERT_FALSE(c.failed());
    EXPECT_EQ(c.result().name, DeviceIdentityService::kPlaceholderName);
}

TEST(DeviceIdentityServiceTest, OverlappingFirstCallsShareOneIdentity) {
    auto settings = std::make_shared<MemorySettings>();
    settings->holdReads = true;
    int made = 0;
    // The id maker counts its calls, so a second identity would show as id-2 and as made being 2.
    DeviceIdentityService service(settings, [] { return std::optional<std::string>("desk"); },
                                  [&] { return "id-" + std::to_string(++made); });
    auto first = service.ensure();
    auto second = service.ensure();
    // The second call came while the first was waiting and must join it: one read is parked, not
    // two.
    ASSERT_EQ(settings->heldReads.size(), 1u);
    // The answer has no id or name, as on a first start. This single reply must complete both
    // calls with one id and one write.
    settings->heldReads[0](settings->current(), nullptr);
    ASSERT_TRUE(first.done() && second.done());
    EXPECT_EQ(first.result().id, second.result().id);
    EXPECT_EQ(settings->writes, 1);
    EXPECT_EQ(made, 1);
}

// Renaming also works without a prior ensure: the service has to fetch id-7 from the store by
// itself.
TEST(DeviceIdentityServiceTest, RenameTrimsKeepsTheIdAndSkipsNoChange) {
    auto settings = std::make_shared<MemorySettings>();
    settings->id = "id-7";
    settings->name = "desk";
    DeviceIdentityService service(settings);
    auto renamed = service.rename("  Studio Mac \t");
    ASSERT_TRUE(renamed.done());
    EXPECT_EQ(renamed.result(), (DeviceIdentity{"id-7", "Studio Mac"}));
    EXPECT_EQ(settings->name, "Studio Mac");
    EXPECT_EQ(settings->writes, 1);
    // Blank text trims to nothing and keeps the old name; the other two equal the current name
    // once trimmed. None may write, so the count stays at 1.
    for (const char* same : {"   ", "Studio Mac", " Studio Mac "}) {
        auto unchanged = service.rename(same);
        ASSERT_TRUE(unchanged.done());
        EXPECT_EQ(unchanged.result().name, "Studio Mac");
    }
    EXPECT_EQ(settings->writes, 1);
}

}  // namespace
}  // namespace bramet::test
