// The twin merge: which rows made on this device and on a twin device fold
// into one, and which of the two uuids stays. One small view per case, with
// the creator of each row given beside it.

#include <gtest/gtest.h>

#include <map>

#include "features/sync/domain/twin_merge_plan.hpp"
#include "sync_plans_test_support.hpp"

namespace bramet {
namespace {

// Gives the planner small libraries whose rows have known creators and compares the folds it
// proposes with those expected. Each case goes from a view and a map of creators to row origins,
// then through planTwinMerge to a plan, which is compared whole with one built by hand. Further
// tests build plans directly to check their counts, order of kinds, equality and hash. The last
// one checks how origins are derived from the stamps in a sync state.
constexpr const char* kSelf = "A";
constexpr const char* kTwin = "B";
// Held as a std::string because the default collection case uses it as a row's uuid, as a key of
// the creators and as the expected winner.
const std::string kDefault(TwinMergePlan::kDefaultCollectionUuid);

// The loser is the uuid that goes and the winner the one that stays: {"tag", "t2", "t1"} means
// that t2 is folded into t1.
struct Merge {
    std::string kind, loser, winner;
};

TwinMergePlan twinPlanOf(const std::vector<Merge>& merges) {
    // Gathers the pairs by kind, as the plan takes one rename map per kind. The kinds come out in
    // alphabetical order, which does no harm since plans compare equal whatever order they are
    // given in.
    std::map<std::string, UuidRenames> byKind;
    for (const Merge& m : merges) byKind[m.kind][m.loser] = m.winner;
    return TwinMergePlan(std::vector<std::pair<std::string, UuidRenames>>(byKind.begin(), byKind.end()));
}

// The plan's own text has only the counts per kind, so two different plans may print alike. The
// pairs are added to make a failed case readable.
std::string describeTwinPlan(const TwinMergePlan& plan) {
    std::string out = plan.toString();
    for (const std::string& kind : plan.kinds()) {
        for (const auto& [from, to] : plan.mergesOf(kind)) out += "\n  " + kind + ": " + from + " -> " + to;
    }
    return out;
}

// Rows whose uuid is listed were made by that node; the others have no origin.
RowOrigins originsOf(const LibrarySnapshot& view, const std::map<std::string, std::string>& creators) {
    RowOrigins origins;
    for (const auto& [id, row] : view.rows()) {
        // Looks up by uuid alone, without the kind, so within one case a uuid must not be used for
        // rows of two kinds. A row that is not listed gets no entry at all, which is how a case
        // expresses a row without a stamp.
        const auto it = creators.find(id.uuid());
        if (it != creators.end()) origins.insertOrAssign(id, std::make_shared<const std::string>(it->second));
    }
    return origins;
}

// The setlist items are left out of the creators, and no expected plan names them: only the rows
// that fold are listed.
struct TwinCase {
    const char* name;
    TestLibrary view;
    std::map<std::string, std::string> creators;
    std::vector<Merge> expected;
};

std::vector<TwinCase> twinCases() {
    std::vector<TwinCase> cases;
    // Case and outer spaces don't count in a name, so "Rock" matches " rock ". The first pair
    // keeps the twin's t1 and the second this device's t3: the smaller uuid decides, not the side
    // it comes from.
    cases.push_back({"a tag of each device with one normalized name folds into the smaller uuid",
                     TestLibrary().tag("t2", JsonValue("Rock")).tag("t1", JsonValue(" rock ")).tag("t3", JsonValue("Jazz"))
                         .tag("t4", JsonValue("jazz")),
                     {{"t2", kSelf}, {"t1", kTwin}, {"t3", kSelf}, {"t4", kTwin}},
                     {{"tag", "t2", "t1"}, {"tag", "t4", "t3"}}});
    // The names match as in the case before, but both rows have the same creator. One device may
    // hold two such tags on purpose, so a matching name is not enough.
    cases.push_back({"two tags of one device are never folded together",
                     TestLibrary().tag("t1", JsonValue("Rock")).tag("t2", JsonValue("rock")),
                     {{"t1", kSelf}, {"t2", kSelf}},
                     {}});
    // By the rule of the smaller uuid "00000000-0000" would stay; the default collection overrides
    // it.
    cases.push_back({"the default collection wins, also with the greater uuid",
                     TestLibrary().collection(kDefault, JsonValue("Library")).collection("00000000-0000", JsonValue("library")),
                     {{kDefault, kSelf}, {"00000000-0000", kTwin}},
                     {{"collection", "00000000-0000", kDefault}}});
    // The titles differ on purpose: the contents k1 and k2 on both sides make the match. Each
    // version then folds with the one of equal content, vb1 with va1 and vb2 with va2.
    cases.push_back({"songs with the same two contents fold with both version pairs",
                     TestLibrary()
                         .song("sa", JsonValue("Song"))
                         .score("va1", "sa", "k1")
                         .score("va2", "sa", "k2")
                         .song("sb", JsonValue("Other title"))
                         .score("vb1", "sb", "k1")
                         .score("vb2", "sb", "k2"),
                     {{"sa", kSelf}, {"va1", kSelf}, {"va2", kSelf}, {"sb", kTwin}, {"vb1", kTwin}, {"vb2", kTwin}},
                     {{"song", "sb", "sa"}, {"score", "vb1", "va1"}, {"score", "vb2", "va2"}}});
    // The content k3 has no partner in sa, and that blocks the whole song: not even vb1 and vb2
    // fold, though k1 and k2 match.
    cases.push_back({"a song with an extra version on one device folds nothing",
                     TestLibrary()
                         .song("sa", JsonValue("Song"))
                         .score("va1", "sa", "k1")
                         .score("va2", "sa", "k2")
                         .song("sb", JsonValue("Song"))
                         .score("vb1", "sb", "k1")
                         .score("vb2", "sb", "k2")
                         .score("vb3", "sb", "k3"),
                     {{"sa", kSelf}, {"va1", kSelf}, {"va2", kSelf}, {"sb", kTwin}, {"vb1", kTwin}, {"vb2", kTwin}, {"vb3", kTwin}},
                     {}});
    // All four versions have the content k, so content can't tell which belong together. Sorted by
    // title without case or accents, this side gives sa2 "apple", sa1 "Zebra" and the twin sb1
    // "Àpple", sb2 "zebra", so sa2 pairs with sb1 and sa1 with sb2. By uuid alone sa1 would have
    // met sb1.
    cases.push_back({"versions of one content in two songs per side pair by their songs' titles, then uuid",
                     TestLibrary()
                         .song("sa1", JsonValue("Zebra"))
                         .score("va1", "sa1", "k")
                         .song("sa2", JsonValue("apple"))
                         .score("va2", "sa2", "k")
                         .song("sb1", JsonValue("Àpple"))
                         .score("vb1", "sb1", "k")
                         .song("sb2", JsonValue("zebra"))
                         .score("vb2", "sb2", "k"),
                     {{"sa1", kSelf}, {"va1", kSelf}, {"sa2", kSelf}, {"va2", kSelf},
                      {"sb1", kTwin}, {"vb1", kTwin}, {"sb2", kTwin}, {"vb2", kTwin}},
                     {{"song", "sb2", "sa1"}, {"score", "vb2", "va1"}, {"song", "sb1", "sa2"}, {"score", "vb1", "va2"}}});
    // k1 leads from sa to sb and k2 leads to sc. One song can't fold with two, so its versions
    // stay apart as well.
    cases.push_back({"a song whose versions' twins lie in two songs is not folded",
                     TestLibrary()
                         .song("sa", JsonValue("Song"))
                         .score("va1", "sa", "k1")
                         .score("va2", "sa", "k2")
                         .song("sb", JsonValue("Song"))
                         .score("vb1", "sb", "k1")
                         .song("sc", JsonValue("Song"))
                         .score("vc2", "sc", "k2"),
                     {{"sa", kSelf}, {"va1", kSelf}, {"va2", kSelf}, {"sb", kTwin}, {"vb1", kTwin}, {"sc", kTwin}, {"vc2", kTwin}},
                     {}});
    // t2 comes from "C", which is not among the twins, and t4 has no creator. That leaves t1 and
    // t3 without a partner in spite of the equal names.
    cases.push_back({"rows of a third device or without a stamp are never paired",
                     TestLibrary().tag("t1", JsonValue("Rock")).tag("t2", JsonValue("rock")).tag("t3", JsonValue("Jazz"))
                         .tag("t4", JsonValue("jazz")),
                     {{"t1", kSelf}, {"t2", "C"}, {"t3", kSelf}},
                     {}});
    // The setlists match only once the songs are folded: vb counts as va, so both list va, vs and
    // a pause. The shared vs is one row used by both and needs no twin. qa and qb have equal names
    // and equal items, but a text in place of a list is no ground for a match.
    cases.push_back({"setlists that list the same or folded versions in one order fold; items that are no list never",
                     TestLibrary()
                         .song("sa", JsonValue("Song"))
                         .score("va", "sa", "k1")
                         .song("sb", JsonValue("Song"))
                         .score("vb", "sb", "k1")
                         .song("shared", JsonValue("Common"))
                         .score("vs", "shared", "k9")
                         .setlist("pa", JsonValue("Gig"), JsonValue("2024-05-01"), {"ia1", "ia2", "ia3"})
                         .songItem("ia1", "pa", JsonValue("va"))
                         .songItem("ia2", "pa", JsonValue("vs"))
                         .otherItem("ia3", "pa", "pause", JsonValue())
                         .setlist("pb", JsonValue("GIG"), JsonValue("2024-05-01"), {"ib1", "ib2", "ib3"})
                         .songItem("ib1", "pb", JsonValue("vb"))
                         .songItem("ib2", "pb", JsonValue("vs"))
                         .otherItem("ib3", "pb", "pause", JsonValue())
                         .setlistRaw("qa", JsonValue("Odd"), JsonValue("not a list"))
                         .setlistRaw("qb", JsonValue("Odd"), JsonValue("not a list")),
                     {{"sa", kSelf}, {"va", kSelf}, {"sb", kTwin}, {"vb", kTwin}, {"shared", kSelf}, {"vs", kSelf},
                      {"pa", kSelf}, {"pb", kTwin}, {"qa", kSelf}, {"qb", kTwin}},
                     {{"song", "sb", "sa"}, {"score", "vb", "va"}, {"setlist", "pb", "pa"}}});
    // Both setlists use the very same two versions, v1 then v2 against v2 then v1, so the order is
    // the only thing that keeps them apart.
    cases.push_back({"setlists in another order are not folded",
                     TestLibrary()
                         .song("s", JsonValue("Song"))
                         .score("v1", "s", "k1")
                         .score("v2", "s", "k2")
                         .setlist("pa", JsonValue("Gig"), JsonValue(), {"ia1", "ia2"})
                         .songItem("ia1", "pa", JsonValue("v1"))
                         .songItem("ia2", "pa", JsonValue("v2"))
                         .setlist("pb", JsonValue("Gig"), JsonValue(), {"ib1", "ib2"})
                         .songItem("ib1", "pb", JsonValue("v2"))
                         .songItem("ib2", "pb", JsonValue("v1")),
                     {{"s", kSelf}, {"v1", kSelf}, {"v2", kSelf}, {"pa", kSelf}, {"pb", kTwin}},
                     {}});
    return cases;
}

TEST(TwinMergePlanTest, FoldsPairsOfRowsMadeOnTheTwoDevices) {
    for (const TwinCase& c : twinCases()) {
        const LibrarySnapshot view = c.view;
        // The set of twins includes this device itself, which is also passed alone to tell the two
        // sides apart.
        const TwinMergePlan plan = planTwinMerge(view, {kSelf, kTwin}, kSelf, originsOf(view, c.creators));
        EXPECT_EQ(plan, twinPlanOf(c.expected)) << c.name << "\n got " << describeTwinPlan(plan) << "\n want " << describeTwinPlan(twinPlanOf(c.expected));
    }
}

TEST(TwinMergePlanTest, WithoutAnotherDeviceThePlanIsTheEmptyOne) {
    const LibrarySnapshot view = TestLibrary().tag("t1", JsonValue("Rock")).tag("t2", JsonValue("rock"));
    const RowOrigins origins = originsOf(view, {{"t1", kSelf}, {"t2", kTwin}});
    // The two tags would fold if "B" were among the twins. With no twin, or with this device as
    // the only one, there is no second side, and the plan must equal the empty one.
    for (const std::set<std::string>& twins : {std::set<std::string>{}, std::set<std::string>{kSelf}}) {
        const TwinMergePlan plan = planTwinMerge(view, twins, kSelf, origins);
        EXPECT_EQ(plan, TwinMergePlan::empty());
        EXPECT_TRUE(plan.isEmpty());
        EXPECT_EQ(plan.summary(), JoinSummary{});
    }
    EXPECT_EQ(TwinMergePlan::empty().toString(),
              "TwinMergePlan(JoinSummary(canzoni: 0, versioni: 0, etichette: 0, raccolte: 0, scalette: 0))");
}

TEST(TwinMergePlanTest, TheSummaryCountsEachKind) {
    const TwinMergePlan plan = twinPlanOf({{"song", "s2", "s1"},
                                       {"score", "v2", "v1"},
                                       {"score", "v4", "v3"},
                                       {"tag", "t2", "t1"},
                                       {"setlist_tag", "f2", "f1"},
                                       {"collection", "c2", "c1"},
                                       {"setlist", "p2", "p1"}});
    // The numbers are songs, versions, tags, collections and setlists. The tags are 2 because tag
    // and setlist_tag are counted together, one of each here.
    EXPECT_EQ(plan.summary(), (JoinSummary{1, 2, 2, 1, 1}));
    // The kinds come in an order of the plan's own, neither the one listed above nor the
    // alphabetical one in which twinPlanOf hands them over.
    EXPECT_EQ(plan.kinds(), (std::vector<std::string>{"collection", "tag", "setlist_tag", "song", "score", "setlist"}));
}

TEST(TwinMergePlanTest, PlansBuiltInAnotherOrderAreEqualAndHashAlike) {
    const TwinMergePlan a = TwinMergePlan({{"tag", UuidRenames{{"t2", "t1"}, {"t4", "t3"}}}, {"song", UuidRenames{{"s2", "s1"}}}});
    // Differs from a in the order of kinds and pairs and in a kind with no renames, which must
    // count the same as a kind that is absent.
    const TwinMergePlan b = TwinMergePlan({{"song", UuidRenames{{"s2", "s1"}}}, {"tag", UuidRenames{{"t4", "t3"}, {"t2", "t1"}}},
                                           {"setlist", UuidRenames{}}});
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.hash(), b.hash());
    EXPECT_NE(a, TwinMergePlan({{"tag", UuidRenames{{"t2", "t1"}}}, {"song", UuidRenames{{"s2", "s1"}}}}));
    // Has the same losers as a, but t4 goes to t1 instead of t3, so equality has to look at the
    // winners too. The line before lacks a pair instead.
    EXPECT_NE(a, TwinMergePlan({{"tag", UuidRenames{{"t2", "t1"}, {"t4", "t1"}}}, {"song", UuidRenames{{"s2", "s1"}}}}));
}

// The counter is always 0, so stamps made with different millis are ordered by these alone.
Hlc twinAt(std::int64_t millis, const char* node) { return Hlc(millis, 0, node); }

TEST(TwinMergePlanTest, TheOriginIsTheNodeOfTheOldestStampARowHolds) {
    // At 5 it is older than the score's only field, stamped 9 by "A", so the origin "C" can come
    // only from looking at content heads as well as fields.
    const ContentHead head("r1", "k", {}, twinAt(5, "C"));
    // In t1 the second field is the older one, 10 by "B" against 20 by "A", so the order of fields
    // must not matter. In t2 the oldest stamp, 1 by "D", sits on the deleted field, which counts
    // like any other. The last row holds no stamp at all.
    const SyncState state({
        {RowId("tag", "t1"), std::make_shared<const SyncRow>(std::vector<SyncRow::Field>{
                                 {"name", Reg(JsonValue("x"), twinAt(20, "A"))}, {"colorIndex", Reg(JsonValue(1), twinAt(10, "B"))}})},
        {RowId("score", "v1"), std::make_shared<const SyncRow>(
                                   std::vector<SyncRow::Field>{{"song", Reg(JsonValue("s"), twinAt(9, "A"))}}, std::vector{head})},
        {RowId("tag", "t2"), std::make_shared<const SyncRow>(
                                 std::vector<SyncRow::Field>{{"deleted", Reg(JsonValue(false), twinAt(1, "D"))},
                                                             {"name", Reg(JsonValue("y"), twinAt(2, "A"))}})},
        {RowId("tag", "none"), SyncRow::empty()},
    });
    const RowOrigins origins = rowOrigins(state);
    // Three of the four rows have an origin; the empty one is left out rather than given a blank
    // creator. The check is fatal because the next line reads the first entry.
    ASSERT_EQ(origins.size(), 3u);
    EXPECT_EQ(origins.entries()[0].first, RowId("tag", "t1"));
    EXPECT_EQ(**origins.find(RowId("tag", "t1")), "B");
    EXPECT_EQ(**origins.find(RowId("score", "v1")), "C");
    EXPECT_EQ(**origins.find(RowId("tag", "t2")), "D");
    EXPECT_FALSE(origins.contains(RowId("tag", "none")));
}

}  // namespace
}  // namespace bramet
