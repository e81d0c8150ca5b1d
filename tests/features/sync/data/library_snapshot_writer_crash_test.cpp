// A large snapshot write (16,000 rows) killed with SIGKILL at several points, in a child
// process (this binary started again on one test): afterwards the old
// library is whole, the mute table is empty and the triggers mark edits.

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <csignal>
#include <cstdlib>

#include "snapshot_writer_test_support.hpp"

// POSIX leaves it to the program to declare this variable. The parent copies it to build the
// child's environment.
extern char** environ;

namespace bramet::test {
namespace {

namespace fs = std::filesystem;

// One version per song makes 8,000 songs 16,000 rows; the setlist and its item add two more.
constexpr int kCrashTargetSongs = 8000;

std::unique_ptr<AppDatabase> openCrashLibrary(const fs::path& folder) {
    return std::make_unique<AppDatabase>(openDatabaseConnection(folder));
}

// No uuid here occurs among the parent's "old-0" to "old-4", so a half-kept write would show up in
// the song counts.
LibrarySnapshot largeCrashTarget() {
    TargetBuilder t;
    for (int i = 0; i < kCrashTargetSongs; ++i) {
        const auto n = std::to_string(i);
        t.song("big-song-" + n, "Song " + n).version("big-v-" + n, "big-song-" + n, "unloaded", std::nullopt);
    }
    t.setlist("big-list", "Big", {"big-item-0"}).item("big-item-0", "big-list", "big-v-0");
    return t.build();
}

// The child: writes the large target and is killed at the step named in the
// environment. Without that environment it does nothing.
TEST(SnapshotWriterCrashChild, Run) {
    // In an ordinary run of the suite these variables are unset, and the test is skipped rather
    // than passed.
    const char* dir = std::getenv("BRAMET_WRITER_CRASH_DIR");
    const char* at = std::getenv("BRAMET_WRITER_CRASH_AT");
    if (!dir || !at) GTEST_SKIP() << "run by SnapshotWriterCrashTest only";
    const std::string point(at);
    auto db = openCrashLibrary(dir);
    // The sources are stubs: the current library reads as empty, no hash has a text or a path, and
    // local state goes nowhere.
    SnapshotWriterSources sources{
        .readCurrent = [](DatabaseSession&) { return LibrarySnapshot(); },
        .textOfHash = [](const std::string&, DatabaseSession&) -> std::optional<std::string> { return std::nullopt; },
        .pathOfHash = [](const std::string&) -> std::optional<std::string> { return std::nullopt; },
        .saveLocalState = [](DatabaseSession&, const std::string&, const PendingWaitsValue&) {}};
    // SIGKILL can't be caught, so no destructor or rollback code runs in the child. What the
    // parent finds is what the database files themselves hold.
    LibrarySnapshotWriter writer(*db, sources, {.checkpoint = [point](std::string_view step) {
                                                    if (step == point) std::raise(SIGKILL);
                                                }});
    const auto target = largeCrashTarget();
    // If no step bears the wanted name, the write runs to its end and the child exits normally,
    // which the parent's WIFSIGNALED check reports.
    db->run([&](DatabaseSession& s) { return writer.applyIn(s, target, "hlc"); }).get();
}

TEST(SnapshotWriterCrashTest, AKilledWriteLeavesTheOldLibraryWholeAndTheTriggersLive) {
    for (const char* point : {"versions", "setlist_items", "local_state"}) {
        SCOPED_TRACE(point);
        TempDir dir;
        std::string before;
        {
            // The inner scope closes this connection before the child opens the same folder.
            auto db = openCrashLibrary(dir.path());
            for (int i = 0; i < 5; ++i) {
                execute(*db, "INSERT INTO songs (uuid, title, created_at, updated_at) VALUES (?, 'Old', "
                             "'2025-01-01T00:00:00.000Z', '2025-01-01T00:00:00.000Z')",
                        {"old-" + std::to_string(i)});
            }
            // Emptied so that the later count of 0 speaks of the killed write and not of these
            // inserts.
            execute(*db, "DELETE FROM sync_dirty");
            // Live songs over all songs: with just the five inserted it reads "5/5", a leftover
            // tombstone would give "4/5" and a leftover new song "6/6".
            before = std::to_string(count(*db, "SELECT COUNT(*) FROM songs WHERE deleted_at IS NULL")) + "/" +
                     std::to_string(count(*db, "SELECT COUNT(*) FROM songs"));
        }
        std::string self = fs::read_symlink("/proc/self/exe").string();
        std::string filter = "--gtest_filter=SnapshotWriterCrashChild.Run";
        std::string brief = "--gtest_brief=1";
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) env.emplace_back(*e);
        env.push_back("BRAMET_WRITER_CRASH_DIR=" + dir.path().string());
        env.push_back(std::string("BRAMET_WRITER_CRASH_AT=") + point);
        // These pointers lead into the strings of env, so env must be complete by now: another
        // push_back could move the strings.
        std::vector<char*> envp;
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        char* argv[] = {self.data(), filter.data(), brief.data(), nullptr};
        pid_t pid = 0;
        // posix_spawn returns the error number itself, with 0 for success.
        ASSERT_EQ(posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, envp.data()), 0);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child was not stopped at " << point;
        EXPECT_EQ(WTERMSIG(status), SIGKILL);

        auto db = openCrashLibrary(dir.path());
        EXPECT_EQ(std::get<std::string>(rows(*db, "PRAGMA integrity_check").front().at(std::size_t{0})), "ok");
        EXPECT_EQ(std::to_string(count(*db, "SELECT COUNT(*) FROM songs WHERE deleted_at IS NULL")) + "/" +
                      std::to_string(count(*db, "SELECT COUNT(*) FROM songs")),
                  before);
        EXPECT_EQ(count(*db, "SELECT COUNT(*) FROM scores"), 0);
        EXPECT_EQ(count(*db, "SELECT COUNT(*) FROM sync_trigger_mute"), 0);
        EXPECT_EQ(count(*db, "SELECT COUNT(*) FROM sync_dirty"), 0);
        // The count going from 0 to exactly 1 for this song shows that the trigger fires again.
        execute(*db, "UPDATE songs SET title = 'Edited' WHERE uuid = 'old-3'");
        EXPECT_EQ(count(*db, "SELECT COUNT(*) FROM sync_dirty WHERE entity = 'song' AND uuid = 'old-3'"), 1);
    }
}

}  // namespace
}  // namespace bramet::test
