#include "core/utils/main_thread_io.hpp"

#include <sqlite3.h>

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/data/database/sqlite_handles.hpp"
#include "core/data/preferences/json_preferences_store.hpp"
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

}  // namespace
}  // namespace bramet
