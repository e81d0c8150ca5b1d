/*
 * Checks that the JSON preference store keeps its values in memory, on disk and between instances
 * on one folder. A setter changes the copy in memory and leaves the file to a writer, so a test
 * calls flush() or destroys the store before it looks at the file or opens another instance.
 * Instances share the file, so a write has to merge with what others have stored. Failed writes
 * and unreadable files are covered too: neither may throw at the caller or lose later values.
 */
#include "core/data/preferences/json_preferences_store.hpp"

#include <sys/stat.h>

#include <fstream>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "core/logging/app_logger.hpp"
#include "support/log_capture.hpp"
#include "support/test_paths.hpp"

namespace bramet {
namespace {

namespace fs = std::filesystem;

TEST(JsonPreferencesStore, ValuesSurviveANewInstance) {
    test::TempDir dir;
    // The length is explicit (6 + 1 + 5 = 12) because a string built from the bare literal would
    // end at the NUL and become "artist".
    const std::string nulKey("artist\0title", 12);
    {
        // No flush() here: the pending writes must have reached the file when the store's
        // destructor returns at the end of this block.
        JsonPreferencesStore store(dir.path() / "data");
        store.setString("s", "caf\xC3\xA9");
        store.setBool("b", true);
        // This is -(2^53) - 1, which a double cannot hold; a store that passed integers through
        // double would read back ...992.
        store.setInt("i", -9007199254740993LL);
        store.setDouble("d", 2.5);
        store.setStringList("l", {"a", std::string("x\0y", 3)});
        store.setString(nulKey, "nul");
        store.setString("gone", "x");
        store.remove("gone");
    }
    JsonPreferencesStore store(dir.path() / "data");
    EXPECT_EQ(store.getString("s"), "caf\xC3\xA9");
    EXPECT_EQ(store.getBool("b"), true);
    EXPECT_EQ(store.getInt("i"), -9007199254740993LL);
    EXPECT_EQ(store.getDouble("d"), 2.5);
    EXPECT_EQ(store.getStringList("l"), (std::vector<std::string>{"a", std::string("x\0y", 3)}));
    EXPECT_EQ(store.getString(nulKey), "nul");
    EXPECT_EQ(store.getString(std::string("artist")), std::nullopt);  // the NUL is part of the key
    EXPECT_FALSE(store.containsKey("gone"));
    // Another type under the key reads as none.
    EXPECT_EQ(store.getBool("s"), std::nullopt);
    // 2.5 is not rounded or cut to an integer; the typed read gives nothing.
    EXPECT_EQ(store.getInt("d"), std::nullopt);
    EXPECT_EQ(store.getString("missing"), std::nullopt);
}

TEST(JsonPreferencesStore, PrivateFileAndNoTempFilesLeft) {
    test::TempDir dir;
    JsonPreferencesStore store(dir.path() / "data");
    store.setBool("a", true);
    store.flush();
    struct stat st {};
    ASSERT_EQ(::stat(store.filePath().c_str(), &st), 0);
    // The mask drops the file type bits; what remains must be read and write for the owner and
    // nothing for others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    for (const auto& entry : fs::directory_iterator(dir.path() / "data")) {
        auto name = entry.path().filename().string();
        EXPECT_TRUE(name == "preferences.json" || name == "preferences.json.lock") << name;
    }
}

TEST(JsonPreferencesStore, TwoInstancesKeepEachOthersKeys) {
    test::TempDir dir;
    JsonPreferencesStore first(dir.path());
    JsonPreferencesStore second(dir.path());
    first.setString("a", "1");
    first.flush();
    EXPECT_EQ(second.getString("a"), "1");  // sees the other's write
    second.setString("b", "2");
    second.flush();
    // `first` last wrote the file before "b" was in it. Writing out just its own copy would drop
    // "b", so the write has to take in the file's current content.
    first.setString("c", "3");              // must not drop "b"
    first.flush();
    EXPECT_EQ(first.getString("b"), "2");
    EXPECT_EQ(second.getString("c"), "3");

    // Many interleaved writers; every key must survive.
    std::vector<std::thread> threads;
    // Each thread has its own store, whose destructor writes what is pending before join()
    // returns. With 4 threads of 25 keys, k0_0 to k3_24, all 100 must be found; a read and a write
    // not covered by one lock would lose some.
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            JsonPreferencesStore own(dir.path());
            for (int i = 0; i < 25; ++i) own.setInt("k" + std::to_string(t) + "_" + std::to_string(i), i);
        });
    }
    for (auto& t : threads) t.join();
    JsonPreferencesStore reader(dir.path());
    for (int t = 0; t < 4; ++t) {
        for (int i = 0; i < 25; ++i) {
            EXPECT_EQ(reader.getInt("k" + std::to_string(t) + "_" + std::to_string(i)), i) << t << "/" << i;
        }
    }
}

TEST(JsonPreferencesStore, UnreadableFileReadsEmptyAndIsReplacedOnWrite) {
    test::TempDir dir;
    // The temporary stream closes at the end of this statement, so the broken text is on disk
    // before the store reads it.
    std::ofstream(dir.path() / "preferences.json") << "{not json";
    test::LogCapture log;
    JsonPreferencesStore store(dir.path());
    EXPECT_EQ(store.getString("a"), std::nullopt);
    store.setString("a", "b");
    store.flush();
    const auto lines = log.lines();
    EXPECT_FALSE(lines.empty());
    JsonPreferencesStore again(dir.path());
    EXPECT_EQ(again.getString("a"), "b");
}

// The bytes FF and FE occur nowhere in valid UTF-8, and a strict JSON writer would throw on them.
// The test asks that some value is stored, not that the bytes come back unchanged.
TEST(JsonPreferencesStore, InvalidUtf8IsStoredNotThrown) {
    test::TempDir dir;
    JsonPreferencesStore store(dir.path());
    EXPECT_NO_THROW(store.setString("bad", "\xFF\xFE"));
    store.flush();
    JsonPreferencesStore again(dir.path());
    EXPECT_TRUE(again.getString("bad").has_value());
}

// A write that cannot land is told to its listener and logged; the value stays
// in memory and goes in again with the next write that can land.
TEST(JsonPreferencesStore, AFailedWriteIsToldAndTheNextOnesLand) {
    test::TempDir dir;
    const auto folder = dir.path() / "data";
    fs::create_directories(folder);
    // A folder where the file should be: the rename cannot replace it.
    fs::create_directories(folder / "preferences.json");
    test::LogCapture log;
    JsonPreferencesStore store(folder);
    std::vector<std::string> failed;
    std::mutex m;
    store.onWriteFailed([&](const std::string& key, const std::string&) {
        // The listener may run on the store's writer thread, hence the lock. The test reads
        // `failed` after flush(), when the attempt is over.
        std::lock_guard lock(m);
        failed.push_back(key);
    });
    store.setString("sort", "artist");
    store.flush();
    EXPECT_EQ(failed, std::vector<std::string>{"sort"});
    EXPECT_EQ(store.getString("sort"), "artist");
    EXPECT_FALSE(log.lines().empty());

    // remove() deletes a folder only if it is empty, so this also needs the failed write to have
    // left nothing inside it.
    fs::remove(folder / "preferences.json");
    store.setString("theme", "dark");
    store.flush();
    JsonPreferencesStore again(folder);
    EXPECT_EQ(again.getString("theme"), "dark");
    // "sort" was not set again: the write for "theme" carried it along.
    EXPECT_EQ(again.getString("sort"), "artist");
    EXPECT_EQ(failed.size(), 1u);
}

}  // namespace
}  // namespace bramet
