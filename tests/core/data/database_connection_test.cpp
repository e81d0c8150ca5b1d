#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>
#include <tuple>

#include "core/data/database/app_database.hpp"
#include "database_test_support.hpp"
#include "legacy_library.hpp"
#include "support/resident_memory.hpp"

namespace bramet {
namespace {

using test::LibraryFile;
using test::residentKilobytesOf;
using test::utcTime;

std::string errorOf(std::future<std::int64_t> future) {
    try {
        future.get();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "<no error>";
}

std::future<std::int64_t> userVersion(AppDatabase& db) {
    return db.run([](DatabaseSession& s) { return s.select("PRAGMA user_version").front().readInt("user_version"); });
}

TEST(DatabaseConnectionTest, ConstructingOpensNothing) {
    LibraryFile file;
    {
        auto db = file.openMain();
        EXPECT_FALSE(std::filesystem::exists(file.file()));
    }
    EXPECT_FALSE(std::filesystem::exists(file.file()));
}

TEST(DatabaseConnectionTest, MainConnectionCreatesTheFileInWalModeWaitingForTheDiskOnlyAtCheckpoints) {
    LibraryFile file;
    auto db = file.openMain();
    auto mode = db->run([](DatabaseSession& s) { return s.select("PRAGMA journal_mode").front().readText("journal_mode"); })
                    .get();
    EXPECT_EQ(mode, "wal");
    // 1 = NORMAL: a commit does not wait for the disk (2, FULL, did at every save).
    EXPECT_EQ(db->run([](DatabaseSession& s) { return s.select("PRAGMA synchronous").front().readInt("synchronous"); })
                  .get(),
              1);
    EXPECT_TRUE(std::filesystem::exists(file.folder() / "bramet.sqlite"));
}

// A library scan touches nearly every page of the file; what the process
// keeps of it once the connection has nothing left to do must not grow with
// the library: neither pages of the file mapped in, nor a page cache that
// holds the file. The next scan reads the same rows again.
TEST(DatabaseConnectionTest, AScanOfTheWholeFileLeavesNeitherItsPagesNorACopyOfThemInTheProcess) {
    LibraryFile file;
    auto main = file.openMain();
    main->run([](DatabaseSession& s) {
            s.execute("CREATE TABLE filler (b BLOB)");
            // 8 MB of rows, well past any page cache the process may keep.
            s.execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 4000) "
                      "INSERT INTO filler SELECT randomblob(2000) FROM n");
            // The rows go into the file itself, where reads take them from.
            s.select("PRAGMA wal_checkpoint(TRUNCATE)");
            return 0;
        })
        .get();
    auto viewer = file.openViewer();
    const auto database = file.folder() / "bramet.sqlite";
    struct Case {
        const char* name;
        AppDatabase* db;
    };
    for (const Case& c : {Case{"main", main.get()}, Case{"viewer", viewer.get()}}) {
        SCOPED_TRACE(c.name);
        for (int scan = 0; scan < 2; ++scan) {
            const auto [bytes, cachedKb] =
                c.db->run([&](DatabaseSession& s) {
                        const std::int64_t read =
                            s.select("SELECT sum(length(b)) AS n FROM filler").front().readInt("n");
                        const std::int64_t cacheSize = s.select("PRAGMA cache_size").front().readInt("cache_size");
                        return std::make_pair(read, cacheSize < 0 ? -cacheSize : cacheSize * 4);
                    })
                    .get();
            EXPECT_EQ(bytes, 8'000'000) << "scan " << scan;
            EXPECT_LE(cachedKb, 4096) << "a page cache of this size would hold a good part of a large library";
            // The worker lets go of the map once it has had nothing to do for a while.
            std::int64_t residentKb = residentKilobytesOf(database);
            for (int i = 0; i < 1000 && residentKb > 0; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                residentKb = residentKilobytesOf(database);
            }
            EXPECT_EQ(residentKb, 0) << "scan " << scan;
        }
    }
}

// Through the map, the kernel brings a file in by the large blocks it keeps
// it in: the few pages a first screen reads left the whole library resident.
// A held connection copies its pages instead until it is allowed the map.
TEST(DatabaseConnectionTest, AHeldConnectionReadsWithoutTheMapUntilItIsAllowed) {
    LibraryFile file;
    {
        auto writer = file.openMain();
        writer->run([](DatabaseSession& s) {
                  s.execute("CREATE TABLE filler (b BLOB)");
                  s.execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 4000) "
                            "INSERT INTO filler SELECT randomblob(2000) FROM n");
                  s.select("PRAGMA wal_checkpoint(TRUNCATE)");
                  return 0;
              })
            .get();
    }
    const auto database = file.folder() / "bramet.sqlite";
    struct Case {
        const char* name;
        std::function<std::unique_ptr<AppDatabase>()> open;
    };
    const Case cases[] = {{"main", [&] { return file.openMain(); }}, {"viewer", [&] { return file.openViewer(); }}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One connection at a time: the map of the one before goes with it.
        const std::unique_ptr<AppDatabase> db = c.open();
        db->connection()->holdMappedReads();
        auto read = [&](const std::string& sql) {
            return db->run([sql](DatabaseSession& s) { return s.select(sql).front().readInt("n"); }).get();
        };
        EXPECT_EQ(read("SELECT length(b) AS n FROM filler WHERE rowid = 2000"), 2000);
        EXPECT_EQ(residentKilobytesOf(database), 0) << "one row";
        EXPECT_EQ(read("SELECT sum(length(b)) AS n FROM filler"), 8'000'000);
        EXPECT_EQ(residentKilobytesOf(database), 0) << "a scan while held";
        db->connection()->allowMappedReads();
        EXPECT_EQ(read("SELECT sum(length(b)) AS n FROM filler"), 8'000'000);
        EXPECT_GT(residentKilobytesOf(database), 0) << "a scan once allowed reads through the map";
    }
}

TEST(DatabaseConnectionTest, ViewerRefusesToCreateAndKeepsRefusing) {
    LibraryFile file;
    auto viewer = file.openViewer();
    EXPECT_EQ(errorOf(userVersion(*viewer)), "La connessione del viewer non crea il database");
    // The main database creates the schema meanwhile; the failed viewer object stays failed.
    auto main = file.openMain();
    EXPECT_EQ(userVersion(*main).get(), 31);
    EXPECT_EQ(errorOf(userVersion(*viewer)), "La connessione del viewer non crea il database");
    // A new viewer object opens the created file.
    auto fresh = file.openViewer();
    EXPECT_EQ(userVersion(*fresh).get(), 31);
}

TEST(DatabaseConnectionTest, ViewerRefusesToMigrateAndToWrite) {
    LibraryFile file;
    {
        auto main = file.openMain();
        main->run([](DatabaseSession& s) { s.execute("PRAGMA user_version = 30"); }).get();
    }
    auto viewer = file.openViewer();
    EXPECT_EQ(errorOf(userVersion(*viewer)), "La connessione del viewer non migra il database (30 \u2192 31)");

    LibraryFile current;
    current.openMain()->run([](DatabaseSession&) {}).get();
    auto reader = current.openViewer();
    auto write = reader->run([](DatabaseSession& s) {
        return s.execute("UPDATE collections SET name = 'x'");
    });
    EXPECT_THROW(write.get(), SqliteError);
    // query_only keeps even the default collection untouched.
    auto name = reader->run([&](DatabaseSession& s) { return s.selectAll(reader->collectionsTable()).front().name; }).get();
    EXPECT_EQ(name, std::nullopt);
}

TEST(DatabaseConnectionTest, NewerSchemaIsRefusedAndNotRestamped) {
    LibraryFile file;
    {
        auto main = file.openMain();
        main->run([](DatabaseSession& s) { s.execute("PRAGMA user_version = 40"); }).get();
    }
    auto main = file.openMain();
    std::string error = errorOf(userVersion(*main));
    EXPECT_NE(error.find("newer version"), std::string::npos) << error;
    // Every later statement on the same object fails with the same error.
    EXPECT_EQ(errorOf(userVersion(*main)), error);
    main.reset();
    // The stored version is untouched.
    EXPECT_EQ(test::RawFile(file.file()).queryInt("PRAGMA user_version"), 40);
}

TEST(DatabaseConnectionTest, ReopeningAFileRunsOnlyTheHookAndRepairsMissingColumns) {
    LibraryFile file;
    {
        auto main = file.openMain();
        main->run([](DatabaseSession& s) {
                s.execute("ALTER TABLE sync_local_state DROP COLUMN pending");
                s.execute("ALTER TABLE setlist_items DROP COLUMN fit_to_screen");
                s.execute("UPDATE collections SET name = 'kept'");
            })
            .get();
    }
    auto main = file.openMain();
    auto [pending, fit, name, fk] = main->run([&](DatabaseSession& s) {
                                             auto has = [&](const char* table, const char* column) {
                                                 return s.select("SELECT 1 FROM pragma_table_info(?) WHERE name = ?",
                                                                 {std::string(table), std::string(column)})
                                                            .size() == 1;
                                             };
                                             return std::tuple(
                                                 has("sync_local_state", "pending"), has("setlist_items", "fit_to_screen"),
                                                 s.selectAll(main->collectionsTable()).front().name,
                                                 s.select("PRAGMA foreign_keys").front().readInt("foreign_keys"));
                                         })
                                         .get();
    EXPECT_TRUE(pending);
    EXPECT_TRUE(fit);
    EXPECT_EQ(name, "kept");
    EXPECT_EQ(fk, 1);
}

TEST(DatabaseConnectionTest, ViewerReadsCommittedStateWhileMainWrites) {
    LibraryFile file;
    auto main = file.openMain();
    auto now = utcTime(1709647629120);
    main->run([&](DatabaseSession& s) {
            s.insert(main->songsTable(), SongsTableCompanion::insert("s1", "First", now, now));
        })
        .get();
    auto viewer = file.openViewer();

    // The main connection holds an open write transaction while the viewer reads.
    std::promise<void> inserted;
    std::promise<void> release;
    auto releaseFuture = release.get_future().share();
    auto writing = main->transaction([&](DatabaseSession& s) {
        s.insert(main->songsTable(), SongsTableCompanion::insert("s2", "Second", now, now));
        inserted.set_value();
        releaseFuture.wait();
    });
    inserted.get_future().wait();
    auto during = viewer->run([&](DatabaseSession& s) { return s.selectAll(viewer->songsTable()).size(); }).get();
    release.set_value();
    writing.get();
    auto after = viewer->run([&](DatabaseSession& s) { return s.selectAll(viewer->songsTable()).size(); }).get();
    EXPECT_EQ(during, 1u);
    EXPECT_EQ(after, 2u);
}

TEST(DatabaseConnectionTest, InMemoryDatabaseIsCreatedLikeANewFile) {
    AppDatabase db(openInMemoryConnection());
    EXPECT_EQ(userVersion(db).get(), 31);
    auto count = db.run([&](DatabaseSession& s) { return s.selectAll(db.collectionsTable()).size(); }).get();
    EXPECT_EQ(count, 1u);
}

TEST(DatabaseConnectionTest, TransactionsAreAllOrNothing) {
    AppDatabase db(openInMemoryConnection());
    auto now = utcTime(0);
    auto failing = db.transaction([&](DatabaseSession& s) {
        s.insert(db.tagsTable(), TagsTableCompanion::insert("t1", "Rock", 1));
        s.insert(db.tagsTable(), TagsTableCompanion::insert("t1", "Duplicate", 2));  // UNIQUE uuid
    });
    EXPECT_THROW(failing.get(), SqliteError);
    // A nested failure rolls back only its own part.
    db.transaction([&](DatabaseSession& s) {
          s.insert(db.tagsTable(), TagsTableCompanion::insert("t2", "Jazz", 1));
          try {
              s.transaction([&] {
                  s.insert(db.tagsTable(), TagsTableCompanion::insert("t3", "Blues", 1));
                  s.insert(db.songsTable(), SongsTableCompanion::insert("x", "X", now, now,
                                                                        {.collectionId = std::int64_t{99}}));
              });
          } catch (const SqliteError&) {
          }
      }).get();
    auto tags = db.run([&](DatabaseSession& s) { return s.selectAll(db.tagsTable(), {}, {}, "ORDER BY id"); }).get();
    ASSERT_EQ(tags.size(), 1u);
    EXPECT_EQ(tags.front().uuid, "t2");
}

}  // namespace
}  // namespace bramet
