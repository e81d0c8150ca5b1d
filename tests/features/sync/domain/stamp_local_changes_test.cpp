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

constexpr std::int64_t kWall = 1'800'000'000'000;

Hlc at(std::int64_t millis, std::string node = "peer") { return Hlc(millis, 0, node); }

struct Device {
    std::int64_t wall = kWall;
    HlcClock clock{"me", std::nullopt, [this] { return wall; }};
};

const RowId kSong("song", "s1");
const RowId kScore("score", "v1");
const std::string kOld(64, 'a');
const std::string kWanted(64, 'b');
const std::string kEdited(64, 'c');

PlainRow songRow(JsonValue title, JsonValue cover = JsonValue()) {
    return PlainRow({{"title", std::move(title)}, {"cover", std::move(cover)}});
}
PlainRow scoreRow(std::optional<std::string> content, JsonValue contentType = "text", JsonValue label = JsonValue()) {
    return PlainRow({{"song", "s1"}, {"contentType", std::move(contentType)}, {"versionLabel", std::move(label)}},
                    std::move(content));
}

// A synced song with one version whose content head is r1 (kOld).
SyncState syncedLibrary() {
    return SyncState({
        {kSong, std::make_shared<const SyncRow>(std::vector<SyncRow::Field>{{"title", Reg("T", at(100))}})},
        {kScore, std::make_shared<const SyncRow>(
                     std::vector<SyncRow::Field>{{"song", Reg("s1", at(100))}, {"contentType", Reg("text", at(100))}},
                     std::vector<ContentHead>{ContentHead("r1", kOld, {"r0"}, at(100))})},
    });
}

TEST(StampLocalChanges, TheViewOfTheStateStampsNothing) {
    Device d;
    const SyncState state = syncedLibrary();
    const SyncState out = stampLocalChanges(state, plainView(state, brametSyncSchema()), brametSyncSchema(), d.clock);
    EXPECT_TRUE(out.sameObject(state));
    EXPECT_EQ(d.clock.last(), Hlc(0, 0, "me"));
}

TEST(StampLocalChanges, EditsBecomeRegistersHeadsAndDeletions) {
    Device d;
    const SyncState state = syncedLibrary();
    const LibrarySnapshot now = completeSnapshot(LibrarySnapshot({
        {kSong, songRow("New title")},
        {kScore, scoreRow(kEdited, "text", "Live")},
    }));
    const SyncState out = stampLocalChanges(state, now, brametSyncSchema(), d.clock);
    const SyncRow& song = **out.find(kSong);
    EXPECT_EQ(song.field("title")->value().asString(), "New title");
    EXPECT_EQ(song.field("cover"), nullptr);  // null before and after: not written
    const SyncRow& score = **out.find(kScore);
    ASSERT_EQ(score.heads().size(), 1u);
    EXPECT_EQ(score.heads()[0].content(), kEdited);
    EXPECT_EQ(score.heads()[0].ancestors(), (std::vector<std::string>{"r0", "r1"}));
    EXPECT_EQ(score.field("versionLabel")->value().asString(), "Live");
    EXPECT_EQ(score.field("song")->hlc(), at(100));
    EXPECT_EQ(plainView(out, brametSyncSchema()), now);

    // The song leaves the library: stamped deleted after all its stamps.
    Device e;
    const SyncState gone = stampLocalChanges(out, LibrarySnapshot({{kScore, now.rows()[1].second}}), brametSyncSchema(), e.clock);
    const SyncRow& deleted = **gone.find(kSong);
    EXPECT_FALSE(isAlive(deleted));
    for (const auto& [name, reg] : deleted.fields()) {
        if (name != "deleted") {
            EXPECT_GT(deleted.field("deleted")->hlc(), reg.hlc());
        }
    }
}

TEST(StampLocalChanges, ANullContentNeverRemovesContent) {
    Device d;
    const SyncState state = syncedLibrary();
    const SyncState out =
        stampLocalChanges(state, LibrarySnapshot({{kSong, songRow("T")}, {kScore, scoreRow(std::nullopt)}}),
                          brametSyncSchema(), d.clock);
    EXPECT_TRUE(out.sameObject(state));
}

TEST(StampLocalChanges, ARowBackInTheLibraryIsUndeletedAfterItsDeletion) {
    Device d;
    SyncState state = syncedLibrary();
    const SyncRow& dead = **state.find(kSong);
    state = SyncState({{kSong, std::make_shared<const SyncRow>(dead.withField("deleted", Reg(true, at(5000))))},
                       state.rows()[1]});
    ASSERT_FALSE(isAlive(**state.find(kSong)));
    const SyncState out = stampLocalChanges(
        state, LibrarySnapshot({{kSong, songRow("T", "cover-key")}, {kScore, scoreRow(kOld)}}), brametSyncSchema(),
        d.clock);
    const SyncRow& back = **out.find(kSong);
    EXPECT_TRUE(isAlive(back));
    EXPECT_EQ(back.field("deleted")->value(), JsonValue(false));
    EXPECT_GT(back.field("deleted")->hlc(), at(5000));
    // Only what differs from the state's registers is stamped.
    EXPECT_EQ(back.field("title")->hlc(), at(100));
    EXPECT_EQ(back.field("cover")->value().asString(), "cover-key");
    EXPECT_TRUE(out.find(kScore)->get() == state.find(kScore)->get());
}

TEST(StampLocalChanges, ANewRowWithNothingSetStillExists) {
    Device d;
    const RowId collection("collection", "c1");
    const LibrarySnapshot now = completeSnapshot(LibrarySnapshot({{collection, PlainRow()}}));
    const SyncState out = stampLocalChanges(SyncState::empty(), now, brametSyncSchema(), d.clock);
    const SyncRow& row = **out.find(collection);
    ASSERT_EQ(row.fields().size(), 1u);
    EXPECT_EQ(row.fields()[0].first, "deleted");
    EXPECT_EQ(row.fields()[0].second.value(), JsonValue(false));
    EXPECT_EQ(plainView(out, brametSyncSchema()), now);
}

TEST(StampLocalChanges, RefusesAKindOutsideTheSchemaBeforeStamping) {
    Device d;
    const LibrarySnapshot now({{kSong, songRow("changed")}, {RowId("planet", "p1"), PlainRow({{"name", JsonValue("X")}})}});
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
    Device d;
    const LibrarySnapshot now({
        {RowId("tag", "t2"), PlainRow({{"name", "B"}, {"colorIndex", 2}})},
        {RowId("song", "s9"), PlainRow({{"title", "X"}, {"artist", "Y"}})},
        {RowId("tag", "t1"), PlainRow({{"name", "A"}, {"colorIndex", 1}})},
    });
    const SyncState out = stampLocalChanges(SyncState::empty(), now, brametSyncSchema(), d.clock);
    auto counter = [&](const RowId& id, const char* field) { return (*out.find(id))->field(field)->hlc().counter(); };
    EXPECT_EQ(counter(RowId("song", "s9"), "artist"), 0);
    EXPECT_EQ(counter(RowId("song", "s9"), "title"), 1);
    EXPECT_EQ(counter(RowId("tag", "t1"), "colorIndex"), 2);
    EXPECT_EQ(counter(RowId("tag", "t1"), "name"), 3);
    EXPECT_EQ(counter(RowId("tag", "t2"), "colorIndex"), 4);
    Device again;
    EXPECT_EQ(stampLocalChanges(SyncState::empty(), now, brametSyncSchema(), again.clock), out);
}

TEST(StampLocalChanges, HeldValuesAreNotTakenForChanges) {
    // The merged state wants new blobs (a cover and a content); the library
    // keeps the old ones meanwhile.
    SyncState state = SyncState({
        {kSong, std::make_shared<const SyncRow>(std::vector<SyncRow::Field>{{"title", Reg("T", at(100))},
                                                                            {"cover", Reg(kWanted, at(200))}})},
        {kScore, std::make_shared<const SyncRow>(
                     std::vector<SyncRow::Field>{{"song", Reg("s1", at(100))}, {"contentType", Reg("pdf", at(200))}},
                     std::vector<ContentHead>{ContentHead("r2", kWanted, {"r1"}, at(200))})},
    });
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
    const Case cases[] = {
        {"both slots held", songRow("T", kOld), scoreRow(kOld, "text"), false},
        {"cover changed by the user meanwhile", songRow("T", "mine"), scoreRow(kOld, "text"), true},
    };
    for (const Case& c : cases) {
        Device d;
        const SyncState out = stampLocalChanges(state, LibrarySnapshot({{kSong, c.song}, {kScore, c.score}}),
                                                brametSyncSchema(), d.clock, waits);
        EXPECT_EQ(out.sameObject(state), !c.songStamped) << c.what;
        EXPECT_EQ((*out.find(kSong))->field("cover")->value().asString(), c.songStamped ? "mine" : kWanted) << c.what;
        EXPECT_TRUE(out.find(kScore)->get() == state.find(kScore)->get()) << c.what;
    }
}

TEST(StampLocalChanges, AContentEditWhileWaitingDescendsFromTheHeldRevision) {
    const SyncState state = SyncState({
        {kSong, std::make_shared<const SyncRow>(std::vector<SyncRow::Field>{{"title", Reg("T", at(100))}})},
        {kScore, std::make_shared<const SyncRow>(
                     std::vector<SyncRow::Field>{{"song", Reg("s1", at(100))}, {"contentType", Reg("text", at(100))}},
                     std::vector<ContentHead>{ContentHead("r2", kWanted, {"r0", "r1"}, at(kWall + 60'000))})},
    });
    const PendingWait wait("score", "v1", "content", kWanted, "t",
                           {.held = kOld, .heldType = "text", .heldRev = "r1", .heldAncestors = {"r0"}});
    Device d;
    const SyncState out = stampLocalChanges(
        state, LibrarySnapshot({{kSong, songRow("T")}, {kScore, scoreRow(kEdited)}}), brametSyncSchema(), d.clock, {wait});
    const SyncRow& score = **out.find(kScore);
    ASSERT_EQ(score.heads().size(), 2u);
    const ContentHead& awaited = score.heads()[0];
    const ContentHead& mine = score.heads()[1];
    EXPECT_EQ(awaited.rev(), "r2");
    EXPECT_EQ(mine.content(), kEdited);
    EXPECT_EQ(mine.ancestors(), (std::vector<std::string>{"r0", "r1"}));
    // Stamped after the awaited head, which lies ahead of this clock.
    EXPECT_EQ(mine.hlc(), Hlc(kWall + 60'000, 1, "me"));
    EXPECT_EQ(mine.rev(), newRev(kEdited, mine.hlc(), "v1"));

    // The library still showing the held content changes nothing.
    Device e;
    EXPECT_TRUE(stampLocalChanges(state, LibrarySnapshot({{kSong, songRow("T")}, {kScore, scoreRow(kOld)}}),
                                  brametSyncSchema(), e.clock, {wait})
                    .sameObject(state));
}

TEST(StampLocalChanges, AContentWaitWhoseRowTheStateLacksMakesTheRowWithTheNewHead) {
    const PendingWait wait("score", "v1", "content", kWanted, "t", {.held = kOld, .heldRev = "r1"});
    Device d;
    const SyncState state = SyncState({{kSong, (*syncedLibrary().find(kSong))}});
    const SyncState out = stampLocalChanges(state, LibrarySnapshot({{kSong, songRow("T")}, {kScore, scoreRow(kEdited)}}),
                                            brametSyncSchema(), d.clock, {wait});
    const SyncRow& score = **out.find(kScore);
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
                                   std::vector<SyncRow::Field>{{"song", Reg("s1", at(300))},
                                                               {"contentType", Reg("pdf", at(300))}},
                                   std::vector<ContentHead>{ContentHead("r9", kWanted, {}, at(300))})}});
    const LibrarySnapshot now({{kSong, songRow("T")}, {kScore, scoreRow(kOld)}});
    Device d;
    const SyncState out = stampLocalChanges(state, now, brametSyncSchema(), d.clock,
                                            {PendingWait("score", "v2", "content", kWanted, "t", {.isNew = true})});
    EXPECT_TRUE(out.sameObject(state));
    // Without the wait the library's lack of the version is a deletion.
    Device e;
    EXPECT_FALSE(isAlive(**stampLocalChanges(state, now, brametSyncSchema(), e.clock).find(fresh)));
}

TEST(StampLocalChanges, ASongBackInTheLibraryBringsBackTheVersionsTheStateKept) {
    // The song was deleted on one device while another still edited its
    // version: the version stayed alive but hidden. When the library brings
    // the song back, the view shows that version again, though the library
    // did not name it (the engine then writes it into the library).
    SyncState state = syncedLibrary();
    const SyncRow& song = **state.find(kSong);
    state = SyncState({{kSong, std::make_shared<const SyncRow>(song.withField("deleted", Reg(true, at(300))))},
                       state.rows()[1]});
    ASSERT_FALSE(plainView(state, brametSyncSchema()).contains(kScore));
    Device d;
    const LibrarySnapshot now = completeSnapshot(LibrarySnapshot({{kSong, songRow("T")}}));
    const LibrarySnapshot after = plainView(stampLocalChanges(state, now, brametSyncSchema(), d.clock), brametSyncSchema());
    EXPECT_TRUE(after.contains(kScore));
    EXPECT_EQ(after.size(), 2u);
}

}  // namespace
}  // namespace bramet
