/*
 * Gives a test a library database with a backup service on top and short ways to fill it. The
 * helpers that write records go through run, which hands a callable to the database and waits for
 * its result, so the records are in place when a helper returns. The service's clock and the
 * setlist helpers share the field now, so one assignment moves the time for both.
 */
#pragma once

// A library file with the backup service over it, its app-data and temp
// folders in a temp folder, and helpers that write records through the
// stores' own worker-side operations.

#include <gtest/gtest.h>

#include <fstream>

#include "backup_test_archives.hpp"
#include "core/data/database_test_support.hpp"
#include "features/backup/data/services/backup_archive.hpp"
#include "features/backup/data/services/zip_backup_service.hpp"
#include "features/songs/data/sqlite_score_repository.hpp"
#include "features/setlists/data/sqlite_setlist_repository.hpp"

namespace bramet::test {

// The order of the members matters: the time zone is set before now is worked out, db is opened
// from file, and service is built on db and destroyed before it. 08:05:03 UTC gives 09:05:03
// because Rome is one hour ahead in winter.
struct BackupLibrary {
    ScopedTimeZone zone{"Europe/Rome"};
    TempDir dir;
    LibraryFile file;
    std::unique_ptr<AppDatabase> db = file.openMain();
    // 7 March 2026, 09:05:03 local time.
    DateTime now = DateTime::local(DateTime::Microseconds(
        std::chrono::sys_days{std::chrono::year{2026} / 3 / 7} + std::chrono::hours{8} + std::chrono::minutes{5} +
        std::chrono::seconds{3}));
    // The clock reads now through this at call time, so a test may change now after construction.
    // A copied fixture would leave the clock pointing at the old one.
    ZipBackupService service{*db,
                             {.appDataFolder = dir.path() / "data",
                              .temporaryFolder = dir.path() / "tmp",
                              .clock = [this] { return now; },
                              .appVersion = "9.9.9"}};

    template <typename F>
    auto run(F fn) {
        return db->run([fn](DatabaseSession& s) mutable { return fn(s); }).get();
    }

    // Hands saveIn the real clock, not now, and returns the score it was given rather than reading
    // the row back.
    Score save(const Score& score) {
        run([score](DatabaseSession& s) { SqliteScoreRepository::saveIn(s, score, &DateTime::nowLocal); });
        return score;
    }
    Score addText(const std::string& title, const std::string& text = "[C]La") {
        return save(Score::create(TextContent{text}, title));
    }
    Setlist addSetlist(const std::string& name, CreateSetlistOptions options = {}) {
        auto at = now;
        return run([name, options, at](DatabaseSession& s) { return SqliteSetlistRepository::createIn(s, name, options, at); });
    }
    void append(const std::string& setlist, const std::string& version) {
        auto at = now;
        run([=](DatabaseSession& s) { SqliteSetlistRepository::appendScoreIn(s, setlist, version, at); });
    }
    void appendPause(const std::string& setlist, int seconds) {
        auto at = now;
        run([=](DatabaseSession& s) {
            SqliteSetlistRepository::appendNonSongIn(s, setlist, seconds, SetlistItemKind::pause, std::nullopt, at);
        });
    }
    std::filesystem::path writeFile(const std::string& relative, const std::string& bytes) {
        auto path = dir.path() / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    std::int64_t count(const std::string& sql) { return test::count(*db, sql); }
};

inline std::vector<std::string> entryNames(const std::string& path) { return BackupArchive::open(path)->names(); }

}  // namespace bramet::test
