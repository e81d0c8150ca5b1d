// Stamping the library's changes into the synced state, with and without
// pending waits.

#include "features/sync/domain/stamp_local_changes.hpp"

#include <gtest/gtest.h>

#include "features/sync/domain/content_keys.hpp"
#include "features/sync/domain/plain_view.hpp"
#include "features/sync/domain/sync_errors.hpp"
#include "features/sync/domain/sync_merge.hpp"
#include "features/sync/domain/sync_view_test_support.hpp"

namespace bramet {
namespace {

// Far above the 100 to 5000 used for the synced stamps, so a new local stamp is later than those
// without any help from the counter.
constexpr std::int64_t kStampWall = 1'800'000'000'000;

// The counter is 0 and the node differs from the device's own "me", so a stamp that equals
// stampAt(n) was kept from the synced state and not made by the test.
Hlc stampAt(std::int64_t millis, std::string node = "peer") { return Hlc(millis, 0, node); }

// The clock reads wall through a captured this pointer at each tick, so a device must stay where
// it was constructed: a copy's clock would still read the first object. With no earlier stamp
// given, last() is Hlc(0, 0, "me"), which tests use to prove that no stamp was made.
struct StampDevice {
    std::int64_t wall = kStampWall;
    HlcClock clock{"me", std::nullopt, [this] { return wall; }};
};

const RowId kStampSong("song", "s1");
const RowId kStampScore("score", "v1");
// Three distinct keys keep the roles apart: kOld is what the library shows, kWanted is what the
// merged state asks for, and kEdited is a change made locally.
const std::string kOld(64, 'a');
const std::string kWanted(64, 'b');
const std::string kEdited(64, 'c');

// The cover is put in the row as an explicit null when not given, which lets tests check that a
// null does not become a register.
PlainRow songRow(JsonValue title, JsonValue cover = JsonValue()) {
    return PlainRow({{"title", std::move(title)}, {"cover", std::move(cover)}});
}
// Content travels beside the field map and not in it, so a row can carry its fields while its
// content is absent. The song is fixed to s1.
PlainRow stampScoreRow(std::optional<std::string> content, JsonValue contentType = "text", JsonValue label = JsonValue()) {
    return PlainRow({{"song", "s1"}, {"contentType", std::move(contentType)}, {"versionLabel", std::move(label)}},
                    std::move(content));
}

// A synced song with one version whose content head is r1 (kOld).
SyncState syncedLibrary() {
    // The state has no register for cover or versionLabel, so a later one can only come from
    // stamping. Both rows carry stamp 100, and r1 already descends from r0, so a new head has a
    // two-step history to take over.
    return SyncState({
        {kStampSong, std::make_shared<const SyncRow>(std::vector<SyncRow::Field>{{"title", Reg("T", stampAt(100))}})},
        {kStampScore, std::make_shared<const SyncRow>(
                     std::vector<SyncRow::Field>{{"song", Reg("s1", stampAt(100))}, {"contentType", Reg("text", stampAt(100))}},
                     std::vector<ContentHead>{ContentHead("r1", kOld, {"r0"}, stampAt(100))})},
    });
}

TEST(StampLocalChanges, TheViewOfTheStateStampsNothing) {
    StampDevice d;
    const SyncState state = syncedLibrary();
    // The state's own view is the one library content that holds no change by definition, so
    // stamping it must be a no-op.
    const SyncState out = stampLocalChanges(state, plainView(state, brametSyncSchema()), brametSyncSchema(), d.clock);
    // Identity is checked, not just equality: with nothing to stamp, the input state itself comes
    // back.
    EXPECT_TRUE(out.sameObject(state));
    // The clock has not ticked either, so repeated runs without changes do not push its time
    // forward.
    EXPECT_EQ(d.clock.last(), Hlc(0, 0, "me"));
}

TEST(StampLocalChanges, EditsBecomeRegistersHeadsAndDeletions) {
    StampDevice d;
    const SyncState state = syncedLibrary();
    // completeSnapshot brings these partial rows to the form plainView produces; without it the
    // round-trip comparison further down could fail on fields left out here.
    const LibrarySnapshot now = completeSnapshot(LibrarySnapshot({
        {kStampSong, songRow("New title")},
        {kStampScore, stampScoreRow(kEdited, "text", "Live")},
    }));
    const SyncState out = stampLocalChanges(state, now, brametSyncSchema(), d.clock);
    const SyncRow& song = **out.find(kStampSong);
    EXPECT_EQ(song.field("title")->value().asString(), "New title");
    EXPECT_EQ(song.field("cover"), nullptr);  // null before and after: not written
    const SyncRow& score = **out.find(kStampScore);
    // The edit replaces r1 instead of standing beside it, since the new head descends from it. Its
    // ancestors are those of r1 plus r1 itself: r0, r1.
    ASSERT_EQ(score.heads().size(), 1u);
    EXPECT_EQ(score.heads()[0].content(), kEdited);
    EXPECT_EQ(score.heads()[0].ancestors(), (std::vector<std::string>{"r0", "r1"}));
    EXPECT_EQ(score.field("versionLabel")->value().asString(), "Live");
    // The song reference did not change, so it keeps the peer's stamp. Restamping it would let an
    // untouched field win over another device's real edit.
    EXPECT_EQ(score.field("song")->hlc(), stampAt(100));
    // Reading the stamped state back must give exactly the library that was stamped.
    EXPECT_EQ(plainView(out, brametSyncSchema()), now);

    // The song leaves the library: stamped deleted after all its stamps.
    StampDevice e;
    // Only the version row is passed on; it is at index 1 because the song row sorts before it.
    // The song's absence is what gets read as a deletion.
    const SyncState gone = stampLocalChanges(out, LibrarySnapshot({{kStampScore, now.rows()[1].second}}), brametSyncSchema(), e.clock);
    // The deleted row stays in the state with its registers, so the deletion has a stamp that can
    // be compared with edits from other devices.
    const SyncRow& deleted = **gone.find(kStampSong);
    EXPECT_FALSE(isAlive(deleted));
    for (const auto& [name, reg] : deleted.fields()) {
        if (name != "deleted") {
            // The fresh device e has the same wall time that the first one stamped with, so its
            // plain first tick would not be later than those stamps. The check holds only if the
            // row's own stamps are taken into account before the deletion is stamped.
            EXPECT_GT(deleted.field("deleted")->hlc(), reg.hlc());
        }
    }
}

TEST(StampLocalChanges, ANullContentNeverRemovesContent) {
    StampDevice d;
    const SyncState state = syncedLibrary();
    // The version row is present but has no content, while the state holds r1. The missing content
    // is not a change, so the head survives and no stamp is made.
    const SyncState out =
        stampLocalChanges(state, LibrarySnapshot({{kStampSong, songRow("T")}, {kStampScore, stampScoreRow(std::nullopt)}}),
                          brametSyncSchema(), d.clock);
    EXPECT_TRUE(out.sameObject(state));
}

TEST(StampLocalChanges, ARowBackInTheLibraryIsUndeletedAfterItsDeletion) {
    StampDevice d;
    SyncState state = syncedLibrary();
    const SyncRow& dead = **state.find(kStampSong);
    // The deletion at 5000 is later than the title at 100, so the song counts as dead; the next
    // assertion confirms this starting point.
    state = SyncState({{kStampSong, std::make_shared<const SyncRow>(dead.withField("deleted", Reg(true, stampAt(5000))))},
                       state.rows()[1]});
    ASSERT_FALSE(isAlive(**state.find(kStampSong)));
    const SyncState out = stampLocalChanges(
        state, LibrarySnapshot({{kStampSong, songRow("T", "cover-key")}, {kStampScore, stampScoreRow(kOld)}}), brametSyncSchema(),
        d.clock);
    const SyncRow& back = **out.find(kStampSong);
    EXPECT_TRUE(isAlive(back));
    EXPECT_EQ(back.field("deleted")->value(), JsonValue(false));
    // The undeletion must be later than the deletion it overturns, or a merge would let the
    // deletion win again.
    EXPECT_GT(back.field("deleted")->hlc(), stampAt(5000));
    // Only what differs from the state's registers is stamped.
    EXPECT_EQ(back.field("title")->hlc(), stampAt(100));
    EXPECT_EQ(back.field("cover")->value().asString(), "cover-key");
    // The pointers are compared: a row without changes is shared with the old state, not rebuilt.
    EXPECT_TRUE(out.find(kStampScore)->get() == state.find(kStampScore)->get());
}

TEST(StampLocalChanges, ANewRowWithNothingSetStillExists) {
    StampDevice d;
    const RowId collection("collection", "c1");
    // The collection has no value set, and null fields are not written. Without some register the
    // row would leave no trace in the state, so a single deleted = false is stamped to make it
    // exist.
    const LibrarySnapshot now = completeSnapshot(LibrarySnapshot({{collection, PlainRow()}}));
    const SyncState out = stampLocalChanges(SyncState::empty(), now, brametSyncSchema(), d.clock);
    const SyncRow& row = **out.find(collection);
    ASSERT_EQ(row.fields().size(), 1u);
    EXPECT_EQ(row.fields()[0].first, "deleted");
    EXPECT_EQ(row.fields()[0].second.value(), JsonValue(false));
    EXPECT_EQ(plainView(out, brametSyncSchema()), now);
}

TEST(StampLocalChanges, RefusesAKindOutsideTheSchemaBeforeStamping) {
    StampDevice d;
    // The song's title really differs and would take a stamp if it were visited. The clock still
    // being at zero afterwards shows that the kinds are checked before the first stamp, so a
    // refusal leaves no half-done work.
    const LibrarySnapshot now({{kStampSong, songRow("changed")}, {RowId("planet", "p1"), PlainRow({{"name", JsonValue("X")}})}});
    try {
        stampLocalChanges(syncedLibrary(), now, brametSyncSchema(), d.clock);
        ADD_FAILURE() << "stamped";
    } catch (const SyncArgumentError& e) {
        EXPECT_EQ(e.name(), "now");
        EXPECT_EQ(e.message(), "il tipo 'planet' non è nello schema");
        EXPECT_EQ(e.invalidValue(), "RowId(planet, p1)");
    }
    EXPECT_EQ(d.clock.last(), Hlc(0, 0, "me"));
}

TEST(StampLocalChanges, StampsInRowIdOrderAndFieldsByName) {
    // With a wall clock that stands still, each stamp is one counter later
    // than the one before, so the counters show the order of the visits.
    StampDevice d;
    // The rows and their fields are deliberately given out of order. The visit goes s9, t1, t2,
    // and within a row by field name, so s9 takes counters 0 and 1, t1 takes 2 and 3, and t2
    // starts at 4.
    const LibrarySnapshot now({
        {RowId("tag", "t2"), PlainRow({{"name", "B"}, {"colorIndex", 2}})},
        {RowId("song", "s9"), PlainRow({{"title", "X"}, {"artist", "Y"}})},
        {RowId("tag", "t1"), PlainRow({{"name", "A"}, {"colorIndex", 1}})},
    });
    const SyncState out = stampLocalChanges(SyncState::empty(), now, brametSyncSchema(), d.clock);
    auto counter = [&](const RowId& id, const char* field) { return (*out.find(id))->field(field)->hlc().counter(); };
    // The counters run on without a gap from s9 to t1, which also shows that a new row with set
    // fields gets no separate deleted register.
    EXPECT_EQ(counter(RowId("song", "s9"), "artist"), 0);
    EXPECT_EQ(counter(RowId("song", "s9"), "title"), 1);
    EXPECT_EQ(counter(RowId("tag", "t1"), "colorIndex"), 2);
    EXPECT_EQ(counter(RowId("tag", "t1"), "name"), 3);
    EXPECT_EQ(counter(RowId("tag", "t2"), "colorIndex"), 4);
    StampDevice again;
    // The fixed order makes the result repeatable: a second device with the same node and wall
    // time produces an equal state.
    EXPECT_EQ(stampLocalChanges(SyncState::empty(), now, brametSyncSchema(), again.clock), out);
}

TEST(StampLocalChanges, HeldValuesAreNotTakenForChanges) {
    // The merged state wants new blobs (a cover and a content); the library
    // keeps the old ones meanwhile.
    SyncState state = SyncState({
        {kStampSong, std::make_shared<const SyncRow>(std::vector<SyncRow::Field>{{"title", Reg("T", stampAt(100))},
                                                                            {"cover", Reg(kWanted, stampAt(200))}})},
        {kStampScore, std::make_shared<const SyncRow>(
                     std::vector<SyncRow::Field>{{"song", Reg("s1", stampAt(100))}, {"contentType", Reg("pdf", stampAt(200))}},
                     std::vector<ContentHead>{ContentHead("r2", kWanted, {"r1"}, stampAt(200))})},
    });
    // Each wait records the value the library still shows for a slot whose wanted value has not
    // arrived. The content wait also holds the old type, because the state already says pdf while
    // the library still says text; without heldType that difference would pass for a user edit.
    const std::vector<PendingWait> waits = {
        PendingWait("song", "s1", "cover", kWanted, "t", {.held = kOld}),
        PendingWait("score", "v1", "content", kWanted, "t", {.held = kOld, .heldType = "text", .heldRev = "r1"}),
    };
    struct Case {
        const char* what;
        PlainRow song;
        PlainRow score;
        bool songStamped;
    };
    // A cover equal to the held kOld is no change. The cover "mine" is neither held nor wanted, so
    // it is a real edit and is stamped over the awaited one, without disturbing the version that
    // is still waiting.
    const Case cases[] = {
        {"both slots held", songRow("T", kOld), stampScoreRow(kOld, "text"), false},
        {"cover changed by the user meanwhile", songRow("T", "mine"), stampScoreRow(kOld, "text"), true},
    };
    for (const Case& c : cases) {
        StampDevice d;
        const SyncState out = stampLocalChanges(state, LibrarySnapshot({{kStampSong, c.song}, {kStampScore, c.score}}),
                                                brametSyncSchema(), d.clock, waits);
        EXPECT_EQ(out.sameObject(state), !c.songStamped) << c.what;
        EXPECT_EQ((*out.find(kStampSong))->field("cover")->value().asString(), c.songStamped ? "mine" : kWanted) << c.what;
        // The version row is the same object in both cases, so neither its held type nor its held
        // content was stamped.
        EXPECT_TRUE(out.find(kStampScore)->get() == state.find(kStampScore)->get()) << c.what;
    }
}

TEST(StampLocalChanges, AContentEditWhileWaitingDescendsFromTheHeldRevision) {
    // The awaited head r2 is stamped 60 seconds ahead of this device's wall clock, so a local edit
    // needs more than the wall time to come after it.
    const SyncState state = SyncState({
        {kStampSong, std::make_shared<const SyncRow>(std::vector<SyncRow::Field>{{"title", Reg("T", stampAt(100))}})},
        {kStampScore, std::make_shared<const SyncRow>(
                     std::vector<SyncRow::Field>{{"song", Reg("s1", stampAt(100))}, {"contentType", Reg("text", stampAt(100))}},
                     std::vector<ContentHead>{ContentHead("r2", kWanted, {"r0", "r1"}, stampAt(kStampWall + 60'000))})},
    });
    // The wait remembers the revision the library really shows, r1, with its ancestor r0. An edit
    // has to descend from these and not from r2, which the user has never seen.
    const PendingWait wait("score", "v1", "content", kWanted, "t",
                           {.held = kOld, .heldType = "text", .heldRev = "r1", .heldAncestors = {"r0"}});
    StampDevice d;
    const SyncState out = stampLocalChanges(
        state, LibrarySnapshot({{kStampSong, songRow("T")}, {kStampScore, stampScoreRow(kEdited)}}), brametSyncSchema(), d.clock, {wait});
    const SyncRow& score = **out.find(kStampScore);
    // Two heads remain: the edit does not have r2 among its ancestors, so it cannot replace it.
    // Descending from r2 would silently drop the awaited content.
    ASSERT_EQ(score.heads().size(), 2u);
    const ContentHead& awaited = score.heads()[0];
    const ContentHead& mine = score.heads()[1];
    EXPECT_EQ(awaited.rev(), "r2");
    EXPECT_EQ(mine.content(), kEdited);
    EXPECT_EQ(mine.ancestors(), (std::vector<std::string>{"r0", "r1"}));
    // Stamped after the awaited head, which lies ahead of this clock.
    EXPECT_EQ(mine.hlc(), Hlc(kStampWall + 60'000, 1, "me"));
    // The revision is computed from the content, the stamp and the row's uuid, so it can be worked
    // out again from the same three values.
    EXPECT_EQ(mine.rev(), newRev(kEdited, mine.hlc(), "v1"));

    // The library still showing the held content changes nothing.
    StampDevice e;
    EXPECT_TRUE(stampLocalChanges(state, LibrarySnapshot({{kStampSong, songRow("T")}, {kStampScore, stampScoreRow(kOld)}}),
                                  brametSyncSchema(), e.clock, {wait})
                    .sameObject(state));
}

TEST(StampLocalChanges, AContentWaitWhoseRowTheStateLacksMakesTheRowWithTheNewHead) {
    // No held ancestors are given here, so the new head's ancestry is the held revision alone.
    const PendingWait wait("score", "v1", "content", kWanted, "t", {.held = kOld, .heldRev = "r1"});
    StampDevice d;
    // Only the song is carried over; the wait refers to a version the state does not have. The
    // edit must then create the whole row, with its song reference as well as its head.
    const SyncState state = SyncState({{kStampSong, (*syncedLibrary().find(kStampSong))}});
    const SyncState out = stampLocalChanges(state, LibrarySnapshot({{kStampSong, songRow("T")}, {kStampScore, stampScoreRow(kEdited)}}),
                                            brametSyncSchema(), d.clock, {wait});
    const SyncRow& score = **out.find(kStampScore);
    ASSERT_EQ(score.heads().size(), 1u);
    EXPECT_EQ(score.heads()[0].content(), kEdited);
    EXPECT_EQ(score.heads()[0].ancestors(), std::vector<std::string>{"r1"});
    EXPECT_EQ(score.field("song")->value().asString(), "s1");
}

TEST(StampLocalChanges, ANewVersionAwaitingItsContentIsNoDeletion) {
    SyncState state = syncedLibrary();
    const RowId fresh("score", "v2");
    state = SyncState({state.rows()[0], state.rows()[1],
                       {fresh, std::make_shared<const SyncRow>(
                                   std::vector<SyncRow::Field>{{"song", Reg("s1", stampAt(300))},
                                                               {"contentType", Reg("pdf", stampAt(300))}},
                                   std::vector<ContentHead>{ContentHead("r9", kWanted, {}, stampAt(300))})}});
    // The library does not list v2 yet, because its content has still to arrive.
    const LibrarySnapshot now({{kStampSong, songRow("T")}, {kStampScore, stampScoreRow(kOld)}});
    StampDevice d;
    const SyncState out = stampLocalChanges(state, now, brametSyncSchema(), d.clock,
                                            {PendingWait("score", "v2", "content", kWanted, "t", {.isNew = true})});
    EXPECT_TRUE(out.sameObject(state));
    // Without the wait the library's lack of the version is a deletion.
    StampDevice e;
    EXPECT_FALSE(isAlive(**stampLocalChanges(state, now, brametSyncSchema(), e.clock).find(fresh)));
}

TEST(StampLocalChanges, ASongBackInTheLibraryBringsBackTheVersionsTheStateKept) {
    // The song was deleted on one device while another still edited its
    // version: the version stayed alive but hidden. When the library brings
    // the song back, the view shows that version again, though the library
    // did not name it (the engine then writes it into the library).
    SyncState state = syncedLibrary();
    const SyncRow& song = **state.find(kStampSong);
    state = SyncState({{kStampSong, std::make_shared<const SyncRow>(song.withField("deleted", Reg(true, stampAt(300))))},
                       state.rows()[1]});
    // The version has no deletion of its own; it is hidden because its song is dead.
    ASSERT_FALSE(plainView(state, brametSyncSchema()).contains(kStampScore));
    StampDevice d;
    const LibrarySnapshot now = completeSnapshot(LibrarySnapshot({{kStampSong, songRow("T")}}));
    // The version is missing from the library, but the state's view did not show it before either,
    // so its absence is not a deletion. Once the song is undeleted the view holds both rows.
    const LibrarySnapshot after = plainView(stampLocalChanges(state, now, brametSyncSchema(), d.clock), brametSyncSchema());
    EXPECT_TRUE(after.contains(kStampScore));
    EXPECT_EQ(after.size(), 2u);
}

}  // namespace
}  // namespace bramet
