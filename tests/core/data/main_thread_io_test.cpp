#include "core/utils/main_thread_io.hpp"

#include <sqlite3.h>

#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/data/database/sqlite_handles.hpp"
#include "core/data/preferences/json_preferences_store.hpp"
#include "core/data/services/file_hand_off.hpp"
#include "core/data/services/folder_reader.hpp"
#include "core/data/services/private_files.hpp"
#include "support/test_paths.hpp"

namespace bramet {
namespace {

std::vector<std::string>& noted() {
    static std::vector<std::string> seen;
    return seen;
}

// The watch as the GUI tests set it, recording instead of failing.
class MainThreadIoTest : public ::testing::Test {
protected:
    void SetUp() override {
        noted().clear();
        markMainThread();
        setBlockingIoListener([](std::string_view what) { noted().emplace_back(what); });
    }
    void TearDown() override { setBlockingIoListener(nullptr); }
};

TEST_F(MainThreadIoTest, SqlOnTheMainThreadIsReportedElsewhereNot) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    {
        SqliteStatement here(db, "SELECT 1");
        here.step();
    }
    EXPECT_EQ(noted(), std::vector<std::string>{"SQL"});

    noted().clear();
    std::thread([db] {
        SqliteStatement there(db, "SELECT 1");
        there.step();
    }).join();
    {
        AllowBlockingIoHere setUp;  // a test's own seeding
        SqliteStatement allowed(db, "SELECT 1");
        allowed.step();
    }
    EXPECT_TRUE(noted().empty());
    sqlite3_close(db);
}

// A setter called from the main loop returns at once; the lock, the write and
// the fsync happen on the store's writer thread.
TEST_F(MainThreadIoTest, PreferenceWritesLeaveTheMainThread) {
    test::TempDir dir;
    JsonPreferencesStore store(dir.path());
    store.setBool("hint_seen", true);
    EXPECT_EQ(store.getBool("hint_seen"), true);  // the copy in memory answers at once
    store.setString("sort", "title");
    store.remove("hint_seen");
    store.flush();
    EXPECT_TRUE(noted().empty()) << noted().front();
    JsonPreferencesStore again(dir.path());
    EXPECT_EQ(again.getString("sort"), "title");
    EXPECT_EQ(again.getBool("hint_seen"), std::nullopt);
}

// The file helpers count a read, a write or a copy past 64 KiB on the main
// loop as blocking work; one of 64 KiB exactly (a settings file, a small
// song) and any size on another thread are not.
TEST_F(MainThreadIoTest, FileWorkPast64KiBOnTheMainThreadIsReported) {
    test::TempDir dir;
    const auto file = [&](const std::string& name, std::size_t bytes) {
        const auto path = dir.path() / name;
        std::ofstream(path, std::ios::binary) << std::string(bytes, 'x');
        return path;
    };
    const auto small = file("small.txt", kMainThreadFileBytes);
    const auto large = file("large.txt", kMainThreadFileBytes + 1);
    const auto written = [&](const std::string& name, std::size_t bytes) {
        const auto path = dir.path() / name;
        writeAll(createPrivateFile(path), std::string(bytes, 'y'), path);
    };
    struct Case {
        const char* what;
        std::function<void()> work;
        std::vector<std::string> reported;
    };
    const Case cases[] = {
        {"small read", [&] { FolderReader::readRegularFile(small, 1 << 20); }, {}},
        {"large read", [&] { FolderReader::readRegularFile(large, 1 << 20); }, {"file read of 65537 bytes"}},
        {"small write", [&] { written("w1", kMainThreadFileBytes); }, {}},
        {"large write", [&] { written("w2", 200000); }, {"file write of 200000 bytes"}},
        {"small copy", [&] { copyFileReplacing(small, dir.path() / "c1"); }, {"file fsync"}},
        {"large copy", [&] { copyFileReplacing(large, dir.path() / "c2"); }, {"file copy of 65537 bytes", "file fsync"}},
    };
    for (const auto& c : cases) {
        noted().clear();
        c.work();
        EXPECT_EQ(noted(), c.reported) << c.what;
    }
    noted().clear();
    std::thread([&] {
        FolderReader::readRegularFile(large, 1 << 20);
        written("w3", 200000);
    }).join();
    EXPECT_TRUE(noted().empty()) << noted().front();
}

}  // namespace
}  // namespace bramet
