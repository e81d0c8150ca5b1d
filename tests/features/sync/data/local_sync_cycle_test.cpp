// The local sync cycle on temporary libraries: when the fast path runs and
// when the full pass, what a pass writes (and what it leaves alone), the
// waits of blobs that have not arrived, the limits of a remote merge, the
// first link and the twin fold, and the rollback of an error at every step.

#include <gtest/gtest.h>

#include <stdexcept>

#include "core/data/database/app_database.hpp"
#include "features/sync/domain/content_keys.hpp"
#include "features/sync/domain/sync_errors.hpp"
#include "features/sync/domain/sync_merge.hpp"
#include "local_sync_cycle_test_support.hpp"

namespace bramet::test {
namespace {

// 24 · 60 · 60 · 1000 milliseconds. The cases below step one millisecond past this span on either
// side of the present.
constexpr std::int64_t kDayMillis = 86'400'000;

// Goes through the encoded text rather than handing over the state in memory, so what a peer
// merges in these tests has been written out and decoded again.
SyncState stateOf(CycleDevice& device) { return SyncStateCodec::decode(device.stateText()); }

// Works on plain state values, with no database. The first case is the one where nothing is due,
// and the cases that are due differ from it in one respect, so a failure points at a single
// condition. The limit of a day is strict: a full pass exactly 86,400,000 ms old is still good,
// one more millisecond makes it due. The same distance in the future is due as well, which covers
// a clock that was set back after the last pass.
TEST(LocalSyncCycleFullIsDue, Cases) {
    const std::int64_t now = kCycleStartMillis;
    const std::string at = LibrarySnapshotReader::isoOf(DateTime::fromMillisecondsSinceEpoch(now, true));
    const std::string dayAgo = LibrarySnapshotReader::isoOf(DateTime::fromMillisecondsSinceEpoch(now - kDayMillis, true));
    const std::string dayAndOneAgo =
        LibrarySnapshotReader::isoOf(DateTime::fromMillisecondsSinceEpoch(now - kDayMillis - 1, true));
    const std::string dayAndOneAhead =
        LibrarySnapshotReader::isoOf(DateTime::fromMillisecondsSinceEpoch(now + kDayMillis + 1, true));
    const std::string stamp = "1750000000000-00000-a";
    struct Case {
        const char* name;
        SyncLocalState state;
        bool due;
    };
    const std::vector<Case> cases = {
        {"fresh", {.lastHlc = stamp, .lastFullAt = at}, false},
        {"exactly a day ago", {.lastHlc = stamp, .lastFullAt = dayAgo}, false},
        {"a day and a millisecond ago", {.lastHlc = stamp, .lastFullAt = dayAndOneAgo}, true},
        {"a day and a millisecond ahead", {.lastHlc = stamp, .lastFullAt = dayAndOneAhead}, true},
        {"never stamped", {.lastFullAt = at}, true},
        {"never full", {.lastHlc = stamp}, true},
        {"unreadable time", {.lastHlc = stamp, .lastFullAt = "yesterday"}, true},
        {"asked for", {.lastHlc = stamp, .lastFullAt = at, .needsFull = true}, true},
        {"legacy shadow", {.lastHlc = stamp, .lastFullAt = at, .hasLegacyShadow = true}, true},
        {"waits stored",
         {.lastHlc = stamp, .pending = {PendingWait("score", "s", "content", "k", at)}, .lastFullAt = at},
         true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LocalSyncCycle::fullIsDue(c.state, now), c.due) << c.name;
    }
}

// The first run has no earlier full pass to lean on, so it takes the full one and records its
// time. The device's clock has not moved by then, which is why the expected text is the start time
// itself.
TEST(LocalSyncCycleTest, AFirstRunTakesTheFullPassAndAQuietOneWritesNothing) {
    CycleDevice a("device-a");
    const auto song = a.song("song-1", "First");
    a.textScore("score-1", song);
    a.run();
    const SyncLocalState first = a.localState();
    ASSERT_TRUE(first.lastHlc);
    EXPECT_EQ(first.lastFullAt, "2025-06-15T15:06:40.000Z");
    EXPECT_EQ(a.marks(), 0);
    ASSERT_TRUE(a.cycle->savedShadow());
    EXPECT_TRUE(a.shadow().contains(RowId("song", "song-1")));
    EXPECT_TRUE(a.shadow().contains(RowId("score", "score-1")));

    // One hour is well inside the day, so the age of the last full pass does not call for another
    // one. With no marks either, the second run has no reason to touch the file.
    a.now += 3'600'000;
    const std::string before = a.dump();
    a.run();
    EXPECT_EQ(a.dump(), before) << "no marks and no full pass due: nothing is written, not even last_hlc";
}

// Two halves on one device. First a real rename, which goes through the fast path and reaches the
// shadow. Then an edit that is taken back before the run: it leaves marks, but the row reads as
// the shadow already has it, so there is nothing to stamp.
TEST(LocalSyncCycleTest, TheFastPathStampsOnlyTheMarkedRowsAndAnUndoneEditSavesNothing) {
    CycleDevice a("device-a");
    a.song("song-1", "First");
    a.run();
    const std::string fullAt = *a.localState().lastFullAt;
    a.now += 60'000;

    a.exec("UPDATE songs SET title = 'Renamed' WHERE uuid = 'song-1'");
    a.run();
    EXPECT_EQ(a.localState().lastFullAt, fullAt) << "the fast path does not count as a full pass";
    // The saved shadow is there after a full pass, as the test above shows, and absent here,
    // although the fast path did write the changed row into the stored shadow.
    EXPECT_FALSE(a.cycle->savedShadow());
    EXPECT_EQ(a.marks(), 0);
    const SyncState shadow = a.shadow();
    const auto* row = shadow.find(RowId("song", "song-1"));
    ASSERT_TRUE(row);
    EXPECT_EQ((*row)->field("title")->value().asString(), "Renamed");

    const auto seq = a.number("SELECT shadow_seq FROM sync_local_state");
    const auto hlc = a.localState().lastHlc;
    a.now += 60'000;
    // Both updates set marks, which the assertion after them makes sure of. The run must compare
    // values and not trust the mark: the sequence and the last stamp stay as they were, yet the
    // marks are cleared, or the same row would be looked at again on the next run.
    a.exec("UPDATE songs SET title = 'Other' WHERE uuid = 'song-1'");
    a.exec("UPDATE songs SET title = 'Renamed' WHERE uuid = 'song-1'");
    ASSERT_GT(a.marks(), 0);
    a.run();
    EXPECT_EQ(a.number("SELECT shadow_seq FROM sync_local_state"), seq);
    EXPECT_EQ(a.localState().lastHlc, hlc);
    EXPECT_EQ(a.marks(), 0);
}

// The limit is max(2000, shadow rows / 10), and a count equal to it still takes the fast path.
// With 498 + 2 = 500 rows a tenth is only 50, so 2000 holds: 2000 changes are fast, 2001 are not.
// With 29,998 + 2 = 30,000 rows a tenth is 3000, which is now the larger: 3000 changes are fast,
// 3001 are not.
TEST(LocalSyncCycleTest, TheFastPathTakesUpToTheLargerOfTwoThousandAndATenthOfTheShadow) {
    struct Case {
        int synced;  // tags in the shadow besides the song and its collection
        int added;
        bool full;
    };
    for (const auto& c : std::vector<Case>{{498, 2000, false}, {498, 2001, true}, {29'998, 3000, false}, {29'998, 3001, true}}) {
        SCOPED_TRACE(std::to_string(c.synced + 2) + " shadow rows, " + std::to_string(c.added) + " changed");
        CycleDevice a("device-a");
        // Makes all the tags in one statement, since thousands of separate inserts would be slow.
        // The first parameter is how many, the second the uuid prefix; "old-" and "new-" keep the
        // uuids of the two batches apart, while their names repeat.
        const char* tags = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                           "INSERT INTO tags (uuid, name, color_index) SELECT ? || i, 'Tag ' || i, 1 FROM n";
        a.song("song-1");
        a.exec(tags, {static_cast<std::int64_t>(c.synced), std::string("old-")});
        a.run();
        const std::string fullAt = *a.localState().lastFullAt;
        a.now += 60'000;
        a.exec(tags, {static_cast<std::int64_t>(c.added), std::string("new-")});
        a.run();
        // The clock moved a minute between the runs, so the recorded time differs exactly when the
        // second run was a full pass. The shadow's size must come out the same on both paths.
        EXPECT_EQ(a.localState().lastFullAt != fullAt, c.full);
        EXPECT_EQ(a.shadow().size(), static_cast<std::size_t>(c.synced + c.added) + 2);
        EXPECT_EQ(a.marks(), 0);
    }
}

// Stored data that cannot be read is an error for the caller, not something to drop or rebuild: an
// object where the waits should be a list, or a shadow row that is an array. Both a plain run and
// a merge must throw and leave the file as it was.
TEST(LocalSyncCycleTest, AStoredWaitOrShadowRowThatDoesNotDecodeStopsThePassAndWritesNothing) {
    for (const char* broken : {"UPDATE sync_local_state SET pending = '{\"not\": \"a list\"}'",
                               "UPDATE sync_shadow_rows SET row = '[1]' WHERE kind = 'song'"}) {
        SCOPED_TRACE(broken);
        CycleDevice a("device-a");
        a.song("song-1");
        a.run();
        // The edit and the demand for a full pass give the run something it would otherwise write,
        // so an unchanged dump afterwards shows that it stopped before keeping any of it.
        a.exec("UPDATE songs SET title = 'Edited'");
        a.exec("UPDATE sync_local_state SET needs_full = 1");
        a.exec(broken);
        const std::string before = a.dump();
        EXPECT_THROW(a.run(), SyncFormatError);
        EXPECT_THROW(a.merge(SyncState()), SyncFormatError);
        EXPECT_EQ(a.dump(), before) << "no silent repair";
    }
}

// A peer that received this device's library and then changed it.
struct CyclePair {
    CycleDevice a{"device-a"};
    CycleDevice b{"device-b"};
    // b takes a's state (and blobs) and runs.
    void shareAToB() {
        // The order matters. The sender runs first so that its edits are stamped before its state
        // is read; the merge then finds out which blobs the receiver lacks; only after that can
        // they be copied, and the last run puts the waiting content into the library.
        a.run();
        b.merge(stateOf(a));
        copyBlobs(a, b);
        b.run();
    }
    // Plays the part of the blob transfer. It goes by the waits of the receiver's last pass, so it
    // has to come after a merge or run on that side, and the receiver must run once more to use
    // what arrived. A blob the sender does not hold is skipped and the wait stays.
    static void copyBlobs(CycleDevice& from, CycleDevice& to) {
        for (const auto& w : to.cycle->pending()) {
            if (auto bytes = from.blobs->bytesOfHash(w.wanted())) to.blobs->saveDownloaded(w.wanted(), *bytes);
        }
    }
};

// A version with no text yet cannot be shown, so it is known to the shadow but kept out of the
// library, together with the setlist item that points at it. The song does not depend on the text
// and comes in at once. When the blob is there, a plain run without a new merge completes the
// library.
TEST(LocalSyncCycleMergeTest, AVersionWhoseTextHasNotArrivedStaysOutUntilItDoes) {
    CyclePair p;
    const auto song = p.a.song("song-1");
    p.a.textScore("score-1", song, "{title: Far}");
    const auto list = p.a.setlist("list-1");
    p.a.item("item-1", list, p.a.idOf("scores", "score-1"), 0);
    p.a.run();

    p.b.merge(stateOf(p.a));
    ASSERT_EQ(p.b.cycle->pending().size(), 1u);
    const PendingWait wait = p.b.cycle->pending().front();
    EXPECT_EQ(wait.key(), "score/score-1/content");
    EXPECT_TRUE(wait.isNew());
    EXPECT_EQ(wait.since(), "2025-06-15T15:06:40.000Z");
    EXPECT_EQ(p.b.number("SELECT COUNT(*) FROM scores"), 0);
    EXPECT_EQ(p.b.number("SELECT COUNT(*) FROM setlist_items"), 0) << "the item that needs the version waits too";
    EXPECT_EQ(p.b.number("SELECT COUNT(*) FROM songs WHERE uuid = 'song-1'"), 1);
    EXPECT_TRUE(p.b.shadow().contains(RowId("score", "score-1")));
    EXPECT_EQ(p.b.marks(), 0);

    // A second run with nothing new. It must not restart the wait, and it meets a row that the
    // shadow has and the library lacks. That is also how a deletion made here would look, so the
    // pass has to tell the two apart; otherwise the version would be marked deleted and the
    // deletion passed on to the other device.
    p.b.now += 60'000;
    p.b.run();
    ASSERT_EQ(p.b.cycle->pending().size(), 1u);
    EXPECT_EQ(p.b.cycle->pending().front().since(), wait.since()) << "a wait keeps its first time";
    EXPECT_TRUE(isAlive(**p.b.shadow().find(RowId("score", "score-1")))) << "the hidden row is no local deletion";

    CyclePair::copyBlobs(p.a, p.b);
    p.b.run();
    EXPECT_TRUE(p.b.cycle->pending().empty());
    EXPECT_EQ(p.b.text("SELECT text_raw_chord_pro FROM scores WHERE uuid = 'score-1'"), "{title: Far}");
    EXPECT_EQ(p.b.number("SELECT COUNT(*) FROM setlist_items"), 1);
    EXPECT_EQ(p.b.read(), p.a.read());
}

// Unlike a new version, one that already has content here stays visible with its old text. The
// wait then records both sides: what the library still holds, with its type and revision, and the
// hash it is waiting for.
TEST(LocalSyncCycleMergeTest, ContentEditedElsewhereKeepsTheOldContentUntilTheNewArrives) {
    CyclePair p;
    const auto song = p.a.song("song-1");
    p.a.textScore("score-1", song, "{title: Old}");
    p.shareAToB();
    ASSERT_EQ(p.b.text("SELECT text_raw_chord_pro FROM scores WHERE uuid = 'score-1'"), "{title: Old}");

    std::optional<std::string> oldRev;
    const SyncState shared = p.b.shadow();
    // A row can have several heads, so the one that carries the old text is found by its content
    // hash. Its revision is taken before the remote edit arrives, to compare with what the wait
    // remembers afterwards.
    for (const auto& head : (*shared.find(RowId("score", "score-1")))->heads()) {
        if (head.content() == hashOfText("{title: Old}")) oldRev = head.rev();
    }
    ASSERT_TRUE(oldRev);
    p.a.now += 60'000;
    p.a.exec("UPDATE scores SET text_raw_chord_pro = '{title: New}' WHERE uuid = 'score-1'");
    p.a.run();
    p.b.now += 120'000;
    p.b.merge(stateOf(p.a));
    ASSERT_EQ(p.b.cycle->pending().size(), 1u);
    const PendingWait first = p.b.cycle->pending().front();
    EXPECT_FALSE(first.isNew());
    EXPECT_EQ(first.held(), hashOfText("{title: Old}"));
    EXPECT_EQ(first.heldType(), "text");
    EXPECT_EQ(first.wanted(), hashOfText("{title: New}"));
    EXPECT_EQ(first.heldRev(), oldRev) << "the revision of the head that carries the held content";
    EXPECT_TRUE(first.heldAncestors().empty());
    EXPECT_EQ(p.b.text("SELECT text_raw_chord_pro FROM scores WHERE uuid = 'score-1'"), "{title: Old}");

    // The wanted key changes again: the wait starts anew.
    p.a.now += 180'000;
    // The receiver never got the second text, so the wait now aims at the third. Its time starts
    // over because the wanted content is another one, while the held side stays as it was, since
    // the library still shows the first text.
    p.a.exec("UPDATE scores SET text_raw_chord_pro = '{title: Newer}' WHERE uuid = 'score-1'");
    p.a.run();
    p.b.now += 300'000;
    p.b.merge(stateOf(p.a));
    ASSERT_EQ(p.b.cycle->pending().size(), 1u);
    const PendingWait second = p.b.cycle->pending().front();
    EXPECT_EQ(second.wanted(), hashOfText("{title: Newer}"));
    EXPECT_NE(second.since(), first.since());
    EXPECT_EQ(second.heldRev(), first.heldRev()) << "the same held content keeps its revision";

    // Only the blob wanted now is copied. The library goes from the first text straight to the
    // third, and the one in between is not needed.
    CyclePair::copyBlobs(p.a, p.b);
    p.b.run();
    EXPECT_TRUE(p.b.cycle->pending().empty());
    EXPECT_EQ(p.b.read(), p.a.read());
}

// The limit counts the songs a merge would delete, and going over it holds all of them back, not
// just the surplus. With a limit of 5 and 8 songs, 5 deletions are applied and leave 3; 6
// deletions are held and all 8 stay. The rest of the merge is committed in both cases.
TEST(LocalSyncCycleMergeTest, SongDeletionsAboveTheLimitAreHeldAndLocalEditsStillCommit) {
    for (const int deleted : {5, 6}) {
        SCOPED_TRACE(deleted);
        CyclePair p;
        for (int i = 0; i < 8; ++i) p.a.song("song-" + std::to_string(i), "Song " + std::to_string(i));
        p.shareAToB();
        p.b.now += 60'000;
        // Deletes the lowest uuids, song-0 up to song-4 or song-5. That leaves song-7 out in both
        // rounds, so the local edit further down has no deletion to compete with.
        p.b.exec("UPDATE songs SET deleted_at = '2025-06-15T15:07:00.000Z' WHERE id IN "
                 "(SELECT id FROM songs ORDER BY uuid LIMIT ?)",
                 {static_cast<std::int64_t>(deleted)});
        p.b.run();

        p.a.now += 120'000;
        // Not followed by a run: the merge itself has to pick up and stamp this edit before it
        // takes in the remote state, and must keep it even when the deletions are held.
        p.a.exec("UPDATE songs SET title = 'Local edit' WHERE uuid = 'song-7'");
        p.a.merge(stateOf(p.b), {.maxSongDeletions = 5});
        const auto alive = p.a.number("SELECT COUNT(*) FROM songs WHERE deleted_at IS NULL");
        if (deleted == 5) {
            EXPECT_FALSE(p.a.cycle->heldSongDeletions());
            EXPECT_EQ(alive, 3);
        } else {
            EXPECT_EQ(p.a.cycle->heldSongDeletions(), 6);
            EXPECT_EQ(alive, 8);
        }
        const SyncState shadow = p.a.shadow();
        const auto* edited = shadow.find(RowId("song", "song-7"));
        ASSERT_TRUE(edited);
        EXPECT_EQ((*edited)->field("title")->value().asString(), "Local edit");
        EXPECT_EQ(p.a.marks(), 0);
        // The start time plus 120 seconds. A merge counts as a full pass, also when it held
        // deletions back.
        EXPECT_EQ(p.a.localState().lastFullAt, "2025-06-15T15:08:40.000Z");
    }
}

// Two devices that made the same songs on their own.
struct TwinDevices {
    CycleDevice a{"device-a"};
    CycleDevice b{"device-b"};
    // Titles and texts are equal on both sides and only the uuids differ, which is what makes each
    // pair twins. Both devices run at the end, so their rows are stamped before one of them merges
    // the other.
    explicit TwinDevices(int songs) {
        for (int i = 0; i < songs; ++i) {
            const std::string n = std::to_string(i);
            const auto sa = a.song("a-song-" + n, "Same " + n);
            a.textScore("a-score-" + n, sa, "{title: Same " + n + "}");
            const auto sb = b.song("b-song-" + n, "Same " + n);
            b.textScore("b-score-" + n, sb, "{title: Same " + n + "}");
        }
        a.run();
        b.run();
    }
};

// Folding happens only for nodes named in the options, and the limit is again inclusive. Five
// pairs with a limit of 5 are folded and leave 5 songs alive. Six pairs are held: the count of 6
// shows that the other device's copies do not appear next to the local ones. With no node named
// nothing is looked for, so both sets come in as separate songs, 12 in all, and nothing is
// reported as held.
TEST(LocalSyncCycleMergeTest, TwinFoldsAboveTheLimitAreHeldAndTheOthersApplied) {
    struct Case {
        int songs;
        std::set<std::string> twins;
        std::optional<std::int64_t> limit;
        bool settled;
        std::optional<std::int64_t> held;
        std::int64_t aliveSongs;
    };
    const std::vector<Case> cases = {
        {5, {"device-b"}, 5, true, std::nullopt, 5},
        {6, {"device-b"}, 5, false, 6, 6},
        {6, {}, 5, false, std::nullopt, 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.songs) + " songs, twins " + std::to_string(c.twins.size()));
        TwinDevices t(c.songs);
        t.a.now += 60'000;
        t.a.merge(stateOf(t.b), {.twinBackupAbove = c.limit, .twinNodes = c.twins});
        CyclePair::copyBlobs(t.b, t.a);
        EXPECT_EQ(t.a.cycle->twinsSettled(), c.settled);
        EXPECT_EQ(t.a.cycle->heldTwinSongs(), c.held);
        EXPECT_EQ(t.a.number("SELECT COUNT(*) FROM songs WHERE deleted_at IS NULL"), c.aliveSongs);
        if (c.settled) {
            ASSERT_TRUE(t.a.cycle->twinSummary());
            EXPECT_EQ(t.a.cycle->twinSummary()->canzoni, c.songs);
        } else {
            EXPECT_FALSE(t.a.cycle->twinSummary());
        }
        EXPECT_EQ(t.a.marks(), 0) << "the fold's own marks are consumed";
        EXPECT_EQ(t.a.integrity(), "ok");
    }
}

// Settled and summary answer different questions. Settled says that the search for twins was
// carried through, even with an empty result; the summary exists only when something was folded. A
// caller that took a missing summary for an unfinished search would keep asking.
TEST(LocalSyncCycleMergeTest, ATwinPlanWithNothingToFoldStillSettles) {
    CycleDevice a("device-a");
    CycleDevice b("device-b");
    a.song("a-only", "Mine");
    b.song("b-only", "Yours");
    a.run();
    b.run();
    a.merge(stateOf(b), {.twinNodes = {"device-b"}});
    EXPECT_TRUE(a.cycle->twinsSettled());
    EXPECT_FALSE(a.cycle->twinSummary());
    EXPECT_EQ(a.number("SELECT COUNT(*) FROM songs WHERE deleted_at IS NULL"), 2);
}

// The joining device has not run before, so its own rows are unstamped when it meets the remote
// library. The matched song and version take over the remote uuids, and the song that exists only
// here keeps its own.
TEST(LocalSyncCycleMergeTest, AFirstLinkRenamesMatchedRowsToTheRemoteUuids) {
    CycleDevice a("device-a");
    CycleDevice b("device-b");
    const auto sa = a.song("a-song", "Shared");
    a.textScore("a-score", sa, "{title: Shared}");
    a.song("a-only", "Only here");
    // A play session refers to its version by uuid and not by row id, so the rename has to be
    // carried into this table too, or the session would point at a version that no longer exists.
    a.exec("INSERT INTO play_sessions (uuid, score_uuid, started_at, duration_sec, local_day, local_hour, source) "
           "VALUES ('play-1', 'a-score', '2025-01-01T00:00:00.000Z', 60, '2025-01-01', 9, 'viewer')");
    const auto sb = b.song("b-song", "Shared");
    b.textScore("b-score", sb, "{title: Shared}");
    b.run();

    a.merge(stateOf(b), {.join = true});
    ASSERT_TRUE(a.cycle->joinSummary());
    EXPECT_EQ(a.cycle->joinSummary()->canzoni, 1);
    EXPECT_EQ(a.cycle->joinSummary()->versioni, 1);
    EXPECT_EQ(a.number("SELECT COUNT(*) FROM songs WHERE uuid = 'b-song' AND deleted_at IS NULL"), 1);
    // The count does not filter on deleted_at. Zero therefore means that the row itself got the
    // new uuid, not that the old song was left behind as deleted.
    EXPECT_EQ(a.number("SELECT COUNT(*) FROM songs WHERE uuid = 'a-song'"), 0);
    EXPECT_EQ(a.text("SELECT score_uuid FROM play_sessions"), "b-score");
    EXPECT_EQ(a.number("SELECT COUNT(*) FROM songs WHERE uuid = 'a-only' AND deleted_at IS NULL"), 1);
    EXPECT_EQ(a.marks(), 0);

    // The way back: the other device takes the joined state, gains the song it did not have, and
    // both libraries must then read the same.
    b.merge(stateOf(a));
    CyclePair::copyBlobs(a, b);
    b.run();
    EXPECT_EQ(b.read(), a.read());
}

// A first link that matches nothing still gives a summary, with the values of an empty one, so its
// presence tells that the join ran and not that it found something.
TEST(LocalSyncCycleMergeTest, AFirstLinkSharingNothingKeepsBothLibraries) {
    CycleDevice a("device-a");
    CycleDevice b("device-b");
    a.song("a-song", "Mine");
    b.song("b-song", "Yours");
    b.run();
    a.merge(stateOf(b), {.join = true});
    ASSERT_TRUE(a.cycle->joinSummary());
    EXPECT_EQ(*a.cycle->joinSummary(), JoinSummary{});
    EXPECT_EQ(a.number("SELECT COUNT(*) FROM songs WHERE deleted_at IS NULL"), 2);
}

// The scenario picks how the pass is started: "full" is a plain run, "join" a merge as a first
// link, "twin" a merge that looks for twins. The step is the name the cycle passes to its
// checkpoint hook at the point where the test stops it.
struct CycleStepCase {
    const char* scenario;
    const char* step;
};

class LocalSyncCycleRollbackTest : public ::testing::TestWithParam<CycleStepCase> {};

TEST_P(LocalSyncCycleRollbackTest, AnErrorAtAnyStepLeavesEverythingAsItWas) {
    const auto [scenario, stop] = GetParam();
    const std::string at(stop);
    // The hook is in place from the start, but preparing the device also runs passes through the
    // same steps. It throws only once this is set, so the setup can finish.
    bool armed = false;
    CycleDevice a("device-a", {.checkpoint = [&](std::string_view step) {
                                   if (armed && step == at) throw std::runtime_error("stopped at " + at);
                               }});
    CycleDevice b("device-b");
    const std::string s(scenario);
    const auto song = a.song("a-song", "Shared");
    a.textScore("a-score", song, "{title: Shared}");
    const auto sb = b.song("b-song", "Shared");
    b.textScore("b-score", sb, "{title: Shared}");
    b.song("b-other", "Other");
    b.run();
    // For a first link the device must not have synced yet, so this run is left out there.
    if (s != "join") a.run();
    a.now += 60'000;
    // Leaves an unstamped edit, its marks and a demand for a full pass. A failed pass must give
    // all of this back: if the marks were lost in the rollback, the edit could be missed by the
    // next fast path.
    a.exec("UPDATE songs SET title = 'Edited', updated_at = '2025-06-15T15:07:00.000Z' WHERE uuid = 'a-song'");
    a.exec("UPDATE sync_local_state SET needs_full = 1");
    const std::string before = a.dump();
    ASSERT_GT(a.marks(), 0);

    armed = true;
    if (s == "full") {
        EXPECT_THROW(a.run(), std::runtime_error);
    } else if (s == "join") {
        EXPECT_THROW(a.merge(stateOf(b), {.join = true}), std::runtime_error);
    } else {
        EXPECT_THROW(a.merge(stateOf(b), {.twinNodes = {"device-b"}}), std::runtime_error);
    }
    EXPECT_EQ(a.dump(), before);

    // The same device and cycle object go on after the error. The pass that was stopped must now
    // succeed, which shows that nothing the failure left in memory gets in the way. The changed
    // dump proves that this time it really wrote.
    armed = false;
    if (s == "full") {
        a.run();
    } else {
        a.merge(stateOf(b), {.join = s == "join", .twinNodes = s == "twin" ? std::set<std::string>{"device-b"}
                                                                             : std::set<std::string>{}});
    }
    EXPECT_EQ(a.marks(), 0);
    EXPECT_NE(a.dump(), before);
}

// The steps are listed by scenario because some occur only in one kind of pass, such as the rename
// in a join and the fold in a twin merge. Scenario and step together form the test's name, for
// example full_local_state, so a step name may hold only letters, digits and underscores, as
// GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(
    Steps, LocalSyncCycleRollbackTest,
    ::testing::Values(CycleStepCase{"full", "load"}, CycleStepCase{"full", "read"}, CycleStepCase{"full", "stamp"},
                      CycleStepCase{"full", "missing"}, CycleStepCase{"full", "songs"},
                      CycleStepCase{"full", "local_state"}, CycleStepCase{"full", "shadow"},
                      CycleStepCase{"full", "marks"}, CycleStepCase{"full", "full_done"},
                      CycleStepCase{"join", "rename"}, CycleStepCase{"join", "merge"},
                      CycleStepCase{"join", "versions"}, CycleStepCase{"join", "shadow"},
                      CycleStepCase{"twin", "merge"}, CycleStepCase{"twin", "fold"}, CycleStepCase{"twin", "marks"},
                      CycleStepCase{"twin", "full_done"}),
    [](const auto& info) { return std::string(info.param.scenario) + "_" + info.param.step; });

// The writes one device's connection runs inside a savepoint while `body`
// runs.
std::vector<std::string> cycleWritesInSavepoints(CycleDevice& device, const std::function<void()>& body) {
    // Static because the trace callback is a plain C function pointer and cannot capture anything.
    // They are shared by all calls, so they are reset here and the result is returned as a copy;
    // two traced bodies must not overlap.
    static std::vector<std::string> seen;
    static int depth = 0;
    seen.clear();
    depth = 0;
    // Installs or removes the hook on the device's own connection. The get() waits for that to be
    // done, so the body does not start before the trace is on.
    const auto trace = [&](bool on) {
        device.db
            ->run([on](DatabaseSession& s) {
                if (!on) {
                    sqlite3_trace_v2(s.raw(), 0, nullptr, nullptr);
                    return;
                }
                // SQLite calls this as a statement begins to run, with its SQL text. For the
                // statements inside a trigger it passes a comment starting with "--" instead, so
                // trigger work does not match the prefixes below and is not collected. Example:
                // SAVEPOINT raises the depth to 1, an INSERT then is recorded, RELEASE brings it
                // back to 0 and a following INSERT is ignored.
                sqlite3_trace_v2(
                    s.raw(), SQLITE_TRACE_STMT,
                    [](unsigned, void*, void*, void* x) -> int {
                        const std::string sql = static_cast<const char*>(x);
                        if (sql.starts_with("SAVEPOINT")) {
                            ++depth;
                        } else if (sql.starts_with("RELEASE") || sql.starts_with("ROLLBACK TO")) {
                            --depth;
                        } else if (depth > 0 && (sql.starts_with("INSERT") || sql.starts_with("UPDATE") ||
                                                 sql.starts_with("DELETE"))) {
                            seen.push_back(sql);
                        }
                        return 0;
                    },
                    nullptr);
            })
            .get();
    };
    trace(true);
    // The trace is taken off also when the body throws, or later statements on this connection
    // would go on being recorded.
    try {
        body();
    } catch (...) {
        trace(false);
        throw;
    }
    trace(false);
    return seen;
}

// The same, only the writes to library tables (the sync bookkeeping's own
// tables left out).
std::vector<std::string> cycleLibraryWritesInSavepoints(CycleDevice& device, const std::function<void()>& body) {
    std::vector<std::string> library;
    for (std::string& sql : cycleWritesInSavepoints(device, body)) {
        // Looks at the whole statement text, not only at the table written, so a statement that
        // mentions a sync_ table anywhere is left out.
        if (sql.find("sync_") == std::string::npos) library.push_back(std::move(sql));
    }
    return library;
}

// The pass's library write is part of the pass's own transaction: a
// savepoint around it made SQLite keep a copy of every page it changed.
TEST(LocalSyncCycleTransactionTest, APassWritesTheLibraryOutsideAnySavepoint) {
    struct Case {
        const char* name;
        std::function<void(CycleDevice& a, CycleDevice& b)> pass;
    };
    const std::vector<Case> cases = {
        {"full pass", [](CycleDevice& a, CycleDevice&) { a.run(); }},
        {"merge", [](CycleDevice& a, CycleDevice& b) { a.merge(stateOf(b)); }},
        {"twin merge", [](CycleDevice& a, CycleDevice& b) { a.merge(stateOf(b), {.twinNodes = {"device-b"}}); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CycleDevice a("device-a");
        CycleDevice b("device-b");
        const auto sb = b.song("b-song", "Theirs");
        b.textScore("b-score", sb, "[G]Theirs");
        b.run();
        a.song("a-song", "Mine");
        a.exec("UPDATE sync_local_state SET needs_full = 1");
        const std::string before = a.dump();
        // An empty list alone would also come from a pass that wrote nothing. The changed dump
        // right after it rules that out.
        EXPECT_EQ(cycleLibraryWritesInSavepoints(a, [&] { c.pass(a, b); }), std::vector<std::string>{});
        EXPECT_NE(a.dump(), before);
        EXPECT_EQ(a.number("SELECT COUNT(*) FROM sync_trigger_mute"), 0);
        EXPECT_EQ(a.marks(), 0);
    }
}

// The shadow's writes are part of the pass's transaction too, whether it
// saves the changed rows or replaces the whole shadow: under a savepoint
// SQLite kept a copy of every shadow page they changed.
TEST(LocalSyncCycleTransactionTest, APassWritesTheShadowOutsideAnySavepoint) {
    struct Case {
        const char* name;
        // Selects the path: without it, one marked song is far below the fast path's limit, and
        // only the changed rows are saved; with it, the pass is a full one.
        bool needsFull;
        std::function<void(CycleDevice& a, CycleDevice& b)> pass;
    };
    const std::vector<Case> cases = {
        {"fast path", false, [](CycleDevice& a, CycleDevice&) { a.run(); }},
        {"full pass", true, [](CycleDevice& a, CycleDevice&) { a.run(); }},
        {"merge", true, [](CycleDevice& a, CycleDevice& b) { a.merge(stateOf(b)); }},
        {"first link", true, [](CycleDevice& a, CycleDevice& b) { a.merge(stateOf(b), {.join = true}); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CycleDevice a("device-a");
        CycleDevice b("device-b");
        const auto sb = b.song("b-song", "Theirs");
        b.textScore("b-score", sb, "[G]Theirs");
        b.run();
        a.song("a-old", "Old");
        // Gives the device a stored shadow and a recent full pass before the traced one. Without
        // it the fast path case would be a first run and take the full pass.
        a.run();
        a.song("a-song", "Mine");
        if (c.needsFull) a.exec("UPDATE sync_local_state SET needs_full = 1");
        // The sequence must grow across the pass. That shows the shadow was written at all, so
        // that finding none of its writes inside a savepoint means something.
        const std::int64_t seqBefore = a.number("SELECT shadow_seq FROM sync_local_state WHERE id = 1");
        const auto writes = cycleWritesInSavepoints(a, [&] { c.pass(a, b); });
        std::vector<std::string> shadowWrites;
        for (const auto& sql : writes) {
            if (sql.find("sync_shadow") != std::string::npos) shadowWrites.push_back(sql);
        }
        EXPECT_EQ(shadowWrites, std::vector<std::string>{});
        EXPECT_GT(a.number("SELECT shadow_seq FROM sync_local_state WHERE id = 1"), seqBefore) << "the shadow was written";
        EXPECT_EQ(a.number("SELECT COUNT(*) FROM sync_shadow_rows WHERE kind = 'song' AND uuid = 'a-song'"), 1);
        EXPECT_EQ(a.marks(), 0);
    }
}

// A full pass takes the shadow the last one left in memory only while the
// stored one is unchanged: whatever wrote it since, the pass works from what
// is stored, exactly as a cycle opened afresh on the same file does.
TEST(LocalSyncCycleShadowReuseTest, APassWorksFromTheStoredShadowWhateverWroteItSince) {
    struct Case {
        const char* name;
        std::function<void(CycleDevice&, std::string& failAt)> meanwhile;
    };
    // What may happen between two full passes. The first case changes nothing and is the one where
    // the shadow in memory may be used. The others alter the stored rows behind the cycle's back,
    // through another store object or by direct SQL, or make a pass fail after it had worked out a
    // new shadow.
    const std::vector<Case> cases = {
        {"nothing", [](CycleDevice&, std::string&) {}},
        {"another store saved a row",
         [](CycleDevice& d, std::string&) {
             d.db->run([](DatabaseSession& s) {
                    const SyncShadowStore store;
                    const SyncRowMap rows = store.loadRows(s, {RowId("song", "song-1")});
                    const SyncRowPtr& row = *rows.find(RowId("song", "song-1"));
                    SyncRowMap changed;
                    changed.insertOrAssign(RowId("song", "song-1"),
                                           std::make_shared<const SyncRow>(row->withField(
                                               "title", Reg(JsonValue("Elsewhere"), Hlc(kCycleStartMillis + 500, 0, "device-z")))));
                    store.saveRows(s, changed);
                })
                 .get();
         }},
        {"a row dropped from the table", [](CycleDevice& d, std::string&) { d.exec("DELETE FROM sync_shadow_rows WHERE uuid = 'song-2'"); }},
        {"a row's text grown in place",
         [](CycleDevice& d, std::string&) {
             // Direct SQL, so it changes the row without going through the store, and the number
             // of rows stays the same as well. The count after it makes sure that the replace
             // found its text; without a match the case would test nothing.
             d.exec("UPDATE sync_shadow_rows SET row = replace(row, '\"First\"', '\"First!\"') WHERE uuid = 'song-1'");
             ASSERT_EQ(d.number("SELECT COUNT(*) FROM sync_shadow_rows WHERE row LIKE '%First!%'"), 1);
         }},
        {"the shadow wiped", [](CycleDevice& d, std::string&) {
             d.exec("DELETE FROM sync_shadow_rows");
             d.exec("DELETE FROM sync_shadow_refs");
         }},
        {"a pass that failed", [](CycleDevice& d, std::string& failAt) {
             // The pass reads 'Lost' and is stopped at the shadow step, so its transaction is
             // undone. The title is then put back. If the cycle had kept the shadow of the failed
             // pass, 'Lost' would live on in memory and the outcome would differ from that of the
             // fresh cycle.
             d.exec("UPDATE songs SET title = 'Lost' WHERE uuid = 'song-1'");
             d.exec("UPDATE sync_local_state SET needs_full = 1");
             failAt = "shadow";
             EXPECT_THROW(d.run(), std::runtime_error);
             failAt.clear();
             d.exec("UPDATE songs SET title = 'First' WHERE uuid = 'song-1'");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string failAt;
        CycleDevice a("device-a", {.checkpoint = [&failAt](std::string_view step) {
                                       if (!failAt.empty() && step == failAt) throw std::runtime_error("stopped");
                                   }});
        a.song("song-1", "First");
        a.song("song-2", "Second");
        a.run();
        // A second full pass with a real change, so that the cycle holds a shadow it saved itself
        // when the case's own step begins.
        a.now += 60'000;
        a.exec("UPDATE songs SET title = 'Third' WHERE uuid = 'song-2'");
        a.exec("UPDATE sync_local_state SET needs_full = 1");
        a.run();
        ASSERT_TRUE(a.cycle->savedShadow());
        c.meanwhile(a, failAt);
        a.now += 60'000;
        a.exec("UPDATE songs SET title = 'Fourth' WHERE uuid = 'song-2'");
        a.exec("UPDATE sync_local_state SET needs_full = 1");
        const std::filesystem::path copy = a.folder.path() / "copy";
        // Moves what is still in the write-ahead log into the database file and empties the log,
        // so that the plain file copy below holds the complete state.
        a.db->run([](DatabaseSession& s) { s.execute("PRAGMA wal_checkpoint(TRUNCATE)"); }).get();
        std::filesystem::create_directory(copy);
        for (const auto& entry : std::filesystem::directory_iterator(a.dataFolder)) {
            if (entry.path() != copy && entry.is_regular_file()) std::filesystem::copy(entry.path(), copy);
        }
        // Opened on the copy with the same device name and the same clock, because both go into
        // the stamps. With those equal, the two state texts can be compared byte for byte, and the
        // only difference left is that this cycle has no shadow in memory.
        CycleDevice fresh("device-a", copy, {});
        fresh.now = a.now;

        a.run();
        fresh.run();
        EXPECT_EQ(a.stateText(), fresh.stateText());
        EXPECT_EQ(a.text("SELECT shadow_seq FROM sync_local_state"), fresh.text("SELECT shadow_seq FROM sync_local_state"));
        EXPECT_EQ(a.integrity(), "ok");
    }
}

// Counts notifications, not rows: two inserts in one transaction give one event, and the merge's
// write gives the second. The two statements on play_devices in between must not add any.
TEST(LocalSyncCycleChangesTest, OneEventPerCommittedChangeOfASyncedTableTheEnginesOwnIncluded) {
    CycleDevice a("device-a");
    CycleDevice b("device-b");
    b.song("b-song", "Theirs");
    b.run();
    a.run();
    int events = 0;
    auto handle = libraryChanges(*a.db, [&] { ++events; });
    a.db->run([](DatabaseSession& s) {
          s.transaction([&] {
              s.execute("INSERT INTO tags (uuid, name, color_index) VALUES ('t1', 'One', 1)");
              s.execute("INSERT INTO tags (uuid, name, color_index) VALUES ('t2', 'Two', 1)");
          });
      }).get();
    // Waits for the first event before going on, so that it cannot run together with the one from
    // the merge.
    ASSERT_TRUE(pumpUntil(nullptr, [&] { return events >= 1; }));
    a.exec("UPDATE play_devices SET name = 'x'");
    a.exec("INSERT INTO play_devices (uuid, name, last_seen_at) VALUES ('d', 'D', '2025-01-01T00:00:00.000Z')");
    a.merge(stateOf(b));
    ASSERT_TRUE(pumpUntil(nullptr, [&] { return events >= 2; }));
    // Delivers whatever is still queued. The wait above ends as soon as the second event is in, so
    // without this a surplus third one could go unseen.
    pumpPending(nullptr);
    EXPECT_EQ(events, 2) << "one for the tags' transaction, one for the merge's write; play devices are not synced";
}

}  // namespace
}  // namespace bramet::test
