// The shadow replacement and the blob download killed with SIGKILL in a
// child process (this binary started again on one test) at several points:
// afterwards the library file is sound and holds the old shadow or the new
// one, whole, with its sequence number; and no blob stands under a key its
// bytes do not have.

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <csignal>
#include <cstdlib>
#include <fstream>

#include "core/data/database/database_connection.hpp"
#include "core/data/database_test_support.hpp"
#include "features/sync/data/file_blob_store.hpp"
#include "features/sync/data/sync_shadow_store.hpp"
#include "features/sync/data/sync_shadow_store_test_support.hpp"
#include "features/sync/domain/content_keys.hpp"

// Each crash test fills a directory, starts its child half through runCrashChild and judges the
// files left behind once the child is gone. Directory, kill point and seed travel as environment
// variables added to environ, since the two processes share no memory. The child halves skip
// themselves when their variables are absent, so an ordinary run passes over them.
extern char** environ;

namespace bramet {
namespace {

namespace fs = std::filesystem;
using namespace shadowtest;

// A library of `songs` songs, each with a version and a tag link; `tag`
// tells the old library from the new one.
SyncState crashState(const std::string& tag, int songs) {
    // The row ids depend on k alone and the values on the tag, so the new library rewrites the
    // 2100 rows of the old one under the same ids and adds 2400. A shadow with rows of both
    // therefore equals neither state.
    std::vector<SyncState::Entry> rows;
    for (int k = 0; k < songs; ++k) {
        const std::string n = std::to_string(k);
        rows.emplace_back(RowId("song", "s" + n), rowOf({{"title", tag + " song " + n}, {"cover", keyOf(tag + n)}}));
        rows.emplace_back(RowId("score", "v" + n),
                          rowOf({{"song", "s" + n}, {"contentType", "text"}}, {headOf(keyOf(tag + " text " + n))}));
        // The link names its song and its tag, and the version above names its song: three
        // references a song, hence the 3 * kOldSongs and 3 * kNewSongs expected in
        // sync_shadow_refs.
        rows.emplace_back(RowId("song_tag", "t" + n), rowOf({{"song", "s" + n}, {"tag", "tag-" + tag}}));
    }
    return SyncState(std::move(rows));
}

constexpr int kOldSongs = 700;
constexpr int kNewSongs = 1500;

// Gives the raw wait status, to be read with WIFSIGNALED and WTERMSIG; -1 means the child could
// not be started or waited for.
int runCrashChild(const std::string& test, const std::vector<std::string>& settings) {
    std::string self = fs::read_symlink("/proc/self/exe").string();
    std::string filter = "--gtest_filter=" + test;
    std::string brief = "--gtest_brief=1";
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    env.insert(env.end(), settings.begin(), settings.end());
    // The pointers are taken only once env is complete: a later push could move the strings and
    // leave envp pointing at freed memory. posix_spawn wants the list closed by a null pointer.
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    char* argv[] = {self.data(), filter.data(), brief.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, envp.data()) != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return status;
}

// The child: replaces the shadow and is killed after the given number of
// SQLite steps.
TEST(SyncBookkeepingCrashChild, ReplaceShadow) {
    const char* dir = std::getenv("BRAMET_SHADOW_CRASH_DIR");
    const char* steps = std::getenv("BRAMET_SHADOW_CRASH_STEPS");
    if (!dir || !steps) GTEST_SKIP() << "run by SyncBookkeepingCrashTest only";
    AppDatabase db(openDatabaseConnection(dir));
    const SyncShadowStore store(db);
    const SyncState next = crashState("new", kNewSongs);
    // Static because SQLite takes a plain function pointer, and a lambda becomes one only if it
    // captures nothing.
    static long long left = 0;
    left = std::atoll(steps);
    db.run([&](DatabaseSession& s) {
          // Called at every step of every statement: the count runs across
          // the many small statements of the replacement.
          sqlite3_progress_handler(
              s.raw(), 1,
              [](void*) -> int {
                  // With 100 steps the hundredth call is the last thing the process does: SIGKILL
                  // cannot be caught, so no rollback or destructor runs. Returning 0 lets the
                  // statement go on, where another value would interrupt it.
                  if (--left == 0) std::raise(SIGKILL);
                  return 0;
              },
              nullptr);
          store.replaceAll(s, next);
      }).get();
}

TEST(SyncBookkeepingCrashTest, AKilledReplacementLeavesTheOldShadowOrTheNewOne) {
    const SyncState old = crashState("old", kOldSongs);
    const SyncState next = crashState("new", kNewSongs);
    int killed = 0;
    // A count larger than the steps the replacement takes lets the child finish and commit, which
    // is how the branch for the new shadow is reached; the closing check on killed allows two of
    // the six to end that way.
    for (long long steps : {100LL, 30'000LL, 120'000LL, 200'000LL, 260'000LL, 50'000'000LL}) {
        SCOPED_TRACE("steps " + std::to_string(steps));
        test::TempDir dir;
        {
            // The block closes this connection before the child opens the same library.
            AppDatabase db(openDatabaseConnection(dir.path()));
            db.run([&](DatabaseSession& s) { SyncShadowStore().replaceAll(s, old); }).get();
        }
        const int status = runCrashChild("SyncBookkeepingCrashChild.ReplaceShadow",
                                         {"BRAMET_SHADOW_CRASH_DIR=" + dir.path().string(),
                                          "BRAMET_SHADOW_CRASH_STEPS=" + std::to_string(steps)});
        ASSERT_NE(status, -1);
        if (WIFSIGNALED(status)) {
            EXPECT_EQ(WTERMSIG(status), SIGKILL);
            ++killed;
        }

        AppDatabase db(openDatabaseConnection(dir.path()));
        const auto check = test::rows(db, "PRAGMA integrity_check");
        ASSERT_FALSE(check.empty());
        EXPECT_EQ(std::get<std::string>(check.front().at(std::size_t{0})), "ok");
        const SyncShadowStore store(db);
        const SyncState found = db.run([&](DatabaseSession& s) { return store.loadAll(s); }).get();
        const std::int64_t seq = db.run([&](DatabaseSession& s) { return store.seq(s); }).get();
        const std::int64_t refs = test::count(db, "SELECT COUNT(*) FROM sync_shadow_refs");
        if (found == old) {
            EXPECT_EQ(seq, 1);
            EXPECT_EQ(refs, 3 * kOldSongs);
        } else {
            EXPECT_EQ(found, next) << "neither the old shadow nor the new one";
            EXPECT_EQ(seq, 2);
            EXPECT_EQ(refs, 3 * kNewSongs);
            EXPECT_FALSE(WIFSIGNALED(status)) << "the new shadow is there only once its transaction ended";
        }
    }
    EXPECT_GE(killed, 4) << "the kill points lie inside the replacement";
}

// Left to its default, SIGXFSZ would end the child under its own number; raising SIGKILL here
// gives the parent the signal it checks for.
void killOnFileLimit(int) { std::raise(SIGKILL); }

// The child: stores a blob while the file-size limit kills it after the
// given number of bytes of its part file.
TEST(SyncBookkeepingCrashChild, SaveBlob) {
    const char* dir = std::getenv("BRAMET_BLOB_CRASH_DIR");
    const char* bytes = std::getenv("BRAMET_BLOB_CRASH_BYTES");
    const char* seed = std::getenv("BRAMET_BLOB_CRASH_SEED");
    if (!dir || !bytes || !seed) GTEST_SKIP() << "run by SyncBookkeepingCrashTest only";
    std::signal(SIGXFSZ, killOnFileLimit);
    const struct rlimit limit{static_cast<rlim_t>(std::atoll(bytes)), static_cast<rlim_t>(std::atoll(bytes))};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    std::string blob(3 * 1024 * 1024, '\0');
    // The formula must stay equal to blobOf in the parent test: the same seed has to give the same
    // bytes and so the same key, or the parent would look under a key the child never wrote. Seed
    // 5 starts 5, 12, 19 and wraps at k = 36, where 257 % 253 is 4.
    for (std::size_t k = 0; k < blob.size(); ++k) blob[k] = static_cast<char>((k * 7 + std::atoi(seed)) % 253);
    FileBlobStore store(dir, {});
    store.saveDownloaded(contentHash(blob), blob);
}

TEST(SyncBookkeepingCrashTest, AKilledDownloadLeavesNoBlobUnderAKeyItsBytesDoNotHave) {
    auto blobOf = [](int seed) {
        std::string blob(3 * 1024 * 1024, '\0');
        for (std::size_t k = 0; k < blob.size(); ++k) blob[k] = static_cast<char>((k * 7 + seed) % 253);
        return blob;
    };
    for (bool alreadyThere : {false, true}) {
        // The blob has 3145728 bytes: limit 0 stops the child at its first byte, the last limit
        // one byte short of the end.
        for (long long bytes : {0LL, 1LL, 65'536LL, 2'000'000LL, 3LL * 1024 * 1024 - 1}) {
            SCOPED_TRACE((alreadyThere ? "blob already stored, " : "new blob, ") + std::to_string(bytes) + " bytes");
            test::TempDir dir;
            const std::string blob = blobOf(5);
            const std::string key = contentHash(blob);
            if (alreadyThere) FileBlobStore(dir.path(), {}).saveDownloaded(key, blob);
            const int status = runCrashChild("SyncBookkeepingCrashChild.SaveBlob",
                                             {"BRAMET_BLOB_CRASH_DIR=" + dir.path().string(),
                                              "BRAMET_BLOB_CRASH_BYTES=" + std::to_string(bytes),
                                              "BRAMET_BLOB_CRASH_SEED=5"});
            ASSERT_TRUE(WIFSIGNALED(status)) << "the child was not stopped";
            EXPECT_EQ(WTERMSIG(status), SIGKILL);

            for (const auto& entry : fs::directory_iterator(dir.path())) {
                const std::string name = entry.path().filename().string();
                // A part file may be cut off anywhere after a kill; the other files are named by
                // their key, so hashing their bytes must give the name back.
                if (name.ends_with(".part")) continue;
                std::ifstream in(entry.path(), std::ios::binary);
                const std::string found((std::istreambuf_iterator<char>(in)), {});
                EXPECT_EQ(contentHash(found), name) << "a torn blob under its key";
            }
            FileBlobStore fresh(dir.path(), {});
            if (alreadyThere) {
                EXPECT_EQ(fresh.bytesOfHash(key), blob) << "the stored blob stays whole";
            } else {
                EXPECT_EQ(fresh.pathOfHash(key), std::nullopt);
            }
            // The next download of the key succeeds over what was left.
            fresh.saveDownloaded(key, blob);
            EXPECT_EQ(FileBlobStore(dir.path(), {}).bytesOfHash(key), blob);
        }
    }
}

}  // namespace
}  // namespace bramet
