// The twin fold and the first-link renames in the library tables: what
// moves from a loser to its winner, what is soft-deleted and counted, the
// text columns that follow, and the renames' errors.

#include <gtest/gtest.h>

#include "core/data/database/app_database.hpp"
#include "features/sync/data/library_twin_merger.hpp"
#include "features/sync/data/library_uuid_remapper.hpp"
#include "local_sync_cycle_test_support.hpp"

namespace bramet::test {
namespace {

// Rows are set up by hand on a CycleDevice, a plan goes through foldIn or renameIn inside one
// transaction, and single columns or a whole dump are then compared with what is expected. A fold
// moves references from loser to winner and soft-deletes the loser, while a rename keeps the row
// and changes its uuid. The fold time is fixed at 2025-06-15 15:06:40 UTC, later than the January
// timestamps of the rows.
const DateTime kFoldTime = DateTime::fromMillisecondsSinceEpoch(1'750'000'000'000, true);

// Waiting in get() keeps the captured plan reference valid until the work has ended, and hands
// back the count of losers soft-deleted.
std::int64_t foldIn(CycleDevice& d, const TwinMergePlan& plan) {
    return d.db->run([&](DatabaseSession& s) { return s.transaction([&] { return LibraryTwinMerger(s).apply(plan, kFoldTime); }); })
        .get();
}

// An exception thrown by apply leaves the transaction, which undoes its writes, and comes out of
// get() in the caller. The error test at the end relies on both.
std::int64_t renameIn(CycleDevice& d, const JoinPlan& plan) {
    return d.db->run([&](DatabaseSession& s) { return s.transaction([&] { return LibraryUuidRemapper(s).apply(plan); }); })
        .get();
}

// The session names its score and setlist by uuid text and not by row id, so a fold or rename has
// to rewrite these columns itself.
void playSession(CycleDevice& d, const std::string& uuid, const std::string& score, const std::string& setlist) {
    d.exec("INSERT INTO play_sessions (uuid, score_uuid, setlist_uuid, started_at, duration_sec, local_day, local_hour, "
           "source) VALUES (?, ?, ?, '2025-01-01T00:00:00.000Z', 60, '2025-01-01', 9, 'viewer')",
           {uuid, score, setlist});
}

TEST(LibraryTwinMergerTest, AnEmptyPlanOrOneOfOtherKindsWritesNothing) {
    CycleDevice d("device-a");
    d.song("s1");
    const std::string before = d.dump();
    EXPECT_EQ(foldIn(d, TwinMergePlan()), 0);
    // The fold has no step for media_link pairs: links move along with their song instead, as the
    // next test shows.
    EXPECT_EQ(foldIn(d, TwinMergePlan({{"media_link", {{"x", "y"}}}})), 0);
    EXPECT_EQ(d.dump(), before);
}

TEST(LibraryTwinMergerTest, LosersHandEverythingToTheirWinnersAndAreSoftDeleted) {
    CycleDevice d("device-a");
    const auto winnerCollection = d.insert(
        "INSERT INTO collections (uuid, name, numbered, position, created_at, updated_at) VALUES ('c-w', 'Band', 0, 1, "
        "'2025-01-01T00:00:00.000Z', '2025-01-01T00:00:00.000Z')");
    const auto loserCollection = d.insert(
        "INSERT INTO collections (uuid, name, numbered, position, created_at, updated_at) VALUES ('c-l', 'Band', 0, 2, "
        "'2025-01-01T00:00:00.000Z', '2025-01-01T00:00:00.000Z')");
    d.exec("INSERT INTO app_settings (id, updated_at, current_collection_uuid) VALUES (1, '2025-01-01T00:00:00.000Z', "
           "'c-l') ON CONFLICT (id) DO UPDATE SET current_collection_uuid = 'c-l'");
    const auto winnerSong = d.song("s-w", "Same", winnerCollection);
    const auto loserSong = d.song("s-l", "Same", loserCollection);
    const auto winnerTag = d.tag("t-w", "Rock");
    const auto loserTag = d.tag("t-l", "Rock");
    // When t-l becomes t-w the loser song would hold the same link twice, and when s-l becomes s-w
    // that link meets the winner's own. Duplicates have to be dropped on both moves to end with
    // one row.
    d.songTag(winnerSong, winnerTag);
    d.songTag(loserSong, loserTag);
    d.songTag(loserSong, winnerTag);
    const auto winnerScore = d.textScore("v-w", winnerSong);
    // v-l has a twin and is folded itself, while v-only has none and has to move to the winner
    // when its song is folded.
    const auto loserScore = d.textScore("v-l", loserSong);
    const auto loserOwnScore = d.textScore("v-only", loserSong, "{title: other}");
    d.exec("INSERT INTO annotations (score_id, strokes, updated_at) VALUES (?, x'01', '2025-01-01T00:00:00.000Z')",
           {loserScore});
    // The url is the same in all three rows, so the kind tells them apart. The loser's youtube
    // link duplicates the winner's and goes away, while the spotify one moves, which leaves two
    // rows, both on the winner.
    for (const auto& [song, kind, url] : std::vector<std::tuple<std::int64_t, std::string, std::string>>{
             {winnerSong, "youtube", "https://y/1"}, {loserSong, "youtube", "https://y/1"},
             {loserSong, "spotify", "https://y/1"}}) {
        d.exec("INSERT INTO song_media_links (song_id, kind, url, created_at) VALUES (?, ?, ?, "
               "'2025-01-01T00:00:00.000Z')",
               {song, kind, url});
    }
    const auto winnerList = d.setlist("l-w", "Gig");
    const auto loserList = d.setlist("l-l", "Gig");
    // The items are crossed: one sits in the loser setlist with the winning score, the other in
    // the winning setlist with the loser score. This separates following a score from following a
    // setlist.
    d.item("i-loser-list", loserList, winnerScore, 0);
    d.item("i-other", winnerList, loserScore, 0);
    playSession(d, "p1", "v-l", "l-l");

    const TwinMergePlan plan({{"collection", {{"c-l", "c-w"}}},
                              {"tag", {{"t-l", "t-w"}}},
                              {"score", {{"v-l", "v-w"}}},
                              {"song", {{"s-l", "s-w"}}},
                              {"setlist", {{"l-l", "l-w"}}},
                              {"setlist_tag", {{"missing-l", "missing-w"}}}});
    EXPECT_EQ(foldIn(d, plan), 5) << "collection, tag, version, song and setlist";

    EXPECT_EQ(d.text("SELECT current_collection_uuid FROM app_settings"), "c-w");
    // The loser song is itself folded, yet its collection reference still has to follow to the
    // winner.
    EXPECT_EQ(d.number("SELECT collection_id FROM songs WHERE uuid = 's-l'"), winnerCollection);
    EXPECT_EQ(d.number("SELECT COUNT(*) FROM song_tags WHERE song_id = ?", {winnerSong}), 1)
        << "the loser tag's link and the loser song's links end as one link to the winner tag";
    EXPECT_EQ(d.number("SELECT COUNT(*) FROM song_tags WHERE song_id = ? OR tag_id = ?", {loserSong, loserTag}), 0);
    EXPECT_EQ(d.text("SELECT group_concat(kind || ' ' || song_id, ',') FROM (SELECT kind, song_id FROM "
                     "song_media_links ORDER BY kind)"),
              "spotify " + std::to_string(winnerSong) + ",youtube " + std::to_string(winnerSong));
    EXPECT_EQ(d.number("SELECT song_id FROM scores WHERE id = ?", {loserOwnScore}), winnerSong);
    EXPECT_EQ(d.number("SELECT song_id FROM scores WHERE id = ?", {loserScore}), loserSong)
        << "a version folded before its song stays with the loser";
    EXPECT_EQ(d.number("SELECT score_id FROM setlist_items WHERE uuid = 'i-other'"), winnerScore);
    // Items do not move with their setlist: this one still belongs to the soft-deleted loser, so
    // the winner does not receive it. Play sessions, checked next, do follow to the winning
    // setlist.
    EXPECT_EQ(d.number("SELECT setlist_id FROM setlist_items WHERE uuid = 'i-loser-list'"), loserList);
    EXPECT_EQ(d.text("SELECT score_uuid || ' ' || setlist_uuid FROM play_sessions"), "v-w l-w");
    EXPECT_EQ(d.number("SELECT score_id FROM annotations"), winnerScore) << "the loser's ink goes to the winner";
    EXPECT_EQ(d.number("SELECT COUNT(*) FROM songs WHERE uuid = 's-l' AND deleted_at IS NOT NULL AND updated_at = "
                       "deleted_at"),
              1);
    EXPECT_EQ(d.number("SELECT COUNT(*) FROM tags WHERE uuid = 't-l' AND deleted_at IS NOT NULL"), 1);
}

TEST(LibraryTwinMergerTest, ALoserDeletedAlreadyHandsOverButCountsNothing) {
    CycleDevice d("device-a");
    const auto w = d.tag("t-w", "Rock");
    const auto l = d.tag("t-l", "Rock");
    const auto s = d.song("s1");
    d.songTag(s, l);
    // The 2024 date differs from kFoldTime, so a second soft delete of this tag would show in the
    // check below.
    d.exec("UPDATE tags SET deleted_at = '2024-01-01T00:00:00.000Z' WHERE id = ?", {l});
    const auto winnerInk = d.textScore("v-w", s);
    const auto loserInk = d.textScore("v-l", s);
    for (const auto id : {winnerInk, loserInk}) {
        d.exec("INSERT INTO annotations (score_id, strokes, updated_at) VALUES (?, ?, '2025-01-01T00:00:00.000Z')",
               {id, Blob{static_cast<std::uint8_t>(id)}});
    }
    // The result counts rows this call soft-deletes, not pairs handled: the song's link moves to
    // t-w, yet the count is 0.
    EXPECT_EQ(foldIn(d, TwinMergePlan({{"tag", {{"t-l", "t-w"}}}})), 0);
    EXPECT_EQ(d.number("SELECT tag_id FROM song_tags WHERE song_id = ?", {s}), w);
    EXPECT_EQ(d.text("SELECT deleted_at FROM tags WHERE id = ?", {l}), "2024-01-01T00:00:00.000Z");

    // With ink on both sides nothing moves: the loser's row stays with v-l, and each score ends
    // with one.
    foldIn(d, TwinMergePlan({{"score", {{"v-l", "v-w"}}}}));
    EXPECT_EQ(d.number("SELECT COUNT(*) FROM annotations WHERE score_id = ?", {winnerInk}), 1)
        << "the winner keeps its own ink";
    EXPECT_EQ(d.number("SELECT COUNT(*) FROM annotations WHERE score_id = ?", {loserInk}), 1);
}

TEST(LibraryUuidRemapperTest, RenamesRowsAndTheTextColumnsThatNameThem) {
    CycleDevice d("device-a");
    const auto s = d.song("s-old");
    d.textScore("v-old", s);
    d.setlist("l-old");
    d.exec("INSERT INTO app_settings (id, updated_at, current_collection_uuid) VALUES (1, '2025-01-01T00:00:00.000Z', "
           "'c-gone') ON CONFLICT (id) DO UPDATE SET current_collection_uuid = 'c-gone'");
    playSession(d, "p1", "v-old", "l-old");
    const std::string before = d.dump();
    EXPECT_EQ(renameIn(d, JoinPlan()), 0);
    EXPECT_EQ(d.dump(), before);

    const JoinPlan plan({{"song", {{"s-old", "s-new"}}},
                         {"score", {{"v-old", "v-new"}}},
                         {"setlist", {{"l-old", "l-new"}}},
                         {"collection", {{"c-gone", "c-new"}}}});
    // Four pairs are given and three match a row. The count covers renamed rows and not the text
    // columns changed with them, so play_sessions and app_settings add nothing to it.
    EXPECT_EQ(renameIn(d, plan), 3) << "the collection that is not in the table renames nothing";
    EXPECT_EQ(d.number("SELECT COUNT(*) FROM songs WHERE uuid = 's-new'"), 1);
    EXPECT_EQ(d.text("SELECT score_uuid || ' ' || setlist_uuid FROM play_sessions"), "v-new l-new");
    EXPECT_EQ(d.text("SELECT current_collection_uuid FROM app_settings"), "c-new")
        << "text columns follow even when the row is not there";
}

TEST(LibraryUuidRemapperTest, TakenUuidsIncludeDeletedRowsAndAKindWithoutATableFails) {
    CycleDevice d("device-a");
    d.song("s-live");
    d.song("s-gone");
    d.exec("UPDATE songs SET deleted_at = '2025-01-01T00:00:00.000Z' WHERE uuid = 's-gone'");
    // A soft-deleted row still holds its uuid, so a new name has to avoid it as well as those of
    // live rows.
    const RowIdSet taken = d.db->run([](DatabaseSession& s) { return LibraryUuidRemapper(s).takenUuids(); }).get();
    EXPECT_TRUE(taken.contains(RowId("song", "s-live")));
    EXPECT_TRUE(taken.contains(RowId("song", "s-gone")));
    EXPECT_TRUE(taken.contains(RowId("collection", TwinMergePlan::kDefaultCollectionUuid.data())));

    const std::string before = d.dump();
    try {
        // The song pair alone would succeed, but song_tag makes the whole plan fail, so s-live has
        // to keep its uuid.
        renameIn(d, JoinPlan({{"song", {{"s-live", "s-renamed"}}}, {"song_tag", {{"a", "b"}}}}));
        FAIL() << "a link kind has no table";
    } catch (const StateError& e) {
        EXPECT_STREQ(e.what(), "Il tipo 'song_tag' non ha una tabella da rinominare");
    }
    EXPECT_EQ(d.dump(), before) << "the renames before the error roll back with the transaction";
}

}  // namespace
}  // namespace bramet::test
