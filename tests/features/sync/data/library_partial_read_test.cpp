// The partial read: the rows of given ids, each as the full read makes it,
// link rows only through the row they hang on, and no table touched that
// the asked kinds do not need.

#include "features/sync/data/library_partial_read.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "features/sync/data/sync_read_test_support.hpp"
#include "features/sync/domain/bramet_sync_ids.hpp"

namespace bramet {
namespace {

// The rows of the full read whose ids are asked for.
PlainRowMap restricted(const LibrarySnapshot& full, const RowIdSet& ids) {
    PlainRowMap out;
    for (const auto& [id, row] : full.rows()) {
        // Ids the full read does not hold drop out silently, so the result can be smaller than the
        // id set.
        if (ids.contains(id)) out.insertOrAssign(id, row);
    }
    return out;
}

// Compares through LibrarySnapshot's equality, the same comparison the whole-library test below
// makes.
bool sameRows(const PlainRowMap& a, const PlainRowMap& b) { return LibrarySnapshot(a) == LibrarySnapshot(b); }

// A small library with a bit of everything: two songs with versions, tags
// and links, a deleted song, a setlist with three items and a folder.
class PartialReadTest : public ::testing::Test {
protected:
    void SetUp() override {
        song = lib.song("s1");
        other = lib.song("s2");
        // Everything that hangs on this song is itself alive: its version, its tag link and its
        // media link. If one of them stays out of a read, only the song's deletion can be the
        // cause.
        gone = lib.song("s-gone", true);
        v1 = lib.textScore("v1", song, "{title: one}");
        v2 = lib.textScore("v2", other, "{title: two}");
        vGone = lib.textScore("v-of-gone", gone);
        tag = lib.tag("t1");
        lib.songTag(song, tag);
        lib.songTag(gone, tag);
        lib.media(song, "youtube", "https://y/1");
        lib.media(gone, "spotify", "https://s/1");
        setlist = lib.setlist("L1");
        goneSetlist = lib.setlist("L-gone", true);
        // Stored in the order i3, i1, i2 while the sort orders run 1, 2, 3, so a read that follows
        // storage order gives a visibly wrong items list.
        lib.item("i3", setlist, v2, 3);
        lib.item("i1", setlist, v1, 1);
        lib.item("i2", setlist, std::nullopt, 2, "pause");
        // The version it plays is alive, so only the deleted setlist can hide this item.
        lib.item("i-gone", goneSetlist, v1, 0);
        folder = lib.folder("F1", "Folder");
        lib.folderLink(setlist, folder);
    }

    test::SyncReadLibrary lib;
    std::int64_t song = 0, other = 0, gone = 0, v1 = 0, v2 = 0, vGone = 0, tag = 0, setlist = 0, goneSetlist = 0,
                 folder = 0;
    // Link ids are computed from the uuids of both ends (for media: song, kind and url), so they
    // can be named here before any row is stored.
    const RowId songTagId{"song_tag", BrametSyncIds::songTag("s1", "t1")};
    const RowId mediaId{"media_link", BrametSyncIds::mediaLink("s1", "youtube", "https://y/1")};
    const RowId folderLinkId{"setlist_tag_link", BrametSyncIds::setlistTagLink("L1", "F1")};
};

TEST_F(PartialReadTest, AnEmptySetRunsNoStatement) {
    auto [rows, statements] = lib.tracedReadRows({});
    EXPECT_TRUE(rows.empty());
    EXPECT_TRUE(statements.empty());
}

TEST_F(PartialReadTest, TheLinkRuleAndTheAliveRules) {
    // The full read is the yardstick: the expected rows are cut from it, not written out by hand.
    const LibrarySnapshot full = lib.read();
    struct Case {
        const char* what;
        RowIdSet asked;
        // The ids that must come back, which differ from the asked ones where a link lacks its
        // parent row or a row is hidden.
        RowIdSet expected;
    };
    const RowId s1("song", "s1");
    const RowId l1("setlist", "L1");
    const Case cases[] = {
        {"a song with its links", {s1, songTagId, mediaId}, {s1, songTagId, mediaId}},
        {"links without their song", {songTagId, mediaId, folderLinkId}, {}},
        {"a folder link with its setlist", {l1, folderLinkId}, {l1, folderLinkId}},
        {"a deleted song and its links",
         {RowId("song", "s-gone"), RowId("song_tag", BrametSyncIds::songTag("s-gone", "t1")),
          RowId("media_link", BrametSyncIds::mediaLink("s-gone", "spotify", "https://s/1"))},
         {}},
        {"a version of a deleted song", {RowId("score", "v-of-gone")}, {}},
        {"an item without its setlist", {RowId("setlist_item", "i1")}, {RowId("setlist_item", "i1")}},
        {"an item of a deleted setlist", {RowId("setlist_item", "i-gone"), RowId("setlist", "L-gone")}, {}},
        {"ids the library lacks", {RowId("song", "nope"), RowId("collection", "nope"), RowId("setlist_item", "nope")},
         {}},
        {"a kind sync does not know", {RowId("widget", "s1")}, {}},
    };
    for (const Case& c : cases) {
        const PlainRowMap rows = lib.readRows(c.asked);
        EXPECT_TRUE(sameRows(rows, restricted(full, c.expected))) << c.what;
        // Needed beside the comparison above: an expected id that the full read lacks is dropped
        // from the yardstick too. With two ids expected and one row in both reads, the rows would
        // match, but 1 is not 2.
        EXPECT_EQ(rows.size(), c.expected.size()) << c.what;
    }
}

// The item rows are not asked for, so just the setlist row comes back, yet its items field must
// still name all three by sort order.
TEST_F(PartialReadTest, AnAskedSetlistListsAllItsItemsInOrder) {
    const PlainRowMap rows = lib.readRows({RowId("setlist", "L1")});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(*rows.find(RowId("setlist", "L1"))->field("items"), JsonValue::list({"i1", "i2", "i3"}));
}

TEST_F(PartialReadTest, EveryRowOfTheLibraryAskedForAtOnceGivesTheFullRead) {
    const LibrarySnapshot full = lib.read();
    RowIdSet all;
    // Taking the ids from the full read meets the link rule by itself, since each link's song or
    // setlist is in there too.
    for (const auto& [id, row] : full.rows()) all.insert(id);
    // Ids of rows the full read leaves out change nothing.
    all.insert(RowId("song", "s-gone"));
    all.insert(RowId("setlist_item", "i-gone"));
    EXPECT_EQ(LibrarySnapshot(lib.readRows(all)), full);
}

TEST_F(PartialReadTest, OnlyTheTablesOfTheAskedKindsAreRead) {
    const char* const tables[] = {"collections", "songs",    "tags",          "scores",       "score_settings",
                                  "song_tags",   "song_media_links", "setlists", "setlist_items", "setlist_tags",
                                  "setlist_tag_links"};
    // Finds table names in the SQL text as whole words: a space before, a space or comma after. So
    // "tags" is not found inside "song_tags", where an underscore stands before it.
    auto tablesOf = [&](const std::vector<test::StatementTrace::Statement>& statements) {
        std::set<std::string> touched;
        for (const auto& statement : statements) {
            for (const char* table : tables) {
                // The padding lets a name at the very end match: "SELECT uuid FROM tags" has no
                // character after the name until the space is added.
                const std::string sql = " " + statement.sql + " ";
                for (const char* sep : {" ", ","}) {
                    if (sql.find(std::string(" ") + table + sep) != std::string::npos) touched.insert(table);
                }
            }
        }
        return touched;
    };
    struct Case {
        const char* what;
        RowIdSet asked;
        std::set<std::string> touched;
    };
    // The sets are compared exactly, so an extra table fails as much as a missing one. The
    // collection "c" is not in the library: the kind asked decides what is read, not whether a row
    // is found. A song alone already reads the link tables, though no link is asked for.
    const Case cases[] = {
        {"a tag", {RowId("tag", "t1")}, {"tags"}},
        {"a folder", {RowId("setlist_tag", "F1")}, {"setlist_tags"}},
        {"a collection", {RowId("collection", "c")}, {"collections"}},
        {"a version", {RowId("score", "v1")}, {"scores", "songs", "score_settings"}},
        {"a song", {RowId("song", "s1")}, {"songs", "collections", "song_tags", "tags", "song_media_links"}},
        {"an item", {RowId("setlist_item", "i1")}, {"setlist_items", "setlists", "scores", "songs"}},
    };
    for (const Case& c : cases) {
        auto [rows, statements] = lib.tracedReadRows(c.asked);
        EXPECT_EQ(tablesOf(statements), c.touched) << c.what;
    }
}

TEST(LibraryPartialRead, ManySongsGoFiveHundredToAStatement) {
    test::SyncReadLibrary lib;
    RowIdSet asked;
    lib.db->run([&](DatabaseSession& s) {
              // One transaction holds the 1200 inserts, so they are committed once and not row by
              // row.
              s.transaction([&] {
                  for (int i = 0; i < 1200; ++i) {
                      const std::string uuid = "song-" + std::to_string(i);
                      s.execute("INSERT INTO songs (uuid, title, created_at, updated_at) VALUES (?, 'x', "
                                "'2025-01-01T00:00:00.000Z', '2025-01-01T00:00:00.000Z')",
                                {uuid});
                      asked.insert(RowId("song", uuid));
                  }
              });
          })
        .get();
    auto [rows, statements] = lib.tracedReadRows(asked);
    EXPECT_EQ(rows.size(), 1200u);
    std::vector<int> songQueries;
    for (const auto& statement : statements) {
        // The song query is known by the start of its text. If the reader's column list changes,
        // this prefix has to follow, or no statement is counted and the check below fails.
        if (statement.sql.starts_with("SELECT id, uuid, title")) songQueries.push_back(statement.parameters);
    }
    // 1200 ids make two full statements of 500 and a last one with the remaining 200.
    EXPECT_EQ(songQueries, (std::vector<int>{500, 500, 200}));
    // Nothing else binds more than 500 keys either.
    for (const auto& statement : statements) EXPECT_LE(statement.parameters, 500) << statement.sql;
}

}  // namespace
}  // namespace bramet
