/*
 * Runs DesktopUpdateService against an in-memory store, a canned manifest and a fixed clock, with
 * tasks that are already settled, so a check is over when check() returns and no main loop is
 * needed. A Rig holds the inputs as plain fields and its lambdas read them at call time, so a test
 * changes a field and sees the effect in the next check. Rig::check() builds a new service for
 * each call, which leaves the store as the only memory between checks. The tables try the due and
 * offer rules alone; the other tests follow the whole path through fetch, parse and store.
 */
#include "features/app_updates/domain/desktop_update_service.hpp"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

#include "support/log_capture.hpp"

namespace bramet {
namespace {

using namespace std::chrono_literals;
using Time = std::chrono::system_clock::time_point;

const Time kNow = Time(std::chrono::milliseconds(1'800'000'000'000));

class MemoryUpdateStore final : public DesktopUpdateStore {
public:
    std::optional<Time> checkedAt;
    std::optional<std::int64_t> dismissed;
    // Makes both reads and recordCheck() fail; recordDismissed() does not look at it.
    bool fail = false;

    Task<std::optional<Time>> lastCheckAt() override { return answer(checkedAt); }
    Task<void> recordCheck(Time at) override {
        // Leaves before the assignment, so a failed write keeps the old checkedAt for the test to
        // compare.
        if (fail) return failed<void>();
        checkedAt = at;
        return readyTask();
    }
    Task<std::optional<std::int64_t>> dismissedBuild() override { return answer(dismissed); }
    Task<void> recordDismissed(std::int64_t build) override {
        dismissed = build;
        return readyTask();
    }

private:
    // T is deduced from the field, optional included: an empty optional is a successful "nothing
    // stored", distinct from a failure.
    template <typename T>
    Task<T> answer(T value) {
        if (fail) return failed<T>();
        return readyTask(std::move(value));
    }
    // The error travels inside the task and is not thrown at the call, as a real store that fails
    // later would report it.
    template <typename T>
    static Task<T> failed() {
        Completer<T> c;
        c.fail(std::make_exception_ptr(std::runtime_error("disk full")));
        return c.task();
    }
};

// The version follows the build: 58 gives "1.58", the same pair the Rig's manifest carries.
DesktopUpdateEntry entryOf(std::int64_t build) {
    return {.version = "1." + std::to_string(build), .build = build, .url = *Uri::parse("https://dl.maker.example/a")};
}

struct Rig {
    std::shared_ptr<MemoryUpdateStore> store = std::make_shared<MemoryUpdateStore>();
    std::optional<DesktopDistribution> distribution = DesktopDistribution::linuxAppImage;
    // One below the manifest's 58, so an untouched Rig yields an offer and each test has to change
    // something to lose it.
    std::optional<std::int64_t> running = 57;
    std::string manifest = R"({"linuxAppImage": {"version": "1.58", "build": 58, "url": "https://dl.maker.example/a"}})";
    bool fetchFails = false;
    int fetches = 0;
    Time now = kNow;

    // The lambdas capture this, so the Rig must stay in place and outlive the service. The
    // distribution is handed over as it stands at this call, unlike the fields the lambdas read
    // later.
    DesktopUpdateService service() {
        return DesktopUpdateService(
            distribution, [this] { return readyTask(std::optional<std::int64_t>(running)); },
            [this]() -> Task<DesktopUpdateManifest> {
                // Counted before anything can throw, so a failed fetch is still a fetch.
                ++fetches;
                Completer<DesktopUpdateManifest> c;
                // An exception from the fetch flag or from parse() ends up in the task; without
                // the catch it would escape from the callback itself.
                try {
                    if (fetchFails) throw std::runtime_error("HTTP 404");
                    c.complete(DesktopUpdateManifest::parse(manifest, "maker.example"));
                } catch (...) {
                    c.fail(std::current_exception());
                }
                return c.task();
            },
            store, [this] { return now; });
    }
    std::optional<DesktopUpdateEntry> check() {
        // Held in a local so that the service outlives its task.
        auto s = service();
        auto task = s.check();
        EXPECT_TRUE(task.done());
        return task.result();
    }
};

TEST(DesktopUpdateServiceTest, ACheckIsDueAfterADayOrWhenTheClockWentBack) {
    struct Case {
        const char* name;
        // Subtracted from kNow, so the negative case puts the last check one minute after now.
        std::chrono::milliseconds sinceLast;
        bool due;
    } cases[] = {
        {"23 h 59 min", 23h + 59min, false},
        {"one ms short of a day", 24h - 1ms, false},
        {"exactly 24 h", 24h, true},
        {"three days", 72h, true},
        {"just now", 0ms, false},
        {"last check in the future", -1min, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DesktopUpdateService::isCheckDue(kNow - c.sinceLast, kNow), c.due) << c.name;
        // A new Rig for each case starts the fetch count at zero; the same times then go through a
        // whole check, not only through the rule.
        Rig r;
        r.store->checkedAt = kNow - c.sinceLast;
        r.check();
        EXPECT_EQ(r.fetches, c.due ? 1 : 0) << c.name;
        // At 24 h the stored time moves to kNow, at 23 h 59 min it stays. For 0 ms both values are
        // kNow, so there the fetch count alone tells whether a check ran.
        EXPECT_EQ(r.store->checkedAt, c.due ? kNow : kNow - c.sinceLast) << c.name << ": replaced only by a check";
    }
}

TEST(DesktopUpdateServiceTest, OnlyANewerBuildThanTheRunningAndTheDismissedOneIsOffered) {
    struct Case {
        const char* name;
        // Compared by order and not by equality: with 60 dismissed, entry 59 is refused although
        // it is above the running 57.
        std::optional<std::int64_t> dismissed;
        std::int64_t entry;
        bool offered;
    } cases[] = {
        {"same build as running", std::nullopt, 57, false},
        {"older than running", std::nullopt, 50, false},
        {"next build", std::nullopt, 58, true},
        {"58 after Not now on 58", 58, 58, false},
        {"59 after Not now on 58", 58, 59, true},
        {"dismissed above the entry", 60, 59, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DesktopUpdateService::shouldOffer(c.dismissed, entryOf(c.entry), 57), c.offered) << c.name;
    }
}

TEST(DesktopUpdateServiceTest, BuildsFiftySevenToFiftyNineWithNotNowBetween) {
    Rig r;
    auto offer = r.check();
    ASSERT_TRUE(offer);
    EXPECT_EQ(offer->build, 58);
    EXPECT_EQ(offer->version, "1.58");
    // A second service writes the dismissal and later ones read it, so it has to pass through the
    // store.
    auto service = r.service();
    ASSERT_TRUE(service.dismiss(*offer).done());
    EXPECT_EQ(r.store->dismissed, 58);

    // A full day must pass, or the check would not be due and the missing offer would prove
    // nothing about the dismissal.
    r.now += 24h;
    EXPECT_FALSE(r.check()) << "58 turned down";
    r.now += 24h;
    // 59 is above both the running 57 and the dismissed 58.
    r.manifest = R"({"linuxAppImage": {"version": "1.59", "build": 59, "url": "https://dl.maker.example/b"}})";
    offer = r.check();
    ASSERT_TRUE(offer);
    EXPECT_EQ(offer->build, 59);
}

TEST(DesktopUpdateServiceTest, NothingIsCheckedOrStoredWithoutAnAppImage) {
    Rig r;
    r.distribution = std::nullopt;
    EXPECT_FALSE(r.check());
    EXPECT_EQ(r.fetches, 0);
    EXPECT_FALSE(r.store->checkedAt);

    struct Case {
        const char* name;
        std::map<std::string, std::string> environment;
        bool appImage;
    } cases[] = {
        {"set", {{"APPIMAGE", "/home/u/Bramet.AppImage"}}, true},
        {"empty", {{"APPIMAGE", ""}}, false},
        {"absent", {{"HOME", "/home/u"}}, false},
    };
    for (const auto& c : cases) {
        // The lookup is passed in, so the test leaves the process environment alone. An empty
        // APPIMAGE counts the same as an absent one.
        auto found = detectDesktopDistribution([&](const std::string& name) -> std::optional<std::string> {
            auto it = c.environment.find(name);
            return it == c.environment.end() ? std::nullopt : std::optional<std::string>(it->second);
        });
        EXPECT_EQ(found.has_value(), c.appImage) << c.name;
    }
}

TEST(DesktopUpdateServiceTest, FailuresGiveNoOfferAndKeepTheCheckTime) {
    struct Case {
        const char* name;
        std::function<void(Rig&)> setUp;
        // Tells failures, which are logged, from quiet outcomes: an unknown running build or a
        // manifest without an entry for this distribution.
        bool logged;
        // True even when the fetch fails: the time is kept, so a broken server is not asked again
        // until a day has passed.
        bool checkedStored;
    } cases[] = {
        {"the fetch fails", [](Rig& r) { r.fetchFails = true; }, true, true},
        {"not JSON", [](Rig& r) { r.manifest = "<html>"; }, true, true},
        {"not an object", [](Rig& r) { r.manifest = "[]"; }, true, true},
        {"the store fails", [](Rig& r) { r.store->fail = true; }, true, false},
        {"a running build that is no number", [](Rig& r) { r.running = std::nullopt; }, false, true},
        {"only a Windows entry",
         [](Rig& r) { r.manifest = R"({"windowsSetup": {"version": "2", "build": 90, "url": "https://maker.example/s"}})"; },
         false, true},
    };
    for (const auto& c : cases) {
        test::LogCapture logs;
        Rig r;
        c.setUp(r);
        EXPECT_FALSE(r.check()) << c.name;
        EXPECT_EQ(!logs.linesTagged("DesktopUpdate").empty(), c.logged) << c.name;
        if (c.logged) {
            EXPECT_TRUE(logs.linesTagged("DesktopUpdate").front().starts_with("controllo saltato: ")) << c.name;
        }
        // An empty optional is unequal to kNow, so this also covers the store that refused the
        // write.
        EXPECT_EQ(r.store->checkedAt == kNow, c.checkedStored) << c.name;
    }
}

}  // namespace
}  // namespace bramet
