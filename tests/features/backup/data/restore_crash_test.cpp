// A restore killed with SIGKILL at several points, in a child process (this
// binary started again on one test): after each, the library file is sound,
// holds either the old library or the new one, and once the next start has
// settled the leftovers no file remains that no row names.

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <csignal>
#include <cstdlib>
#include <fstream>

#include "backup_test_archives.hpp"
#include "core/data/database/app_database.hpp"
#include "core/data/database/database_connection.hpp"
#include "core/data/database_test_support.hpp"
#include "features/backup/data/services/restore_files.hpp"
#include "features/backup/data/services/zip_backup_service.hpp"
#include "features/songs/data/sqlite_score_repository.hpp"

// POSIX has the program declare this variable itself. The test copies it so that the child runs in
// the parent's environment plus two variables.
extern char** environ;

namespace bramet::test {
namespace {

namespace fs = std::filesystem;

constexpr int kOldSongs = 5;
constexpr int kArchiveTexts = 2000;
constexpr int kArchivePdfs = 20;

std::unique_ptr<AppDatabase> openLibrary(const fs::path& root) {
    fs::create_directories(root / "lib");
    return std::make_unique<AppDatabase>(openDatabaseConnection(root / "lib"));
}

// With no checkpoint given, the callback is an empty function. Only the child passes one, so the
// parent's later settling runs without a kill point.
ZipBackupService serviceFor(AppDatabase& db, const fs::path& root,
                            std::function<void(std::string_view)> checkpoint = {}) {
    return ZipBackupService(db, {.appDataFolder = root / "data",
                                 .temporaryFolder = root / "tmp",
                                 .restoreCheckpoint = std::move(checkpoint)});
}

// The child: restores the archive and is killed at the checkpoint named in
// the environment. Without that environment it does nothing.
TEST(RestoreCrashChild, Run) {
    const char* dir = std::getenv("BRAMET_RESTORE_CRASH_DIR");
    const char* at = std::getenv("BRAMET_RESTORE_CRASH_AT");
    if (!dir || !at) GTEST_SKIP() << "run by RestoreCrashTest only";
    fs::path root(dir);
    std::string point(at);
    auto db = openLibrary(root);
    auto service = serviceFor(*db, root, [point](std::string_view stage) {
        // SIGKILL cannot be caught, so no destructor, rollback or cleanup runs and the disk stays
        // as it was at that instant. If no stage matches, the restore finishes, the child exits
        // normally and the parent's WIFSIGNALED check fails.
        if (stage == point) std::raise(SIGKILL);
    });
    auto content = service.readBackupZip(root / "in.bramet");
    service.executeRestore(content.library, *content.zip, [](int, int) {}, {}, false, "Shared");
}

void writeArchive(const fs::path& path) {
    LibraryManifest m;
    ZipEntries files;
    for (int i = 0; i < kArchiveTexts; ++i) {
        m.scores.push_back(textVersion("t-" + std::to_string(i), "Song " + std::to_string(i), "[C]" + std::to_string(i)));
    }
    for (int i = 0; i < kArchivePdfs; ++i) {
        auto e = textVersion("p-" + std::to_string(i), "Sheet " + std::to_string(i));
        e.contentType = "pdf";
        // A PDF version carries no text. Its path names a place on another device, while its bytes
        // travel in the entry built from the same number: "p-3" goes with "pdfs/p-3.pdf".
        e.textRawChordPro.reset();
        e.pdfLocalPath = "/elsewhere/p.pdf";
        m.scores.push_back(e);
        files.emplace_back("pdfs/p-" + std::to_string(i) + ".pdf", "%PDF " + std::to_string(i));
    }
    writeZip(path, archiveOf(m, std::nullopt, files));
}

std::int64_t liveScores(AppDatabase& db) { return count(db, "SELECT COUNT(*) FROM scores WHERE deleted_at IS NULL"); }

TEST(RestoreCrashTest, AKilledRestoreLeavesTheOldOrTheNewLibraryAndNoStrayFile) {
    for (const char* point : {"extracting", "writing", "committed"}) {
        SCOPED_TRACE(point);
        TempDir dir;
        const fs::path root = dir.path();
        {
            // This handle lives only in the inner block, so the parent has closed the database
            // before the child opens the same file.
            auto db = openLibrary(root);
            fs::create_directories(root / "data/pdfs");
            for (int i = 0; i < kOldSongs; ++i) {
                auto pdf = root / "data/pdfs" / ("old-" + std::to_string(i) + ".pdf");
                std::ofstream(pdf) << "%PDF old";
                Score s = Score::create(PdfContent{pdf.string(), std::nullopt}, "Old " + std::to_string(i));
                db->run([s](DatabaseSession& session) { SqliteScoreRepository::saveIn(session, s, &DateTime::nowLocal); })
                    .get();
            }
        }
        writeArchive(root / "in.bramet");

        // On Linux this link resolves to the running test binary, so the child is the same build
        // whatever path it was started by.
        std::string self = fs::read_symlink("/proc/self/exe").string();
        std::string filter = "--gtest_filter=RestoreCrashChild.Run";
    std::string brief = "--gtest_brief=1";
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) env.emplace_back(*e);
        env.push_back("BRAMET_RESTORE_CRASH_DIR=" + root.string());
        env.push_back(std::string("BRAMET_RESTORE_CRASH_AT=") + point);
        // The pointers refer into the strings of env, so env must be complete before this loop: a
        // later push_back could move the strings and leave the pointers dangling. The list must
        // end in a null pointer.
        std::vector<char*> envp;
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        char* argv[] = {self.data(), filter.data(), brief.data(), nullptr};
        pid_t pid = 0;
        // posix_spawn returns the error number itself and does not set errno, so zero is the only
        // success.
        ASSERT_EQ(posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, envp.data()), 0);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        // WTERMSIG has a meaning only after WIFSIGNALED holds, hence the ASSERT before it. A child
        // that skipped or finished its test also stops here.
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child was not stopped at " << point;
        EXPECT_EQ(WTERMSIG(status), SIGKILL);

        // The child has been reaped by now, so nothing else holds the file. SQLite undoes a
        // transaction that was cut off before its commit once the file is used again.
        auto db = openLibrary(root);
        auto check = rows(*db, "PRAGMA integrity_check");
        ASSERT_FALSE(check.empty());
        EXPECT_EQ(std::get<std::string>(check.front().at(std::size_t{0})), "ok");
        auto live = liveScores(*db);
        if (std::string(point) == "committed") {
            // The restore adds to the library and does not replace it: 5 old + 2000 texts + 20
            // PDFs = 2025 live versions. At the two earlier points none of the archive's versions
            // may show, so 5 remain.
            EXPECT_EQ(live, kOldSongs + kArchiveTexts + kArchivePdfs);
        } else {
            EXPECT_EQ(live, kOldSongs);
        }

        // The next start settles what the killed run left.
        auto service = serviceFor(*db, root);
        service.settleLeftovers().get();
        auto named = db->run([](DatabaseSession& s) { return RestoreFiles::pathsNamedByRows(s); }).get();
        for (const auto& entry : fs::directory_iterator(root / "data/pdfs")) {
            EXPECT_TRUE(named.contains(entry.path().string())) << "stray file " << entry.path();
        }
        EXPECT_FALSE(fs::exists(root / "data" / RestoreFiles::kJournalName));
        auto pdfRows = count(*db, "SELECT COUNT(*) FROM scores WHERE pdf_local_path IS NOT NULL AND deleted_at IS NULL");
        // Text versions name no PDF, so they drop out of this count: 5 + 20 = 25 after the commit,
        // 5 before it.
        EXPECT_EQ(pdfRows, std::string(point) == "committed" ? kOldSongs + kArchivePdfs : kOldSongs);
    }
}

}  // namespace
}  // namespace bramet::test
