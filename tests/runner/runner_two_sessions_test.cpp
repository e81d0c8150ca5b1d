// Two starts of the program on one library from two login sessions: each has
// a session bus of its own, so the second cannot find the first there.

#include "bramet_process.hpp"
#include "plugins/private_bus.hpp"
#include "support/test_paths.hpp"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

using bramet::test::BrametProcess;
using bramet::test::PrivateBus;
using bramet::test::TempDir;

namespace {

constexpr int kTwoSessionsStartLimitMs = 20000;

std::map<std::string, std::string> sessionEnvironment(const std::filesystem::path& home, const std::string& bus) {
    return {
        {"XDG_DATA_HOME", (home / "data").string()},
        {"XDG_CONFIG_HOME", (home / "config").string()},
        {"XDG_CACHE_HOME", (home / "cache").string()},
        {"BRAMET_DATA_DIR", (home / "bramet").string()},
        {"BRAMET_SECRET_STORE", "file"},
        {"BRAMET_AUDIO_SINK", "fakesink"},
        {"BRAMET_BLUEZ_BUS", "off"},
        {"DBUS_SESSION_BUS_ADDRESS", bus},
        {"GDK_BACKEND", "x11"},
        {"GDK_SCALE", "1"},
        {"NO_AT_BRIDGE", "1"},
    };
}

// The library file as another program sees it, beside the running app.
class LibraryFileAside {
public:
    explicit LibraryFileAside(const std::filesystem::path& file) {
        if (sqlite3_open(file.c_str(), &_db) != SQLITE_OK) ADD_FAILURE() << "cannot open " << file;
        sqlite3_busy_timeout(_db, 5000);
    }
    ~LibraryFileAside() { sqlite3_close(_db); }
    void exec(const std::string& sql) {
        char* error = nullptr;
        if (sqlite3_exec(_db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            ADD_FAILURE() << sql << ": " << (error ? error : "?");
        }
        sqlite3_free(error);
    }
    // The first column of the first row, "NULL" for a null, "" for no row.
    std::string text(const std::string& sql) {
        sqlite3_stmt* statement = nullptr;
        std::string result;
        if (sqlite3_prepare_v2(_db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << sql << ": " << sqlite3_errmsg(_db);
            return result;
        }
        if (sqlite3_step(statement) == SQLITE_ROW) {
            const unsigned char* value = sqlite3_column_text(statement, 0);
            result = value ? reinterpret_cast<const char*>(value) : "NULL";
        }
        sqlite3_finalize(statement);
        return result;
    }

private:
    sqlite3* _db = nullptr;
};

std::string contentsOf(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The first app's window shows "Undo" for a song just deleted when a second
// start opens the library from another session. That start used to run the
// start-up maintenance, which emptied the pending version's text, so the
// first window's Undo brought the song back blank. The second start now
// finds the library taken, says so and ends; once the first app is gone
// (killed, so nothing of it let go on purpose) the library opens again.
TEST(RunnerTwoSessions, ASecondSessionFindsTheLibraryTakenAndLeavesItsPendingDeletionAlone) {
    const char* display = std::getenv("DISPLAY");
    const char* ownBus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!display || !*display || !ownBus) GTEST_SKIP() << "needs an X display and a session bus (make test has them)";
    const std::string firstBus = ownBus;
    TempDir home;
    BrametProcess first({}, sessionEnvironment(home.path(), firstBus));
    ASSERT_TRUE(first.waitForFirstFrame(kTwoSessionsStartLimitMs));
    ASSERT_TRUE(first.waitForFirstRows(kTwoSessionsStartLimitMs)) << "the first app has made its library";

    {
        LibraryFileAside library(home.path() / "bramet" / "bramet.sqlite");
        library.exec(
            "INSERT INTO songs (uuid, title, created_at, updated_at, deleted_at) VALUES ('pending', 'Pending', "
            "'2026-01-01T00:00:00.000Z', '2026-01-01T00:00:00.000Z', strftime('%Y-%m-%dT%H:%M:%fZ', 'now', "
            "'-2 seconds'))");
        library.exec(
            "INSERT INTO scores (uuid, song_id, content_type, text_raw_chord_pro, search_text, created_at, "
            "updated_at, deleted_at) SELECT 'pending-v', id, 'text', '[C]Still here', 'still here', created_at, "
            "updated_at, deleted_at FROM songs WHERE uuid = 'pending'");
    }

    PrivateBus otherSession;
    const std::filesystem::path errors = home.path() / "second.err";
    BrametProcess second({}, sessionEnvironment(home.path(), otherSession.address()), std::nullopt,
                         errors.string());
    const std::optional<int> status = second.waitForExit(kTwoSessionsStartLimitMs);
    EXPECT_TRUE(status.has_value()) << "the second start ends on its own instead of opening the library";
    EXPECT_EQ(status.value_or(-1), 1);
    EXPECT_NE(contentsOf(errors).find("already open on the library"), std::string::npos) << contentsOf(errors);
    EXPECT_TRUE(first.running());
    EXPECT_EQ(LibraryFileAside(home.path() / "bramet" / "bramet.sqlite")
                  .text("SELECT text_raw_chord_pro FROM scores WHERE uuid = 'pending-v'"),
              "[C]Still here");

    ASSERT_EQ(kill(first.pid(), SIGKILL), 0);
    ASSERT_TRUE(first.waitForExit(kTwoSessionsStartLimitMs).has_value());
    BrametProcess third({}, sessionEnvironment(home.path(), otherSession.address()));
    EXPECT_TRUE(third.waitForFirstFrame(kTwoSessionsStartLimitMs)) << "a killed app's lock went with it";
}

}  // namespace
