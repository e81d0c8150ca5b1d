// The weekly copy's last time in the preferences: stored in milliseconds
// since the epoch, read back as the same instant, and a store that fails
// never fails its caller.

#include "features/sync/data/key_value_sync_ui_memory_store.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

#include "core/data/network/main_loop_wait.hpp"
#include "support/log_capture.hpp"
#include "support/memory_preferences_store.hpp"

namespace bramet {
namespace {

template <typename T>
T await(Task<T> task) {
    runUntilDone(task);
    if constexpr (!std::is_void_v<T>) return task.result();
}

// A store whose reads and writes fail, as a broken file would.
class BrokenStore final : public PreferencesStore {
public:
    std::optional<std::string> getString(std::string_view) override { return fail<std::optional<std::string>>(); }
    std::optional<bool> getBool(std::string_view) override { return fail<std::optional<bool>>(); }
    std::optional<std::int64_t> getInt(std::string_view) override { return fail<std::optional<std::int64_t>>(); }
    std::optional<double> getDouble(std::string_view) override { return fail<std::optional<double>>(); }
    std::optional<std::vector<std::string>> getStringList(std::string_view) override {
        return fail<std::optional<std::vector<std::string>>>();
    }
    bool containsKey(std::string_view) override { return fail<bool>(); }
    void setString(std::string_view, std::string_view) override { fail<int>(); }
    void setBool(std::string_view, bool) override { fail<int>(); }
    void setInt(std::string_view, std::int64_t) override { fail<int>(); }
    void setDouble(std::string_view, double) override { fail<int>(); }
    void setStringList(std::string_view, const std::vector<std::string>&) override { fail<int>(); }
    void remove(std::string_view) override { fail<int>(); }

private:
    template <typename T>
    static T fail() {
        throw std::runtime_error("disk gone");
    }
};

TEST(KeyValueSyncUiMemoryStore, TheLastPublicCopyTimeRoundTripsInMilliseconds) {
    auto preferences = std::make_shared<test::MemoryPreferencesStore>();
    KeyValueSyncUiMemoryStore store([preferences] { return preferences; });
    EXPECT_EQ(await(store.loadPublicCopyLastAt()), std::nullopt);

    const DateTime at = DateTime::fromMillisecondsSinceEpoch(1767225600123);
    await(store.savePublicCopyLastAt(at));
    EXPECT_EQ(preferences->getInt("public_copy_last_at"), 1767225600123);
    const auto read = await(store.loadPublicCopyLastAt());
    ASSERT_TRUE(read.has_value());
    EXPECT_TRUE(read->isSameInstant(at));
}

TEST(KeyValueSyncUiMemoryStore, AFailingStoreIsLoggedAndReadsAsNone) {
    test::LogCapture log;
    for (auto getter : std::vector<KeyValueSyncUiMemoryStore::StoreGetter>{
             [] { return std::make_shared<BrokenStore>(); }, [] { return nullptr; }}) {
        KeyValueSyncUiMemoryStore store(getter);
        EXPECT_EQ(await(store.loadPublicCopyLastAt()), std::nullopt);
        await(store.savePublicCopyLastAt(DateTime::fromMillisecondsSinceEpoch(1)));
    }
    EXPECT_EQ(log.warnings().size(), 4u);
}

}  // namespace
}  // namespace bramet
