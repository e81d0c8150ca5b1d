// A full pass and a remote merge killed with SIGKILL at several points, in
// a child process (this binary started again on one test): after reopening,
// library, shadow and local state are the old ones, and the next pass or
// merge gives exactly what an uninterrupted one gives.

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "local_sync_cycle_test_support.hpp"

// For each pair of operation and checkpoint, a library folder is built and copied, and a child
// process runs the operation on the first folder until it kills itself at the checkpoint. The
// parent then reopens that folder, compares it with the dump taken before, repeats the operation
// and compares the result with the same operation on the untouched copy. POSIX leaves the
// declaration of environ to the program; the child's environment is built from it.
extern char** environ;

namespace bramet::test {
namespace {

namespace fs = std::filesystem;

// One hour after the cycle start. Both the killed folder and the reference run at this time, since
// a differing clock could make their dumps differ.
constexpr std::int64_t kCrashPassMillis = kCycleStartMillis + 3'600'000;

std::string readCrashFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The operation of the crash tests on a device: a full pass, or a merge of
// the peer state stored beside the library.
void crashOperation(CycleDevice& d, const std::string& op) {
    d.now = kCrashPassMillis;
    if (op == "run") {
        d.run();
    } else {
        d.merge(SyncStateCodec::decode(readCrashFile(d.dataFolder / "peer-state.json")),
                {.twinNodes = {"device-b"}});
    }
}

TEST(LocalSyncCycleCrashChild, Run) {
    const char* dir = std::getenv("BRAMET_CYCLE_CRASH_DIR");
    const char* at = std::getenv("BRAMET_CYCLE_CRASH_AT");
    const char* op = std::getenv("BRAMET_CYCLE_CRASH_OP");
    if (!dir || !at || !op) GTEST_SKIP() << "run by LocalSyncCycleCrashTest only";
    const std::string point(at);
    // The callback keeps its own copy of the checkpoint name. SIGKILL cannot be handled and runs
    // no destructors, so the child neither rolls back nor closes the database itself.
    CycleDevice d("device-a", fs::path(dir), {.checkpoint = [point](std::string_view step) {
                                                  if (step == point) std::raise(SIGKILL);
                                              }});
    crashOperation(d, op);
}

// A library with 120 songs synced once, then edited, with a peer's state
// that changes, deletes and adds songs and holds a twin.
void makeCrashLibrary(const fs::path& dir) {
    CycleDevice a("device-a", dir, {});
    a.exec("DELETE FROM sync_dirty");
    CycleDevice b("device-b");
    for (int i = 0; i < 120; ++i) {
        const auto n = std::to_string(i);
        const auto song = a.song("a-song-" + n, "Song " + n);
        a.textScore("a-score-" + n, song, "{title: Song " + n + "}");
    }
    a.run();
    b.merge(SyncStateCodec::decode(a.stateText()));
    // Hands b the blobs that a holds, so its own pass starts with the contents and not just the
    // merged rows.
    for (const auto& w : b.cycle->pending()) {
        if (auto bytes = a.blobs->bytesOfHash(w.wanted())) b.blobs->saveDownloaded(w.wanted(), *bytes);
    }
    b.run();
    b.now += 60'000;
    b.exec("UPDATE songs SET title = 'Theirs ' || id WHERE id % 7 = 0");
    // The two conditions overlap: a row with id 77 gets both the new title and the deletion.
    b.exec("UPDATE songs SET deleted_at = '2025-06-15T15:20:00.000Z' WHERE id % 11 = 0");
    const auto twin = b.song("b-twin", "Twin");
    b.textScore("b-twin-score", twin, "{title: Twin}");
    b.run();
    std::ofstream(dir / "peer-state.json", std::ios::binary) << b.stateText();
    a.now += 120'000;
    a.exec("UPDATE songs SET title = 'Mine ' || id WHERE id % 5 = 0");
    // Same title and text as b-twin but another uuid, and added after the exchange, so the merge
    // meets two separate rows to fold.
    const auto mine = a.song("a-twin", "Twin");
    a.textScore("a-twin-score", mine, "{title: Twin}");
    // No pass runs on a after its edits, so they are still waiting when the tested operation
    // starts.
    a.exec("UPDATE sync_local_state SET needs_full = 1");
}

void copyCrashFolder(const fs::path& from, const fs::path& to) {
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

TEST(LocalSyncCycleCrashTest, AKilledPassOrMergeLeavesTheOldStateAndTheNextOneFinishesAlike) {
    struct Case {
        const char* op;
        const char* point;
    };
    for (const auto& [op, point] : std::vector<Case>{{"run", "stamp"},
                                                     {"run", "versions"},
                                                     {"run", "shadow"},
                                                     {"run", "full_done"},
                                                     {"merge", "merge"},
                                                     {"merge", "songs"},
                                                     {"merge", "fold"},
                                                     {"merge", "marks"}}) {
        SCOPED_TRACE(std::string(op) + " at " + point);
        TempDir dir;
        TempDir reference;
        makeCrashLibrary(dir.path());
        copyCrashFolder(dir.path(), reference.path());
        std::string before;
        {
            // Opened and closed in its own block, so the parent does not hold the library while
            // the child works on it.
            CycleDevice d("device-a", dir.path(), {});
            before = d.dump();
        }

        std::string self = fs::read_symlink("/proc/self/exe").string();
        std::string filter = "--gtest_filter=LocalSyncCycleCrashChild.Run";
        std::string brief = "--gtest_brief=1";
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) env.emplace_back(*e);
        env.push_back("BRAMET_CYCLE_CRASH_DIR=" + dir.path().string());
        env.push_back(std::string("BRAMET_CYCLE_CRASH_AT=") + point);
        env.push_back(std::string("BRAMET_CYCLE_CRASH_OP=") + op);
        std::vector<char*> envp;
        // Pointers are taken once env is complete, because a later push_back could move the
        // strings and leave them dangling. The null entry ends the list for posix_spawn.
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        char* argv[] = {self.data(), filter.data(), brief.data(), nullptr};
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, envp.data()), 0);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        // A normal exit means the checkpoint was not reached. The signal number then tells the
        // intended kill from a crash such as an abort.
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child was not stopped at " << point;
        EXPECT_EQ(WTERMSIG(status), SIGKILL);

        // Opened after waitpid, when the child is gone, and without a checkpoint, so the repeated
        // operation can run to its end.
        CycleDevice crashed("device-a", dir.path(), {});
        EXPECT_EQ(crashed.integrity(), "ok");
        EXPECT_EQ(crashed.dump(), before) << "the killed operation left something behind";
        crashOperation(crashed, op);

        CycleDevice uninterrupted("device-a", reference.path(), {});
        crashOperation(uninterrupted, op);
        EXPECT_EQ(crashed.dump(), uninterrupted.dump());
        EXPECT_EQ(crashed.marks(), 0);
    }
}

}  // namespace
}  // namespace bramet::test
