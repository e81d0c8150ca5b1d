// What the sync screens remember in the preferences: times in milliseconds
// since the epoch, the device map and the disconnection note as JSON texts
// of which only the readable parts count, one flag per invite, and a store
// that fails never fails its caller.

#include "features/sync/data/key_value_sync_ui_memory_store.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <stdexcept>

#include "core/data/network/main_loop_wait.hpp"
#include "support/log_capture.hpp"
#include "support/memory_preferences_store.hpp"

namespace bramet {
namespace {

// Runs a task to its end on the calling thread and hands back its value, so the tests can read
// like plain calls. For a Task<void> the if constexpr drops the return statement, as there is no
// value to give.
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
    // The setters return nothing, so the type given to fail is arbitrary. It has to be written out
    // because T appears only in the return type and cannot be deduced.
    void setString(std::string_view, std::string_view) override { fail<int>(); }
    void setBool(std::string_view, bool) override { fail<int>(); }
    void setInt(std::string_view, std::int64_t) override { fail<int>(); }
    void setDouble(std::string_view, double) override { fail<int>(); }
    void setStringList(std::string_view, const std::vector<std::string>&) override { fail<int>(); }
    void remove(std::string_view) override { fail<int>(); }

private:
    // Returning T lets one helper stand in the return statement of every getter, whatever its
    // type. No value is ever made, since the throw comes first.
    template <typename T>
    static T fail() {
        throw std::runtime_error("disk gone");
    }
};

TEST(KeyValueSyncUiMemoryStore, TheLastPublicCopyTimeRoundTripsInMilliseconds) {
    auto preferences = std::make_shared<test::MemoryPreferencesStore>();
    // The lambda holds its own share of the preferences, while the test keeps another to look at
    // the raw values behind the store.
    KeyValueSyncUiMemoryStore store([preferences] { return preferences; });
    EXPECT_EQ(await(store.loadPublicCopyLastAt()), std::nullopt);

    const DateTime at = DateTime::fromMillisecondsSinceEpoch(1767225600123);
    await(store.savePublicCopyLastAt(at));
    // Reads the raw entry under its literal key. A round trip alone would still pass if the key or
    // the unit changed on both sides, yet values saved earlier could then no longer be read.
    EXPECT_EQ(preferences->getInt("public_copy_last_at"), 1767225600123);
    const auto read = await(store.loadPublicCopyLastAt());
    ASSERT_TRUE(read.has_value());
    EXPECT_TRUE(read->isSameInstant(at));
}

TEST(KeyValueSyncUiMemoryStore, AFailingStoreIsLoggedAndReadsAsNone) {
    test::LogCapture log;
    // Two ways to fail: a store that throws on each access, and a getter that returns no store at
    // all. Both have to end in a log line and an empty answer, not in an exception.
    for (auto getter : std::vector<KeyValueSyncUiMemoryStore::StoreGetter>{
             [] { return std::make_shared<BrokenStore>(); }, [] { return nullptr; }}) {
        KeyValueSyncUiMemoryStore store(getter);
        EXPECT_EQ(await(store.loadPublicCopyLastAt()), std::nullopt);
        await(store.savePublicCopyLastAt(DateTime::fromMillisecondsSinceEpoch(1)));
        EXPECT_EQ(await(store.loadLastOkAt()), std::nullopt);
        await(store.saveLastOkAt(DateTime::fromMillisecondsSinceEpoch(1)));
        EXPECT_TRUE(await(store.loadDevices()).empty());
        await(store.saveDevices({{"d1", SyncDeviceInfo("Pixel", SyncDeviceKind::phone)}}));
        EXPECT_EQ(await(store.loadDisconnected()), std::nullopt);
        await(store.saveDisconnected(std::nullopt));
        EXPECT_FALSE(await(store.loadInviteShown("share")));
        await(store.saveInviteShown("share"));
    }
    std::vector<std::string> debugLines;
    for (const auto& record : log.records()) {
        if (record.level == LogLevel::debug) debugLines.push_back(record.line);
    }
    const std::vector<std::string> descriptions = {
        "lettura dell'ultima copia pubblica", "salvataggio dell'ultima copia pubblica",
        "lettura dell'ultimo giro",           "salvataggio dell'ultimo giro",
        "lettura dei nomi",                   "salvataggio dei nomi",
        "lettura dello scollegamento",        "salvataggio dello scollegamento",
        "lettura dell'invito",                "salvataggio dell'invito",
    };
    // Has to stop the test when it fails, because the loop below reads up to index 19 of
    // debugLines without checking again.
    ASSERT_EQ(debugLines.size(), 2 * descriptions.size());
    for (std::size_t i = 0; i < descriptions.size(); ++i) {
        EXPECT_EQ(debugLines[i], "[Sync] Sync: " + descriptions[i] + " non riuscito: disk gone");
        // For the null getter only the start of the line is compared, so the wording of the reason
        // stays open. The throwing store's text, "disk gone", is known and compared in full.
        EXPECT_TRUE(debugLines[descriptions.size() + i].starts_with("[Sync] Sync: " + descriptions[i] + " non riuscito: "))
            << debugLines[descriptions.size() + i];
    }
}

TEST(KeyValueSyncUiMemoryStore, TheLastGoodRunIsKeptInWholeMillisecondsRoundedTowardThePast) {
    auto preferences = std::make_shared<test::MemoryPreferencesStore>();
    KeyValueSyncUiMemoryStore store([preferences] { return preferences; });
    EXPECT_EQ(await(store.loadLastOkAt()), std::nullopt);
    struct Case {
        std::int64_t micros;
        std::int64_t storedMillis;
    };
    // The negative cases tell rounding down from cutting off: -1500 microseconds are -1.5
    // milliseconds and become -2, where plain integer division would give -1. An exact -1000 must
    // stay -1, so the step down applies only when there is a remainder. In the first case the last
    // 456 microseconds are dropped.
    for (const Case& c : {Case{1767225600123456, 1767225600123}, Case{-1500, -2}, Case{-1000, -1}}) {
        await(store.saveLastOkAt(DateTime::local(DateTime::Microseconds(std::chrono::microseconds(c.micros)))));
        EXPECT_EQ(preferences->getInt("sync_last_ok_at"), c.storedMillis) << c.micros;
        const auto read = await(store.loadLastOkAt());
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(read->millisecondsSinceEpoch(), c.storedMillis);
        EXPECT_FALSE(read->isUtc()) << "read back as a local time";
    }
}

TEST(KeyValueSyncUiMemoryStore, TheDeviceMapRoundTripsAndKeepsOnlyTheReadableEntries) {
    auto preferences = std::make_shared<test::MemoryPreferencesStore>();
    KeyValueSyncUiMemoryStore store([preferences] { return preferences; });
    EXPECT_TRUE(await(store.loadDevices()).empty());

    // One device of each kind, and a name with characters outside ASCII, so that the JSON text has
    // to carry both through unchanged.
    const std::map<std::string, SyncDeviceInfo> devices = {
        {"a", SyncDeviceInfo("Pixel «7»", SyncDeviceKind::phone)},
        {"b", SyncDeviceInfo("iPad", SyncDeviceKind::tablet)},
        {"c", SyncDeviceInfo("Desk", SyncDeviceKind::computer)},
    };
    await(store.saveDevices(devices));
    EXPECT_EQ(await(store.loadDevices()), devices);
    await(store.saveDevices({{"z", SyncDeviceInfo("Only", SyncDeviceKind::computer)}}));
    EXPECT_EQ(await(store.loadDevices()).size(), 1u) << "a save replaces the whole map";

    // In the first text, "a" is kept as it is; "b" is a number and no object, "c" has a blank name
    // and "d" has none, so these three are dropped. "e" has a name but an unknown kind and is kept
    // as a phone. A text that is no JSON object, or no JSON at all, reads as an empty map.
    struct Case {
        const char* stored;
        std::map<std::string, SyncDeviceInfo> read;
    };
    const std::vector<Case> cases = {
        {R"({"a":{"name":"Pixel","kind":"phone"},"b":7,"c":{"name":"  ","kind":"tablet"},"d":{"kind":"phone"},)"
         R"("e":{"name":"Mac","kind":"toaster"}})",
         {{"a", SyncDeviceInfo("Pixel", SyncDeviceKind::phone)}, {"e", SyncDeviceInfo("Mac", SyncDeviceKind::phone)}}},
        {"[1,2]", {}},
        {"\"text\"", {}},
        {"{not json", {}},
    };
    for (const Case& c : cases) {
        // Writes past the store under test, straight to its key, since saveDevices could not
        // produce such texts.
        preferences->setString("sync_device_names", c.stored);
        EXPECT_EQ(await(store.loadDevices()), c.read) << c.stored;
    }
}

TEST(KeyValueSyncUiMemoryStore, TheDisconnectionNoteReadsOnlyWithAnIntegerTime) {
    auto preferences = std::make_shared<test::MemoryPreferencesStore>();
    KeyValueSyncUiMemoryStore store([preferences] { return preferences; });
    EXPECT_EQ(await(store.loadDisconnected()), std::nullopt);

    const SyncDisconnectedNote named{.by = "Tablet", .at = DateTime::fromMillisecondsSinceEpoch(1767225600123)};
    await(store.saveDisconnected(named));
    // The exact text is compared, so the order of the keys, "at" before "by", and the lack of
    // spaces are part of what is checked.
    EXPECT_EQ(preferences->getString("sync_disconnected_note"), R"({"at":1767225600123,"by":"Tablet"})");
    EXPECT_EQ(await(store.loadDisconnected()), named);
    const SyncDisconnectedNote anonymous{.by = std::nullopt, .at = DateTime::fromMillisecondsSinceEpoch(5)};
    await(store.saveDisconnected(anonymous));
    // A missing name is written as an explicit null and not left out, and it reads back as no
    // name.
    EXPECT_EQ(preferences->getString("sync_disconnected_note"), R"({"at":5,"by":null})");
    EXPECT_EQ(await(store.loadDisconnected()), anonymous);

    await(store.saveDisconnected(std::nullopt));
    EXPECT_FALSE(preferences->containsKey("sync_disconnected_note")) << "none removes the key";
    EXPECT_EQ(await(store.loadDisconnected()), std::nullopt);

    // The time decides whether there is a note at all: missing, given as a string or with a
    // fraction, it makes the whole note read as none. The name is optional, so a number in its
    // place, as in by 42 at 9, only loses the name and keeps the time.
    struct Case {
        const char* stored;
        std::optional<SyncDisconnectedNote> read;
    };
    const std::vector<Case> cases = {
        {R"({"by":"Tablet"})", std::nullopt},
        {R"({"by":"Tablet","at":"1767225600123"})", std::nullopt},
        {R"({"by":"Tablet","at":12.5})", std::nullopt},
        {R"({"by":42,"at":9})", SyncDisconnectedNote{.by = std::nullopt, .at = DateTime::fromMillisecondsSinceEpoch(9)}},
        {"[9]", std::nullopt},
        {"{broken", std::nullopt},
    };
    for (const Case& c : cases) {
        preferences->setString("sync_disconnected_note", c.stored);
        EXPECT_EQ(await(store.loadDisconnected()), c.read) << c.stored;
    }
}

TEST(KeyValueSyncUiMemoryStore, EachInviteHasItsOwnFlag) {
    auto preferences = std::make_shared<test::MemoryPreferencesStore>();
    KeyValueSyncUiMemoryStore store([preferences] { return preferences; });
    // The key is a fixed prefix followed by the invite's name. Changing either part would make
    // flags already saved unreadable, and the invites would count as not shown again.
    EXPECT_EQ(KeyValueSyncUiMemoryStore::inviteShownKey("share"), "sync_invite_shown_share");
    EXPECT_FALSE(await(store.loadInviteShown("share")));
    await(store.saveInviteShown("share"));
    EXPECT_EQ(preferences->getBool("sync_invite_shown_share"), true);
    EXPECT_TRUE(await(store.loadInviteShown("share")));
    // Nothing was saved for this name, so it still reads as not shown, although the flag of the
    // other invite is set in the same preferences.
    EXPECT_FALSE(await(store.loadInviteShown("restore")));
}

}  // namespace
}  // namespace bramet
