/*
 * Checks the constraints of the library schema against a real database file. The fixture opens a
 * new library for each test and fills it with one small web of related rows, whose ids are all 1.
 * The tests then delete or insert through the database's worker and look at what went along, what
 * stayed and what was refused. A refusal on the worker comes back as SqliteError when the future
 * is read.
 */
#include <gtest/gtest.h>

#include "core/data/database/app_database.hpp"
#include "database_test_support.hpp"

namespace bramet {
namespace {

using test::LibraryFile;
using test::utcTime;

const DateTime kT = utcTime(1709647629120);

// A library with one song (id 1) with a version (id 1) that has settings,
// annotations, a cue row, a setlist entry, a tag link and a media link.
class ForeignKeysTest : public ::testing::Test {
protected:
    // Parents go in before the rows that refer to them, because a reference to a missing row is
    // refused at once. The song names no collection and gets collection 1 by default, so that row
    // must already be there once openMain returns. The closing get() waits for the inserts and
    // rethrows a failure, which stops the test before it runs on half a library.
    void SetUp() override {
        db = file.openMain();
        db->run([&](DatabaseSession& s) {
              s.insert(db->songsTable(), SongsTableCompanion::insert("song", "Song", kT, kT));
              s.insert(db->scoresTable(), ScoresTableCompanion::insert("v1", 1, ScoreContentType::text, kT, kT));
              s.insert(db->tagsTable(), TagsTableCompanion::insert("tag", "Rock", 0));
              s.insert(db->songTagsTable(), SongTagsTableCompanion::insert(1, 1));
              s.insert(db->songMediaLinksTable(),
                       SongMediaLinksTableCompanion::insert(1, ScoreMediaKind::youtube, "https://y", kT));
              s.insert(db->scoreSettingsTable(), ScoreSettingsTableCompanion::insert(kT, {.scoreId = std::int64_t{1}}));
              s.insert(db->annotationsTable(),
                       AnnotationsTableCompanion::insert(Blob{1, 2}, kT, {.scoreId = std::int64_t{1}}));
              s.insert(db->listenCuesTable(), ListenCuesTableCompanion::insert(1, "https://y", "[]", kT));
              s.insert(db->setlistsTable(), SetlistsTableCompanion::insert("sl", "Gig", kT, kT));
              s.insert(db->setlistTagsTable(), SetlistTagsTableCompanion::insert("folder", "Summer", kT));
              s.insert(db->setlistTagLinksTable(),
                       SetlistTagLinksTableCompanion{.setlistId = std::int64_t{1}, .tagId = std::int64_t{1}});
              s.insert(db->setlistItemsTable(),
                       SetlistItemsTableCompanion::insert("item", 1, 0, {.scoreId = std::int64_t{1}}));
          }).get();
    }
    // The table name is joined into the text because SQL parameters can stand for values only, not
    // for names. The call is qualified since this method hides test::count.
    std::int64_t count(const std::string& table) { return test::count(*db, "SELECT count(*) AS n FROM " + table); }
    void exec(const std::string& sql) { test::execute(*db, sql); }

    // Declared before db so that it is destroyed after it: the database closes while its folder
    // still exists.
    LibraryFile file;
    std::unique_ptr<AppDatabase> db;
};

TEST_F(ForeignKeysTest, DefaultsOfNewRows) {
    // The inserts of SetUp and this one leave the checked columns out, so the values seen are the
    // defaults. The tuple holds the rows by value, which lets them leave the worker.
    auto [song, setlist, tag, item, pref] = db->run([&](DatabaseSession& s) {
                                                 s.insert(db->chordVoicingPreferencesTable(),
                                                          ChordVoicingPreferencesTableCompanion::insert("Am", 2, kT));
                                                 return std::tuple(s.selectAll(db->songsTable()).front(),
                                                                   s.selectAll(db->setlistsTable()).front(),
                                                                   s.selectAll(db->setlistTagsTable()).front(),
                                                                   s.selectAll(db->setlistItemsTable()).front(),
                                                                   s.selectAll(db->chordVoicingPreferencesTable()).front());
                                             }).get();
    EXPECT_EQ(song.collectionId, 1);
    EXPECT_EQ(setlist.collectionId, 1);
    EXPECT_FALSE(setlist.lyricsOnly);
    EXPECT_EQ(tag.iconName, "folder");
    EXPECT_EQ(tag.sortOrder, 0);
    EXPECT_EQ(item.kind, "song");
    EXPECT_EQ(item.transposition, std::nullopt);
    EXPECT_EQ(pref.instrument, "guitar");
}

TEST_F(ForeignKeysTest, DeletingAVersionTakesItsDetailRowsAlong) {
    exec("DELETE FROM scores WHERE id = 1");
    for (const char* table : {"score_settings", "annotations", "listen_cues", "setlist_items"}) {
        EXPECT_EQ(count(table), 0) << table;
    }
    // The cascade runs downwards only: a song may remain without any version.
    EXPECT_EQ(count("songs"), 1);
}

TEST_F(ForeignKeysTest, DeletingASongIsRefusedWhileAVersionRefersToIt) {
    EXPECT_THROW(exec("DELETE FROM songs WHERE id = 1"), SqliteError);
    // With the versions gone nothing blocks the song any more, and deleting it takes its tag and
    // media links along. The tag itself stays, since only the link row refers to the song.
    exec("DELETE FROM scores");
    exec("DELETE FROM songs WHERE id = 1");
    EXPECT_EQ(count("song_tags"), 0);
    EXPECT_EQ(count("song_media_links"), 0);
    EXPECT_EQ(count("tags"), 1);
}

TEST_F(ForeignKeysTest, SetlistsTagsAndCollections) {
    exec("DELETE FROM tags WHERE id = 1");
    EXPECT_EQ(count("song_tags"), 0);
    // Refused because the song from SetUp still belongs to collection 1.
    EXPECT_THROW(exec("DELETE FROM collections WHERE id = 1"), SqliteError);
    // Removing the folder drops only the link; the setlist remains for the next delete, which then
    // takes its entries.
    exec("DELETE FROM setlist_tags WHERE id = 1");
    EXPECT_EQ(count("setlist_tag_links"), 0);
    exec("DELETE FROM setlists WHERE id = 1");
    EXPECT_EQ(count("setlist_items"), 0);
}

TEST_F(ForeignKeysTest, ReferencesToMissingRowsAreRefused) {
    struct Case {
        const char* name;
        std::function<void(DatabaseSession&)> write;
    };
    // The first four cases name ids that SetUp never made, such as song 9 or device 3. The last
    // two break other rules: a version has one cue row per URL, so "[1]" cannot be added beside
    // "[]", and the mute table takes no row with id 2.
    const Case cases[] = {
        {"version of a missing song",
         [&](DatabaseSession& s) {
             s.insert(db->scoresTable(), ScoresTableCompanion::insert("v2", 9, ScoreContentType::pdf, kT, kT));
         }},
        {"song of a missing collection",
         [&](DatabaseSession& s) {
             s.insert(db->songsTable(), SongsTableCompanion::insert("s2", "X", kT, kT, {.collectionId = std::int64_t{7}}));
         }},
        {"link to a missing tag", [&](DatabaseSession& s) { s.insert(db->songTagsTable(), SongTagsTableCompanion::insert(1, 9)); }},
        {"session of a missing device",
         [&](DatabaseSession& s) {
             s.insert(db->playSessionsTable(), PlaySessionsTableCompanion::insert("p", kT, "2024-03-05", 14, 95,
                                                                                 PlaySource::viewer,
                                                                                 {.deviceId = std::int64_t{3}}));
         }},
        {"second cue row of one version and URL",
         [&](DatabaseSession& s) { s.insert(db->listenCuesTable(), ListenCuesTableCompanion::insert(1, "https://y", "[1]", kT)); }},
        {"mute row other than 1",
         [&](DatabaseSession& s) { s.execute("INSERT INTO sync_trigger_mute (id) VALUES (2)"); }},
    };
    for (const auto& c : cases) {
        EXPECT_THROW(db->run(c.write).get(), SqliteError) << c.name;
    }
}

TEST_F(ForeignKeysTest, LiveFolderNamesAreUniqueOnlyAmongLiveFolders) {
    auto second = [&](const char* uuid) {
        // uuid is captured by value because the insert may run on the worker after this lambda has
        // returned and its parameter is gone. The caller has to wait on the returned future.
        return db->run([&, uuid](DatabaseSession& s) {
            s.insert(db->setlistTagsTable(), SetlistTagsTableCompanion::insert(uuid, "Summer", kT));
        });
    };
    EXPECT_THROW(second("f2").get(), SqliteError);
    // A folder marked as deleted keeps its row but gives up its name, so a second "Summer" is
    // accepted afterwards.
    exec("UPDATE setlist_tags SET deleted_at = '2024-03-05T14:07:09.120Z'");
    EXPECT_NO_THROW(second("f3").get());
}

TEST_F(ForeignKeysTest, AutoincrementNeverReusesAnId) {
    auto id = db->run([&](DatabaseSession& s) {
                    // Tag 1 was the only row. Without AUTOINCREMENT SQLite would take the highest
                    // id present plus one and hand out 1 again; with it, the highest id ever used
                    // counts, which gives 2.
                    s.execute("DELETE FROM tags");
                    return s.insert(db->tagsTable(), TagsTableCompanion::insert("t2", "Jazz", 0));
                }).get();
    EXPECT_EQ(id, 2);
}

}  // namespace
}  // namespace bramet
