/*
 * Checks the SQL triggers that note in sync_dirty which entities have changed, as pairs of entity
 * name and uuid. The first test compares generated statements with their exact text; the others
 * open a real library, run plain SQL and read back the marks. Three conditions decide whether a
 * mark appears: the column must be a watched one, the row must not be deleted both before and
 * after the change, and sync_trigger_mute must be empty. The fixture clears the marks its own
 * inserts leave, so each test starts from none.
 */
#include "core/data/database/sync_change_triggers.hpp"

#include <gtest/gtest.h>

#include <set>

#include "core/data/database/app_database.hpp"
#include "database_test_support.hpp"

namespace bramet {
namespace {

using test::LibraryFile;
using Marks = std::set<std::pair<std::string, std::string>>;

TEST(SyncChangeTriggerStatementsTest, TextsFollowTheirSpecification) {
    // The positions checked below fit three statements for each of 11 tables, in the order insert,
    // delete, update: 3 is the insert trigger of songs, 8 the update trigger of tags, 13 the
    // delete trigger of score_settings. Adding or reordering a table shifts these indexes.
    auto statements = syncChangeTriggerStatements();
    ASSERT_EQ(statements.size(), 33u);
    EXPECT_EQ(statements[3],
              "CREATE TRIGGER IF NOT EXISTS sync_dirty_songs_ai AFTER INSERT ON songs WHEN NOT EXISTS (SELECT 1 FROM "
              "sync_trigger_mute) BEGIN INSERT INTO sync_dirty (entity, uuid) SELECT e, u FROM (SELECT 'song' AS e, "
              "NEW.uuid AS u) WHERE NOT EXISTS (SELECT 1 FROM sync_dirty d WHERE d.entity = e AND d.uuid = u); END");
    // A change of settings is recorded against the score they belong to, so the uuid is looked up
    // through OLD.score_id. If that score no longer exists, the inner SELECT yields no row and
    // nothing is marked.
    EXPECT_EQ(statements[13],
              "CREATE TRIGGER IF NOT EXISTS sync_dirty_score_settings_ad AFTER DELETE ON score_settings WHEN NOT EXISTS "
              "(SELECT 1 FROM sync_trigger_mute) BEGIN INSERT INTO sync_dirty (entity, uuid) SELECT e, u FROM (SELECT "
              "'score' AS e, uuid AS u FROM scores WHERE id = OLD.score_id) WHERE NOT EXISTS (SELECT 1 FROM sync_dirty d "
              "WHERE d.entity = e AND d.uuid = u); END");
    // An update marks the old and the new uuid, so a changed uuid leaves a mark for both. When
    // they are equal, the second INSERT finds the first one's row and adds nothing. The WHEN
    // clause skips an update that starts and ends with deleted_at set.
    EXPECT_EQ(statements[8],
              "CREATE TRIGGER IF NOT EXISTS sync_dirty_tags_au AFTER UPDATE OF uuid, deleted_at, name, color_index ON "
              "tags WHEN NOT EXISTS (SELECT 1 FROM sync_trigger_mute) AND NOT (OLD.deleted_at IS NOT NULL AND "
              "NEW.deleted_at IS NOT NULL) BEGIN INSERT INTO sync_dirty (entity, uuid) SELECT e, u FROM (SELECT 'tag' "
              "AS e, OLD.uuid AS u) WHERE NOT EXISTS (SELECT 1 FROM sync_dirty d WHERE d.entity = e AND d.uuid = u); "
              "INSERT INTO sync_dirty (entity, uuid) SELECT e, u FROM (SELECT 'tag' AS e, NEW.uuid AS u) WHERE NOT "
              "EXISTS (SELECT 1 FROM sync_dirty d WHERE d.entity = e AND d.uuid = u); END");
    EXPECT_EQ(statements[32].substr(0, 80),
              "CREATE TRIGGER IF NOT EXISTS sync_dirty_setlist_items_au AFTER UPDATE OF uuid, s");
}

// Songs "a" (id 1, version "v1" with settings) and "b" (id 2); tag "t";
// setlist "sl" with item "i"; a media link of song a. Marks are cleared
// before each case.
class SyncChangeTriggersTest : public ::testing::Test {
protected:
    // Also called by hand to start afresh, which is why the old database is closed before its file
    // is replaced. The DELETE has to come last, since the inserts before it fire the triggers.
    void SetUp() override {
        db.reset();
        file = std::make_unique<LibraryFile>();
        db = file->openMain();
        run({"INSERT INTO songs (uuid, title, created_at, updated_at) VALUES ('a', 'A', 't', 't'), ('b', 'B', 't', 't')",
             "INSERT INTO scores (uuid, song_id, content_type, created_at, updated_at, text_raw_chord_pro) "
             "VALUES ('v1', 1, 'text', 't', 't', '{title: A}')",
             "INSERT INTO score_settings (score_id, updated_at) VALUES (1, 't')",
             "INSERT INTO tags (uuid, name, color_index) VALUES ('t', 'Rock', 0)",
             "INSERT INTO song_media_links (song_id, kind, url, created_at) VALUES (1, 'youtube', 'u', 't')",
             "INSERT INTO setlists (uuid, name, created_at, updated_at) VALUES ('sl', 'Gig', 't', 't')",
             "INSERT INTO setlist_items (uuid, setlist_id, score_id, sort_order) VALUES ('i', 1, 1, 0)",
             "DELETE FROM sync_dirty"});
    }
    void run(const std::vector<std::string>& statements) {
        db->run([&](DatabaseSession& s) {
              for (const auto& sql : statements) s.execute(sql);
          }).get();
    }
    // Returned as a set so that the order of the rows in sync_dirty doesn't matter.
    Marks marks() {
        return db->run([&](DatabaseSession& s) {
                     Marks out;
                     for (const auto& row : s.selectAll(db->syncDirtyTable())) out.emplace(row.entity, row.uuid);
                     return out;
                 }).get();
    }

    std::unique_ptr<LibraryFile> file;
    std::unique_ptr<AppDatabase> db;
};

TEST_F(SyncChangeTriggersTest, MarksByEvent) {
    struct Case {
        const char* name;
        std::vector<std::string> statements;
        Marks expected;
    };
    // The entity marked need not be the table changed: score_settings marks the score, and
    // song_tags and song_media_links mark song_links under the song's uuid. Moving the media link
    // from song 1 to song 2 marks both a and b, as both lists of links change. "UPDATE OF" fires
    // when a column is named in SET, even if its value stays the same, so "title = title" leaves a
    // mark.
    const Case cases[] = {
        {"insert", {"INSERT INTO tags (uuid, name, color_index) VALUES ('t2', 'Jazz', 1)"}, {{"tag", "t2"}}},
        {"two renames leave one mark",
         {"UPDATE tags SET name = 'x' WHERE uuid = 't'", "UPDATE tags SET name = 'y' WHERE uuid = 't'"},
         {{"tag", "t"}}},
        {"watched column, even when unchanged", {"UPDATE songs SET title = title WHERE uuid = 'a'"}, {{"song", "a"}}},
        {"unwatched column", {"UPDATE songs SET updated_at = 'later' WHERE uuid = 'a'",
                              "UPDATE scores SET search_text = 's', has_tab = 1, last_accessed_at = 'x'"},
         {}},
        {"delete of a live row", {"DELETE FROM songs WHERE uuid = 'b'"}, {{"song", "b"}}},
        {"soft delete", {"UPDATE songs SET deleted_at = 'now' WHERE uuid = 'b'"}, {{"song", "b"}}},
        {"deleting a setlist item", {"DELETE FROM setlist_items WHERE uuid = 'i'"}, {{"setlist_item", "i"}}},
        {"capo of the version settings", {"UPDATE score_settings SET capo = 2"}, {{"score", "v1"}}},
        {"font size of the version settings", {"UPDATE score_settings SET font_size = 20"}, {}},
        {"tag link", {"INSERT INTO song_tags (song_id, tag_id) VALUES (1, 1)"}, {{"song_links", "a"}}},
        {"moving a media link", {"UPDATE song_media_links SET song_id = 2"},
         {{"song_links", "a"}, {"song_links", "b"}}},
        {"tables without triggers",
         {"INSERT INTO listen_cues (score_id, media_url, cues, updated_at) VALUES (1, 'u', '[]', 't')",
          "INSERT INTO app_settings (updated_at) VALUES ('t')",
          "INSERT INTO annotations (score_id, strokes, updated_at) VALUES (1, x'00', 't')"},
         {}},
    };
    for (const auto& c : cases) {
        // A new library for each case, so ids start again at 1 and no case sees the marks or rows
        // of another.
        SetUp();
        run(c.statements);
        EXPECT_EQ(marks(), c.expected) << c.name;
    }
}

TEST_F(SyncChangeTriggersTest, TombstonesRecordNothingUntilRestored) {
    // The deletion itself leaves a mark, as deleted_at goes from NULL to a value, so it is cleared
    // before the silent part begins.
    run({"UPDATE scores SET deleted_at = 'then'", "DELETE FROM sync_dirty"});
    // Both columns are watched, but the row is deleted before and after, so the trigger's
    // condition holds it back.
    run({"UPDATE scores SET text_raw_chord_pro = NULL, deleted_at = 'later'"});
    EXPECT_EQ(marks(), Marks{});
    // Restoring ends with deleted_at NULL, which lets the trigger fire again.
    run({"UPDATE scores SET deleted_at = NULL"});
    EXPECT_EQ(marks(), (Marks{{"score", "v1"}}));
    // Removing a row already deleted adds no mark; its soft deletion made one earlier, cleared
    // here.
    run({"UPDATE songs SET deleted_at = 'then' WHERE uuid = 'b'", "DELETE FROM sync_dirty",
         "DELETE FROM songs WHERE uuid = 'b'"});
    EXPECT_EQ(marks(), Marks{});
}

TEST_F(SyncChangeTriggersTest, MuteRowSilencesEveryTrigger) {
    // The second insert meets the same id and is ignored, so muting twice leaves one row and a
    // single DELETE unmutes.
    run({"INSERT OR IGNORE INTO sync_trigger_mute (id) VALUES (1)", "INSERT OR IGNORE INTO sync_trigger_mute (id) VALUES (1)",
         "INSERT INTO songs (uuid, title, created_at, updated_at) VALUES ('c', 'C', 't', 't')",
         "UPDATE songs SET title = 'Z'", "DELETE FROM setlist_items"});
    EXPECT_EQ(marks(), Marks{});
    auto muteRows = db->run([&](DatabaseSession& s) { return s.selectAll(db->syncTriggerMuteTable()).size(); }).get();
    EXPECT_EQ(muteRows, 1u);
    // Changes made while muted are not marked afterwards: the title of every song was changed
    // above, yet only the update of c, made after unmuting, shows up.
    run({"DELETE FROM sync_trigger_mute", "UPDATE songs SET title = 'Y' WHERE uuid = 'c'"});
    EXPECT_EQ(marks(), (Marks{{"song", "c"}}));
}

TEST_F(SyncChangeTriggersTest, TriggersAreCreatedOnlyWhenMissing) {
    // Creating them again changes nothing and fails nothing.
    db->run([](DatabaseSession& s) {
          // Opening the library has already created the triggers, so each statement meets an
          // existing name and IF NOT EXISTS turns it into a no-op.
          createSyncChangeTriggers([&](const std::string& sql) { s.execute(sql); });
      }).get();
    auto count = db->run([](DatabaseSession& s) {
                       return s.select("SELECT count(*) AS n FROM sqlite_master WHERE type = 'trigger'").front().readInt("n");
                   }).get();
    // The same number as the statements generated, so every one of them has its trigger and none
    // is there twice.
    EXPECT_EQ(count, 33);
}

}  // namespace
}  // namespace bramet
