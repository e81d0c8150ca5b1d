// Conflict promotion: concurrent revisions of a version become versions of
// their own, and copies whose revision was taken up go away.

#include "features/sync/domain/conflict_promotion.hpp"

#include <gtest/gtest.h>

#include "features/sync/domain/plain_view.hpp"
#include "features/sync/domain/stamp_local_changes.hpp"
#include "features/sync/domain/sync_merge.hpp"
#include "features/sync/domain/sync_view_test_support.hpp"

namespace bramet {
namespace {

// Exercises promoteConflicts, which leaves a live score row with its newest head and moves heads
// of other content into rows whose uuid derives from the source's uuid and the head's node. States
// are built by withSong from rows of scoreWith, then promoted with a Device's clock and checked as
// rows or, through plainView, as the library shows them. Promotion works in passes up to a limit,
// so a copy left with two heads is promoted in its turn. A state that needs no change must come
// back as the same object, which sameObject tests.
constexpr std::int64_t kWall = 1'800'000'000'000;

// The clock's lambda reads wall through this, so a test can move time by assigning wall. A Device
// must stay where it was built: a copied or moved one would still read the first object's wall.
struct Device {
    std::int64_t wall = kWall;
    HlcClock clock;
    explicit Device(std::string node = "me") : clock(std::move(node), std::nullopt, [this] { return wall; }) {}
};

// The counter is fixed at 0, so these stamps are ordered by millis and, when those are equal, by
// node.
Hlc at(std::int64_t millis, std::string node) { return Hlc(millis, 0, node); }

const RowId kSong("song", "s1");
const RowId kScore("score", "v1");

// The node given here also names the copy if this head loses, and the stamp decides whether it
// does. The ancestors are the revisions this one descends from, which the source row absorbs along
// with the losing rev.
ContentHead head(std::string rev, std::string content, std::int64_t millis, std::string node,
                 std::vector<std::string> ancestors = {}) {
    return ContentHead(std::move(rev), std::move(content), std::move(ancestors), at(millis, std::move(node)));
}

SyncRowPtr scoreWith(std::vector<ContentHead> heads, std::vector<SyncRow::Field> extra = {}) {
    std::vector<SyncRow::Field> fields = {{"song", Reg("s1", at(10, "A"))},
                                          {"contentType", Reg("text", at(10, "A"))},
                                          {"versionLabel", Reg("Live", at(11, "A"))}};
    for (auto& f : extra) fields.push_back(std::move(f));
    return std::make_shared<const SyncRow>(std::move(fields), std::move(heads));
}

// The song row goes in front, so the state holds one row more than was passed. The size checks
// below count it: 2 stands for the song and the source version.
SyncState withSong(std::vector<SyncState::Entry> rows) {
    rows.insert(rows.begin(),
                {kSong, std::make_shared<const SyncRow>(std::vector<SyncRow::Field>{{"title", Reg("T", at(10, "A"))}})});
    return SyncState(std::move(rows));
}

// Only the uuid is derived and the kind is kept, so applying this to a copy's own id finds the
// copy of that copy.
RowId copyOf(const RowId& source, const std::string& node) { return RowId(source.kind(), conflictRowUuid(source.uuid(), node)); }

TEST(ConflictPromotion, CopyUuidsArePinned) {
    // uuid5(6f1c2a9e-…, "<uuid>:<node>"), computed independently.
    EXPECT_EQ(conflictRowUuid("v1", "devB"), "213390b4-bfee-5ac6-a17b-c5ac43d5fc6c");
    EXPECT_EQ(conflictRowUuid("v1", "devC"), "32d1aecc-fe6a-5404-a872-180d8284e31c");
}

TEST(ConflictPromotion, TheOlderRevisionBecomesACopy) {
    // Both heads descend from r0, and b also from rq. a wins by its stamp, 30 against 20, although
    // scoreWith receives b first.
    const ContentHead a = head("ra", "ka", 30, "A", {"r0"});
    const ContentHead b = head("rb", "kb", 20, "B", {"r0", "rq"});
    const SyncState state =
        withSong({{kScore, scoreWith({b, a}, {{"deleted", Reg(false, at(5, "A"))}})}});
    Device d;
    const SyncState out = promoteConflicts(state, d.clock);

    const SyncRow& source = **out.find(kScore);
    EXPECT_EQ(source.heads(), std::vector<ContentHead>{a});
    // The order is part of the check: the losing rev first, then its ancestors as b lists them.
    EXPECT_EQ(source.absorbed(), (std::vector<std::string>{"rb", "r0", "rq"}));
    const SyncRow& copy = **out.find(copyOf(kScore, "B"));
    EXPECT_EQ(copy.heads(), std::vector<ContentHead>{b});
    EXPECT_TRUE(copy.absorbed().empty());
    // The copy leaves out the source's deleted register, even with the value false, while
    // versionLabel comes over with its old stamp 11.
    EXPECT_EQ(copy.field("deleted"), nullptr);
    EXPECT_EQ(*copy.field("versionLabel"), Reg("Live", at(11, "A")));
    // Both registers take b's own stamp, 20 on B, rather than a fresh one. This lets devices with
    // different clocks build equal rows from the same state.
    EXPECT_EQ(*copy.field("conflictOf"), Reg("v1", b.hlc()));
    EXPECT_EQ(*copy.field("conflictNode"), Reg("B", b.hlc()));
    EXPECT_EQ(out.size(), 3u);
    // No clock tick: promotion makes no stamps of its own.
    EXPECT_EQ(d.clock.last(), Hlc(0, 0, "me"));

    // In the library the copy is another version of the same song.
    const LibrarySnapshot view = plainView(out, brametSyncSchema());
    EXPECT_EQ(view.find(copyOf(kScore, "B"))->content(), "kb");
    EXPECT_EQ(view.find(kScore)->content(), "ka");
    EXPECT_EQ(view.find(copyOf(kScore, "B"))->field("versionLabel")->asString(), "Live");

    // Promoting again changes nothing.
    EXPECT_TRUE(promoteConflicts(out, d.clock).sameObject(out));
    // A peer's state that still has B's head as a head of the source row
    // does not bring it back.
    const SyncRow& merged = **mergeStates(out, state).find(kScore);
    // Rows merge without knowing of the copy, so the source's own absorbed list has to keep rb out
    // when the peer offers it again.
    EXPECT_EQ(merged.heads(), std::vector<ContentHead>{a});
    // Another device promoting the same state gets the same rows.
    Device other("other");
    EXPECT_EQ(promoteConflicts(state, other.clock), out);
}

TEST(ConflictPromotion, HowHeadsAreSettled) {
    struct Case {
        const char* what;
        std::vector<ContentHead> heads;
        std::vector<std::string> copiedNodes;
        std::string kept;
    };
    // Equal content needs no copy, since no text would be lost, but rb and its ancestor r0 are
    // still absorbed. With three contents, stamp 30 beats 25 and 20, so ra stays and B and C get
    // copies, whatever the order given. At equal stamps the rev decides, r2 over r1, and the copy
    // is named after A, the node of the kept head too.
    const Case cases[] = {
        {"same content: absorbed without a copy",
         {head("ra", "k", 30, "A"), head("rb", "k", 20, "B", {"r0"})}, {}, "ra"},
        {"three devices, three contents",
         {head("rc", "kc", 25, "C"), head("ra", "ka", 30, "A"), head("rb", "kb", 20, "B")}, {"B", "C"}, "ra"},
        {"equal stamps: the greater rev stays",
         {head("r1", "k1", 30, "A"), head("r2", "k2", 30, "A")}, {"A"}, "r2"},
    };
    for (const Case& c : cases) {
        Device d;
        const SyncState out = promoteConflicts(withSong({{kScore, scoreWith(c.heads)}}), d.clock);
        const SyncRow& source = **out.find(kScore);
        ASSERT_EQ(source.heads().size(), 1u) << c.what;
        EXPECT_EQ(source.heads()[0].rev(), c.kept) << c.what;
        for (const ContentHead& h : c.heads) {
            if (h.rev() != c.kept) {
                EXPECT_TRUE(source.isAbsorbed(h.rev())) << c.what;
                for (const std::string& anc : h.ancestors()) EXPECT_TRUE(source.isAbsorbed(anc)) << c.what;
            }
        }
        // For the three cases this gives 2, 4 and 3 rows.
        EXPECT_EQ(out.size(), 2u + c.copiedNodes.size()) << c.what;
        for (const std::string& node : c.copiedNodes) EXPECT_TRUE(out.contains(copyOf(kScore, node))) << c.what;
    }
}

TEST(ConflictPromotion, RowsItLeavesAlone) {
    struct Case {
        const char* what;
        SyncState state;
    };
    const std::vector<ContentHead> two = {head("ra", "ka", 30, "A"), head("rb", "kb", 20, "B")};
    // The first two cases hold heads that would be split in a live score: different contents,
    // stamped 30 and 20. Only the deleted register and the row's kind hold promotion back.
    const Case cases[] = {
        {"a deleted version with several heads",
         withSong({{kScore, scoreWith(two, {{"deleted", Reg(true, at(99, "A"))}})}})},
        {"another kind with several heads",
         withSong({{RowId("song", "s2"), std::make_shared<const SyncRow>(std::vector<SyncRow::Field>{}, two)}})},
        {"versions with one head or none", withSong({{kScore, scoreWith({two[0]})}, {RowId("score", "v2"), scoreWith({})}})},
        {"nothing", SyncState::empty()},
    };
    for (const Case& c : cases) {
        Device d;
        // Identity is asked for rather than equality: a rebuilt state with equal rows would fail,
        // and a caller can see cheaply that nothing happened.
        EXPECT_TRUE(promoteConflicts(c.state, d.clock).sameObject(c.state)) << c.what;
    }
}

TEST(ConflictPromotion, AnExistingCopyTakesTheHeadInAndKeepsItsFields) {
    const RowId copyId = copyOf(kScore, "B");
    const ContentHead earlier = head("rb1", "kb1", 15, "B");
    const ContentHead later = head("rb2", "kb2", 20, "B");
    // The label differs from the source's Live and is the user's own change, so it shows that
    // promotion into an existing row adds a head without overwriting fields.
    const SyncRowPtr copy = std::make_shared<const SyncRow>(
        std::vector<SyncRow::Field>{{"song", Reg("s1", at(10, "A"))},
                                    {"contentType", Reg("text", at(10, "A"))},
                                    {"versionLabel", Reg("Renamed copy", at(40, "B"))},
                                    {"conflictOf", Reg("v1", at(15, "B"))}},
        std::vector<ContentHead>{earlier});
    Device d;
    // The first pass keeps ra, stamped 30, in v1 and moves rb2 into the copy beside rb1. The
    // second pass compares those two, 20 against 15, keeps rb2 and moves rb1 on into the copy's
    // copy.
    const SyncState out =
        promoteConflicts(withSong({{kScore, scoreWith({head("ra", "ka", 30, "A"), later})}, {copyId, copy}}), d.clock);
    // The copy now held two revisions of one node: the next pass promoted it
    // in its turn, into a copy named after the copy.
    const SyncRow& kept = **out.find(copyId);
    EXPECT_EQ(kept.field("versionLabel")->value().asString(), "Renamed copy");
    EXPECT_EQ(kept.heads(), std::vector<ContentHead>{later});
    const SyncRow& second = **out.find(copyOf(copyId, "B"));
    EXPECT_EQ(second.heads(), std::vector<ContentHead>{earlier});
    EXPECT_EQ(second.field("conflictOf")->value().asString(), copyId.uuid());
    EXPECT_EQ(second.field("versionLabel")->value().asString(), "Renamed copy");
}

TEST(ConflictPromotion, ResolvedCopiesAreDeleted) {
    const RowId copyId = copyOf(kScore, "B");
    // conflictOf carries the head's own stamp, as promotion writes it. conflictNode is left out,
    // so the deletion is shown to work from conflictOf and the heads alone.
    auto copyWith = [&](const ContentHead& h, std::vector<SyncRow::Field> extra = {}) {
        std::vector<SyncRow::Field> fields = {{"song", Reg("s1", at(10, "A"))},
                                              {"contentType", Reg("text", at(10, "A"))},
                                              {"conflictOf", Reg("v1", h.hlc())}};
        for (auto& f : extra) fields.push_back(std::move(f));
        return std::make_shared<const SyncRow>(std::move(fields), std::vector<ContentHead>{h});
    };
    const ContentHead b = head("rb", "kb", 20, "B");
    // The user merged B's text into the version on A: A's head descends from rb.
    const ContentHead resolving = head("ra2", "kmerged", 60, "A", {"ra", "rb"});
    struct Case {
        const char* what;
        SyncState state;
        bool deleted;
    };
    // A copy is deleted only when the source's head descends from the copy's head, here through rb
    // in its ancestors. If the source is gone, nothing shows that the text was taken up, so the
    // copy stays. An already deleted copy gets no second deletion stamp.
    const Case cases[] = {
        {"source descends from the copy", withSong({{kScore, scoreWith({resolving})}, {copyId, copyWith(b)}}), true},
        {"source does not", withSong({{kScore, scoreWith({head("ra", "ka", 30, "A")})}, {copyId, copyWith(b)}}), false},
        {"source gone", withSong({{copyId, copyWith(b)}}), false},
        {"copy already deleted",
         withSong({{kScore, scoreWith({resolving})}, {copyId, copyWith(b, {{"deleted", Reg(true, at(70, "A"))}})}}),
         false},
    };
    for (const Case& c : cases) {
        Device d;
        d.wall = 5;  // far behind every stamp: the deletion still comes after them
        const SyncState out = promoteConflicts(c.state, d.clock);
        const SyncRow& copy = **out.find(copyId);
        if (c.deleted) {
            EXPECT_FALSE(isAlive(copy)) << c.what;
            // A plain tick at wall 5 would lie below the registers stamped 10 and the head stamped
            // 20. The deletion therefore has to be stamped after the newest of them, and the loop
            // compares it with each register.
            for (const auto& [name, reg] : copy.fields()) {
                if (name != "deleted") {
                    EXPECT_GT(copy.field("deleted")->hlc(), reg.hlc()) << c.what;
                }
            }
            EXPECT_GT(copy.field("deleted")->hlc(), b.hlc()) << c.what;
            // The next call finds the copy deleted and leaves it, so repeated promotion makes no
            // endless series of new stamps.
            EXPECT_TRUE(promoteConflicts(out, d.clock).sameObject(out)) << c.what;
        } else {
            EXPECT_TRUE(out.sameObject(c.state)) << c.what;
        }
    }
}

TEST(ConflictPromotion, StopsAfterTheLastAllowedPass) {
    // A chain of existing copies, each named after the one before: the oldest
    // revision travels one copy further on every pass, so the chain needs
    // more passes than are allowed.
    std::vector<SyncState::Entry> rows;
    // Stamp 1 is lower than that of the other heads in the chain, so the traveller loses in each
    // row it reaches and is moved on.
    const ContentHead traveller = head("rt", "kt", 1, "B");
    rows.emplace_back(kScore, scoreWith({head("ra", "ka", 5000, "A"), traveller}));
    RowId id = kScore;
    // The five copies beyond the limit show that promotion stopped there and did not merely reach
    // the end of the chain.
    const int chain = kMaxPromotionPasses + 5;
    std::vector<RowId> copies;
    for (int k = 1; k <= chain; ++k) {
        id = copyOf(id, "B");
        copies.push_back(id);
        // The stamps run from 101 upwards, so the copy's own head wins over the traveller. The
        // node is B throughout, which makes the next target exactly the next id in the chain.
        rows.emplace_back(id, scoreWith({head("rg" + std::to_string(k), "kg" + std::to_string(k), 100 + k, "B")}));
    }
    Device d;
    const SyncState out = promoteConflicts(withSong(std::move(rows)), d.clock);
    // Pass 1 moved the traveller into copy 1, pass n into copy n: after the
    // last pass it sits beside copy 1000's own revision, unpromoted.
    EXPECT_EQ((*out.find(copies[kMaxPromotionPasses - 1]))->heads().size(), 2u);
    EXPECT_EQ((*out.find(copies[kMaxPromotionPasses - 2]))->heads().size(), 1u);
    EXPECT_EQ((*out.find(copies[kMaxPromotionPasses]))->heads().size(), 1u);
    // Each move landed in a row that existed already, so no row was added: the chain, the song and
    // the source.
    EXPECT_EQ(out.size(), static_cast<std::size_t>(chain) + 2);
}

TEST(ConflictPromotion, AnEditWhileWaitingBecomesASecondVersion) {
    // Another device made revision r2; this device still shows r1 while r2's
    // blob is awaited, and the user edits the text meanwhile.
    const std::string held(64, 'a');
    const std::string wanted(64, 'b');
    const std::string mine(64, 'c');
    const SyncState state = withSong({{kScore, scoreWith({head("r2", wanted, 50, "other", {"r1"})})}});
    // The wait records that the row still shows the text held, of revision r1, although the
    // state's only head is already r2.
    const PendingWait wait("score", "v1", "content", wanted, "t", {.held = held, .heldType = "text", .heldRev = "r1"});
    LibrarySnapshot now = completeSnapshot(LibrarySnapshot({
        {kSong, PlainRow({{"title", JsonValue("T")}})},
        {kScore, PlainRow({{"song", JsonValue("s1")}, {"contentType", JsonValue("text")}, {"versionLabel", JsonValue("Live")}},
                          mine)},
    }));
    Device d;
    const SyncState stamped = stampLocalChanges(state, now, brametSyncSchema(), d.clock, {wait});
    // Because of the wait the edit counts as made on r1, not on r2, so it stands beside r2 as a
    // concurrent head instead of replacing it.
    ASSERT_EQ((*stamped.find(kScore))->heads().size(), 2u);
    const SyncState promoted = promoteConflicts(stamped, d.clock);
    const LibrarySnapshot view = plainView(promoted, brametSyncSchema());
    std::vector<std::string> contents;
    for (const auto& [id, row] : view.rows()) {
        if (id.kind() == "score") contents.push_back(*row.content());
    }
    // What matters is that both texts survive, not which of them keeps the row v1, so the contents
    // are compared in sorted order.
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (std::vector<std::string>{wanted, mine}));
}

}  // namespace
}  // namespace bramet
