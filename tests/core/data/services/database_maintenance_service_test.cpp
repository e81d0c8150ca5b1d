/*
 * Runs DatabaseMaintenanceService::optimize on real library files and checks what it did through
 * SQLite's own bookkeeping. A file is first prepared with free pages and an old deleted version,
 * optionally with a mismatched index, then opened and optimised. The free page count tells whether
 * the file was compacted, and the sqlite_stat1 table whether ANALYZE ran. A sound file gets both,
 * a damaged one gets neither.
 */
#include "core/data/services/database_maintenance_service.hpp"

#include <gtest/gtest.h>

#include "../database_test_support.hpp"
#include "../legacy_library.hpp"
#include "core/data/database/date_time_codec.hpp"

namespace bramet {
namespace {

using test::LibraryFile;
using test::RawFile;

// A library file with free pages (a dropped table) and a deleted version
// that still holds its text; `damaged` also makes an index disagree with its
// table, which the integrity check reports without failing.
void prepare(const LibraryFile& file, bool damaged) {
    // Waits for the inserts to finish before the file is opened a second time below.
    file.openMain()->run([](DatabaseSession& s) {
        s.execute("INSERT INTO songs (id, uuid, title, created_at, updated_at) VALUES (1, 's', 'S', 'x', 'x')");
        // The deletion date lies years back, so this version is old enough for its text to be
        // emptied.
        s.execute(
            "INSERT INTO scores (id, uuid, song_id, content_type, text_raw_chord_pro, search_text, created_at, "
            "updated_at, deleted_at) VALUES (1, 'v', 1, 'chordPro', '[C]x', 'x', 'x', 'x', "
            "'2020-01-01T00:00:00.000Z')");
    }).get();
    RawFile raw(file.file());
    raw.exec("CREATE TABLE filler (x)");
    // About 2000 rows of 500 random bytes, roughly a megabyte. Dropping the table hands its pages
    // to the free list without shrinking the file.
    raw.exec("WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 2000) "
             "INSERT INTO filler SELECT randomblob(500) FROM c");
    raw.exec("DROP TABLE filler");
    if (damaged) {
        raw.exec("CREATE TABLE damaged (a, b)");
        raw.exec("CREATE INDEX damaged_a ON damaged (a)");
        raw.exec("INSERT INTO damaged VALUES (1, 'x'), (2, 'y')");
        raw.exec("PRAGMA writable_schema = ON");
        // The index was built over a, so it holds 1 and 2, but its definition now names b. A
        // connection that reads the schema afresh looks for 'x' and 'y' and misses both rows.
        // Editing sqlite_master needs writable_schema.
        raw.exec("UPDATE sqlite_master SET sql = 'CREATE INDEX damaged_a ON damaged (b)' WHERE name = 'damaged_a'");
    }
}

// Counts the pages that belong to the file but hold nothing; VACUUM brings this to zero.
std::int64_t freePages(AppDatabase& db) {
    return db.run([](DatabaseSession& s) { return s.select("PRAGMA freelist_count").front().readInt("freelist_count"); })
        .get();
}

TEST(DatabaseMaintenanceServiceTest, SoundFileIsCompactedAfterTextsAreEmptied) {
    LibraryFile file;
    prepare(file, false);
    auto db = file.openMain();
    // Without free pages at the start, the zero checked later would prove nothing.
    ASSERT_GT(freePages(*db), 0);
    auto result = DatabaseMaintenanceService(*db).optimize().get();
    EXPECT_TRUE(result.isHealthy());
    EXPECT_TRUE(result.integrityIssues.empty());
    EXPECT_GT(result.bytesBefore, result.bytesAfter);
    EXPECT_EQ(freePages(*db), 0);
    // The row must still exist, since front() needs one; only its text has become null.
    EXPECT_TRUE(db->run([](DatabaseSession& s) {
                      return isNull(s.select("SELECT text_raw_chord_pro FROM scores WHERE id = 1").front().at(
                          "text_raw_chord_pro"));
                  }).get());
    // ANALYZE ran: the planner's statistics table exists.
    EXPECT_FALSE(db->run([](DatabaseSession& s) {
                       return s.select("SELECT 1 FROM sqlite_master WHERE name = 'sqlite_stat1'").empty();
                   }).get());
}

// Optimising while a deletion's "Undo" shows leaves that version whole.
TEST(DatabaseMaintenanceServiceTest, AJustDeletedVersionKeepsItsText) {
    LibraryFile file;
    prepare(file, false);
    auto db = file.openMain();
    // Differs from the prepared version in being deleted just now, so the age of the deletion
    // decides whether the text is kept.
    db->run([](DatabaseSession& s) {
          s.execute("INSERT INTO scores (id, uuid, song_id, content_type, text_raw_chord_pro, search_text, created_at, "
                    "updated_at, deleted_at) VALUES (2, 'w', 1, 'chordPro', '[G]y', 'y', 'x', 'x', ?)",
                    {dateTimeToSql(DateTime::nowLocal())});
      }).get();
    EXPECT_TRUE(DatabaseMaintenanceService(*db).optimize().get().isHealthy());
    EXPECT_EQ(db->run([](DatabaseSession& s) {
                    return s.select("SELECT text_raw_chord_pro AS t FROM scores WHERE id = 2").front().readText("t");
                }).get(),
              "[G]y");
}

TEST(DatabaseMaintenanceServiceTest, DamagedFileIsReportedAndNotVacuumed) {
    LibraryFile file;
    prepare(file, true);
    auto db = file.openMain();
    std::int64_t freeBefore = freePages(*db);
    ASSERT_GT(freeBefore, 0);
    auto result = DatabaseMaintenanceService(*db).optimize().get();
    EXPECT_FALSE(result.isHealthy());
    // One message for each of the two rows in the mismatched table.
    EXPECT_EQ(result.integrityIssues,
              (std::vector<std::string>{"row 1 missing from index damaged_a", "row 2 missing from index damaged_a"}));
    // An unchanged free page count shows that no VACUUM ran, and the equal sizes agree with it.
    EXPECT_EQ(freePages(*db), freeBefore);
    EXPECT_EQ(result.bytesBefore, result.bytesAfter);
    EXPECT_TRUE(db->run([](DatabaseSession& s) {
                      return s.select("SELECT 1 FROM sqlite_master WHERE name = 'sqlite_stat1'").empty();
                  }).get());
}

}  // namespace
}  // namespace bramet
