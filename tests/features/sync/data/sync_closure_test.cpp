// From change marks to the rows the fast path stamps: the links that exist
// now and those the shadow remembers, what depends on a changed row, what
// it points at, and whole setlists.

#include "features/sync/data/sync_closure.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "features/sync/data/sync_read_test_support.hpp"
#include "features/sync/domain/bramet_sync_ids.hpp"

namespace bramet {
namespace {

// "kind uuid" of each id, sorted: failures read as lists.
std::vector<std::string> named(const RowIdSet& ids) {
    std::vector<std::string> out;
    for (const auto& id : ids) out.push_back(id.kind() + " " + id.uuid());
    std::sort(out.begin(), out.end());
    return out;
}

// Goes through a set, so an id listed twice shows once.
std::vector<std::string> named(const std::vector<RowId>& ids) { return named(RowIdSet(ids.begin(), ids.end())); }

// The uuid of a media link is computed from song, kind and address, so media() and SetUp must use
// this same address.
const std::string kYoutube = "https://www.youtube.com/watch?v=1";

// A link's uuid is computed from what it joins, so a test can still name a link whose row has been
// deleted.
std::string songTag(const char* song, const char* tag) { return "song_tag " + BrametSyncIds::songTag(song, tag); }
std::string media(const char* song) { return "media_link " + BrametSyncIds::mediaLink(song, "youtube", kYoutube); }
std::string folderLink(const char* setlist, const char* folder) {
    return "setlist_tag_link " + BrametSyncIds::setlistTagLink(setlist, folder);
}

// Two songs with a version each in one setlist (with a pause), a third
// song outside it; a tag on two songs, a folder on the setlist.
class ClosureTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The helpers give local integer ids, which the SQL of the tests uses; the sync side knows
        // the same rows by their uuids, such as "s1" and "L1".
        s1 = lib.song("s1");
        s2 = lib.song("s2");
        s3 = lib.song("s3");
        v1 = lib.textScore("v1", s1);
        v1b = lib.textScore("v1b", s1);
        v2 = lib.textScore("v2", s2);
        v3 = lib.textScore("v3", s3);
        t1 = lib.tag("t1");
        lib.songTag(s1, t1);
        lib.songTag(s3, t1);
        lib.media(s1, "youtube", kYoutube);
        lib.media(s1, "localAudio", "/music/take.mp3");
        l1 = lib.setlist("L1");
        lib.item("i1", l1, v1, 0);
        lib.item("i2", l1, v2, 1);
        lib.item("i-pause", l1, std::nullopt, 2, "pause");
        f1 = lib.folder("F1", "Folder");
        lib.folderLink(l1, f1);
        // Comes last, so that the shadow holds everything above and dirtyMarks later gives only
        // what a test itself has changed.
        lib.syncShadow();
    }

    test::SyncReadLibrary lib;
    std::int64_t s1 = 0, s2 = 0, s3 = 0, v1 = 0, v1b = 0, v2 = 0, v3 = 0, t1 = 0, l1 = 0, f1 = 0;
};

// The songs come in here only as the ends of the tag's links, and such a song goes no further:
// neither the versions v1, v1b and v3 nor the setlist that plays v1 follow. A song given as a seed
// does bring its versions and setlists.
TEST_F(ClosureTest, ATagBringsItsLinksAndTheirSongsButNoVersions) {
    // s3's tag link is gone from the library; the shadow still has it alive.
    lib.exec("DELETE FROM song_tags WHERE song_id = ?", {s3});
    EXPECT_EQ(named(lib.closure({RowId("tag", "t1")})),
              (std::vector<std::string>{"song s1", "song s3", songTag("s1", "t1"), songTag("s3", "t1"), "tag t1"}));
}

TEST_F(ClosureTest, ASongsDeletedLinkIsFoundThroughTheShadow) {
    // The deletion leaves its mark on the owner: song_links s3 names the song and not the link.
    // The uuid of the lost link can then come only from the shadow, whose row expandMarks finds
    // alive or dead.
    lib.exec("DELETE FROM song_tags WHERE song_id = ?", {s3});
    const RowIdSet marks = lib.dirtyMarks();
    EXPECT_EQ(named(marks), (std::vector<std::string>{"song_links s3"}));
    EXPECT_EQ(named(lib.expandMarks(marks)), (std::vector<std::string>{"song s3", songTag("s3", "t1")}));
    // Once stamped, the link's shadow row is dead; it is still found.
    lib.syncShadow();
    EXPECT_EQ(named(lib.expandMarks(marks)), (std::vector<std::string>{"song s3", songTag("s3", "t1")}));
}

TEST_F(ClosureTest, MarksBecomeTheirRowsAndLinkMarksTheLinksOfNowAndOfTheShadow) {
    // Four edits give four marks but five rows. song s2 is reached twice, by its own mark and by
    // its link mark, and counts once; the folder link is known only to the shadow, the new tag
    // link only to the library.
    lib.exec("UPDATE songs SET title = 'New' WHERE id = ?", {s2});
    lib.exec("UPDATE setlist_items SET notes = 'n' WHERE uuid = 'i2'");
    lib.exec("DELETE FROM setlist_tag_links");
    lib.songTag(s2, t1);
    const RowIdSet marks = lib.dirtyMarks();
    EXPECT_EQ(named(marks), (std::vector<std::string>{"setlist_item i2", "setlist_links L1", "song s2",
                                                      "song_links s2"}));
    std::vector<std::string> expected{"setlist L1", folderLink("L1", "F1"), "setlist_item i2", "song s2",
                                      songTag("s2", "t1")};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(named(lib.expandMarks(marks)), expected);
}

TEST_F(ClosureTest, ASongInASetlistBringsTheWholeSetlist) {
    // The walk runs s1, v1, i1, L1, i2, v2, s2. What stays out matters too: t1 comes in as an end
    // of its link to s1, without its other link to s3, and L1 comes without its folder F1.
    const std::vector<std::string> expected{
        // The song, its versions and links (local audio never syncs) ...
        "song s1", "score v1", "score v1b", songTag("s1", "t1"), media("s1"), "tag t1",
        // ... the items of its versions, then their setlist with all of its
        // items, their versions and the songs of those versions.
        "setlist_item i1", "setlist L1", "setlist_item i2", "setlist_item i-pause", "score v2", "song s2"};
    std::vector<std::string> sorted = expected;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(named(lib.closure({RowId("song", "s1")})), sorted);
}

TEST_F(ClosureTest, ASetlistBringsItsItemsFolderLinksAndWhatTheyPointAt) {
    // From a setlist the walk goes down to the songs and stops there: v1 brings s1, but not the
    // other version v1b, nor the tag and media link of s1.
    std::vector<std::string> expected{"setlist L1",  "setlist_item i1", "setlist_item i2", "setlist_item i-pause",
                                      "score v1",    "score v2",        "song s1",         "song s2",
                                      "setlist_tag F1", folderLink("L1", "F1")};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(named(lib.closure({RowId("setlist", "L1")})), expected);
}

TEST_F(ClosureTest, SeedsThatExistNowhereStayInTheResult) {
    // A seed needs no row in the library or the shadow to stay, so whoever takes the result must
    // expect ids that lead to nothing.
    EXPECT_EQ(named(lib.closure({RowId("song", "nowhere"), RowId("setlist_item", "nothing")})),
              (std::vector<std::string>{"setlist_item nothing", "song nowhere"}));
}

TEST_F(ClosureTest, TheQueriesAnswerFromTheLibraryDeletedRowsIncluded) {
    // v2 belongs to this song and i2 plays v2, so a query that passed over deleted songs would
    // lose rows the cases below expect.
    lib.exec("UPDATE songs SET deleted_at = '2025-06-01T00:00:00.000Z' WHERE id = ?", {s2});
    auto run = [&](auto query) { return lib.db->run([&](DatabaseSession& s) { return query(SyncClosureQueries(s)); }).get(); };
    auto ends = [](const SyncClosureQueries::LinkEnds& links) {
        std::map<std::string, std::vector<std::string>> out;
        for (const auto& [link, to] : links) out[link.kind() + " " + link.uuid()] = named(to);
        return out;
    };
    struct Case {
        const char* what;
        std::vector<RowId> found;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"a pause brings only its setlist", run([](SyncClosureQueries q) { return q.parentsOfItems({"i-pause"}); }),
         {"setlist L1"}},
        {"an item its setlist and version", run([](SyncClosureQueries q) { return q.parentsOfItems({"i2"}); }),
         {"score v2", "setlist L1"}},
        {"the song of a version of a deleted song",
         run([](SyncClosureQueries q) { return q.songsOfScores({"v2", "v3"}); }), {"song s2", "song s3"}},
        {"versions of songs", run([](SyncClosureQueries q) { return q.scoresOfSongs({"s1", "s2"}); }),
         {"score v1", "score v1b", "score v2"}},
        {"items of a setlist", run([](SyncClosureQueries q) { return q.itemsOfSetlists({"L1"}); }),
         {"setlist_item i-pause", "setlist_item i1", "setlist_item i2"}},
        {"items of versions", run([](SyncClosureQueries q) { return q.itemsOfScores({"v2", "v3"}); }),
         {"setlist_item i2"}},
    };
    for (const Case& c : cases) EXPECT_EQ(named(c.found), c.expected) << c.what;

    // A tag link has two ends and a media link one. The localAudio row of s1 must be absent, which
    // shows that the query itself leaves it out.
    const std::map<std::string, std::vector<std::string>> songLinks{
        {songTag("s1", "t1"), {"song s1", "tag t1"}}, {media("s1"), {"song s1"}}};
    EXPECT_EQ(ends(run([](SyncClosureQueries q) { return q.songLinks({"s1"}); })), songLinks);
    const std::map<std::string, std::vector<std::string>> ofTag{{songTag("s1", "t1"), {"song s1", "tag t1"}},
                                                                {songTag("s3", "t1"), {"song s3", "tag t1"}}};
    EXPECT_EQ(ends(run([](SyncClosureQueries q) { return q.songTagsOfTags({"t1"}); })), ofTag);
    const std::map<std::string, std::vector<std::string>> folder{{folderLink("L1", "F1"), {"setlist L1", "setlist_tag F1"}}};
    EXPECT_EQ(ends(run([](SyncClosureQueries q) { return q.setlistLinks({"L1"}); })), folder);
    EXPECT_EQ(ends(run([](SyncClosureQueries q) { return q.setlistLinksOfTags({"F1"}); })), folder);
    EXPECT_TRUE(run([](SyncClosureQueries q) { return q.scoresOfSongs({}); }).empty());
}

TEST(SyncClosure, EachQueryGoesFiveHundredUuidsToAStatement) {
    test::SyncReadLibrary lib;
    RowIdSet seeds;
    lib.db->run([&](DatabaseSession& s) {
              s.transaction([&] {
                  for (int i = 0; i < 1200; ++i) {
                      const std::string uuid = "song-" + std::to_string(i);
                      s.execute("INSERT INTO songs (uuid, title, created_at, updated_at) VALUES (?, 'x', "
                                "'2025-01-01T00:00:00.000Z', '2025-01-01T00:00:00.000Z')",
                                {uuid});
                      // lastInsertRowId is read before this statement runs, so it is still the id
                      // of the song just inserted.
                      s.execute("INSERT INTO scores (uuid, song_id, content_type, created_at, updated_at) VALUES "
                                "(?, ?, 'text', '2025-01-01T00:00:00.000Z', '2025-01-01T00:00:00.000Z')",
                                {uuid + "-v", s.lastInsertRowId()});
                      seeds.insert(RowId("song", uuid));
                  }
              });
          })
        .get();
    auto [closure, statements] = lib.db
                                     ->run([&](DatabaseSession& s) {
                                         // The trace starts after the inserts, so it holds only
                                         // the statements of computeClosure. Nothing was saved to
                                         // the shadow, so the 2400 ids are the 1200 seeds and the
                                         // 1200 versions found in the library.
                                         test::StatementTrace trace(s.raw());
                                         auto ids = computeClosure(s, seeds, SyncShadowStore());
                                         return std::make_pair(std::move(ids), trace.statements());
                                     })
                                     .get();
    EXPECT_EQ(closure.size(), 2400u);
    // Per library query, its slices in order (the shadow's go 400 at a time).
    std::map<std::string, std::vector<int>> slices;
    for (const auto& statement : statements) {
        if (statement.sql.find("sync_shadow") != std::string::npos) continue;
        // The text before " IN (" is the same for the slices of one query, while the rest grows
        // with the number of placeholders; the vector keeps how many parameters each slice had, in
        // order.
        slices[statement.sql.substr(0, statement.sql.find(" IN ("))].push_back(statement.parameters);
    }
    // 1200 uuids make two full slices and a rest of 200.
    const std::vector<int> bySong{500, 500, 200};
    // These texts must match the closure's queries to the letter: after a change of wording
    // operator[] finds no entry, makes an empty one and the comparison fails.
    for (const char* query : {"SELECT sc.uuid AS u FROM scores sc JOIN songs s ON s.id = sc.song_id WHERE s.uuid",
                              "SELECT s.uuid AS su, t.uuid AS tu FROM song_tags st JOIN songs s ON s.id = st.song_id "
                              "JOIN tags t ON t.id = st.tag_id WHERE s.uuid",
                              "SELECT s.uuid AS su, m.kind AS k, m.url AS url FROM song_media_links m JOIN songs s ON "
                              "s.id = m.song_id WHERE s.uuid"}) {
        EXPECT_EQ(slices[query], bySong) << query;
    }
    // The versions found go the same way through the queries of versions.
    EXPECT_EQ(slices["SELECT i.uuid AS u FROM setlist_items i WHERE i.score_id"], bySong);
    EXPECT_EQ(slices["SELECT s.uuid AS u FROM scores sc JOIN songs s ON s.id = sc.song_id WHERE sc.uuid"], bySong);
    // This takes in the shadow's statements too, which the grouping above leaves out; 501 is a
    // full slice of 500 with room for one more parameter.
    for (const auto& statement : statements) EXPECT_LE(statement.parameters, 501) << statement.sql;
}

}  // namespace
}  // namespace bramet
