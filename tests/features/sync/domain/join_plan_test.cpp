// The first-link join: which local rows take a remote uuid, one small pair of
// libraries per case.

#include <gtest/gtest.h>

#include "features/sync/domain/join_plan.hpp"
#include "sync_plans_test_support.hpp"

namespace bramet {
namespace {

// Runs planJoin on pairs of small local and remote libraries and compares the uuid renames it
// returns with a hand-written list. Each case names the two libraries, the row ids whose uuids are
// already taken, and the renames expected; planOf turns that flat list into a JoinPlan so that
// both sides compare as plans. When they differ, describe prints the pairs of both. The later
// tests skip the libraries or use trivial ones, and check the plan's own order of kinds, its
// counts, and the text and equality of its summary.
struct Rename {
    std::string kind, from, to;
};

// Groups the flat list by kind and by old uuid; a second rename of the same row would overwrite
// the first. The ordered map hands the kinds over alphabetically, so a comparison with planJoin's
// result holds because JoinPlan puts kinds in its own order, which a test below checks.
JoinPlan planOf(const std::vector<Rename>& renames) {
    std::map<std::string, UuidRenames> byKind;
    for (const Rename& r : renames) byKind[r.kind][r.from] = r.to;
    std::vector<std::pair<std::string, UuidRenames>> maps(byKind.begin(), byKind.end());
    return JoinPlan(std::move(maps));
}

// The plan's toString gives counts alone, so two plans that rename different rows in equal number
// would print alike. The loop therefore adds each pair on a line of its own, such as "tag: l1 ->
// r1".
std::string describe(const JoinPlan& plan) {
    std::string out = plan.toString();
    for (const std::string& kind : plan.kinds()) {
        for (const auto& [from, to] : plan.renamesOf(kind)) out += "\n  " + kind + ": " + from + " -> " + to;
    }
    return out;
}

const std::string kText = "text";

struct JoinCase {
    const char* name;
    TestLibrary local;
    TestLibrary remote;
    // Ids that are in use locally though the local library does not show them; their uuids may not
    // become rename targets.
    RowIdSet taken;
    // The order of entries does not matter, since planOf regroups them. An empty list means that
    // no row may be renamed.
    std::vector<Rename> expected;
};

std::vector<JoinCase> joinCases() {
    std::vector<JoinCase> cases;
    // Matching ignores case, accents and extra spaces: "  Rock   Ballad " meets "rock ballad", and
    // "Caffè" meets "CAFFE". The blank names of l2 and r2 come out equal too, yet they must not
    // pair, or unrelated unnamed tags would be merged.
    cases.push_back({"tag names that normalize alike match; a blank name never does",
                     TestLibrary().tag("l1", JsonValue("  Rock   Ballad ")).tag("l2", JsonValue("   ")).tag("l3", JsonValue("Caffè")),
                     TestLibrary().tag("r1", JsonValue("rock ballad")).tag("r2", JsonValue("")).tag("r3", JsonValue("CAFFE")),
                     {},
                     {{"tag", "l1", "r1"}, {"tag", "l3", "r3"}}});
    // Both sides are added out of uuid order, so pairing by insertion would give lb to rc. In uuid
    // order la takes ra, lb takes rb, and rc is left without a partner.
    cases.push_back({"two local and three remote tags of one name pair in uuid order",
                     TestLibrary().tag("lb", JsonValue("Live")).tag("la", JsonValue("live")),
                     TestLibrary().tag("rc", JsonValue("LIVE")).tag("ra", JsonValue("Live")).tag("rb", JsonValue("live")),
                     {},
                     {{"tag", "la", "ra"}, {"tag", "lb", "rb"}}});
    // By uuid order l1 would take r0. Since r0 is taken, the choice moves on to r1 instead of
    // giving up the match.
    cases.push_back({"a remote uuid the local tables hold soft-deleted is never a target",
                     TestLibrary().tag("l1", JsonValue("Live")),
                     TestLibrary().tag("r0", JsonValue("Live")).tag("r1", JsonValue("Live")),
                     {RowId("tag", "r0")},
                     {{"tag", "l1", "r1"}}});
    // The null names of ln and rn do not pair, just as blank ones do not. Folders appear in the
    // plan under the kind "setlist_tag".
    cases.push_back({"collections and setlist folders match by name as tags do",
                     TestLibrary().collection("lc", JsonValue("Gigs")).folder("lf", JsonValue("Summer")).collection("ln", JsonValue()),
                     TestLibrary().collection("rc", JsonValue("gigs")).folder("rf", JsonValue("SUMMER")).collection("rn", JsonValue()),
                     {},
                     {{"collection", "lc", "rc"}, {"setlist_tag", "lf", "rf"}}});
    // Content k1 leads from ls to ra, while k2 and k3 lead to rb, so rb wins by two to one. The
    // song's choice does not undo the version pairs: lv1 still takes rv1, although rv1 belongs to
    // ra. No two titles agree, which shows that the match comes from content.
    cases.push_back({"versions of one content pair across titles; the song follows most of its versions",
                     TestLibrary()
                         .song("ls", JsonValue("Local title"))
                         .score("lv1", "ls", "k1")
                         .score("lv2", "ls", "k2")
                         .score("lv3", "ls", "k3"),
                     TestLibrary()
                         .song("ra", JsonValue("Other title"))
                         .song("rb", JsonValue("Third title"))
                         .score("rv1", "ra", "k1")
                         .score("rv2", "rb", "k2")
                         .score("rv3", "rb", "k3"),
                     {},
                     {{"score", "lv1", "rv1"}, {"score", "lv2", "rv2"}, {"score", "lv3", "rv3"}, {"song", "ls", "rb"}}});
    // Both local songs point to r through their versions, but one remote uuid can serve one local
    // row, and lbig gets it. lsmall then stays a separate song, so lv3 keeps its uuid although k3
    // equals the content of rv3. The version "shared" has the same uuid on both sides and needs no
    // rename in any case.
    cases.push_back({"a song whose remote song was claimed by a song with more matches keeps its uuid and versions",
                     TestLibrary()
                         .song("lbig", JsonValue("A"))
                         .score("lv1", "lbig", "k1")
                         .score("lv2", "lbig", "k2")
                         .song("lsmall", JsonValue("B"))
                         .score("lv3", "lsmall", "k3")
                         .score("shared", "lsmall", "k9"),
                     TestLibrary()
                         .song("r", JsonValue("A"))
                         .score("rv1", "r", "k1")
                         .score("rv2", "r", "k2")
                         .score("rv3", "r", "k3")
                         .score("shared", "r", "k9"),
                     {},
                     {{"score", "lv1", "rv1"}, {"score", "lv2", "rv2"}, {"song", "lbig", "r"}}});
    // lv3 and rv3 have the same key k3 but differ in type, pdf against text, so the type is part
    // of the match. The songs share the title "A" and still get no rename, because without a
    // matched version nothing ties them together.
    cases.push_back({"versions not loaded or without content never match",
                     TestLibrary()
                         .song("ls", JsonValue("A"))
                         .score("lv1", "ls", "k1", "unloaded")
                         .score("lv2", "ls", std::nullopt)
                         .score("lv3", "ls", "k3", "pdf"),
                     TestLibrary()
                         .song("rs", JsonValue("A"))
                         .score("rv1", "rs", "k1", "unloaded")
                         .score("rv2", "rs", std::nullopt)
                         .score("rv3", "rs", "k3", "text"),
                     {},
                     {}});
    // Name, date and the set of versions agree; the remote list starts with ri2, so it plays v2
    // before v1. Songs and versions already share their uuids, which leaves the item order as the
    // one difference.
    cases.push_back({"setlists with one item in another order do not match",
                     TestLibrary()
                         .song("s", JsonValue("S"))
                         .score("v1", "s", "k1")
                         .score("v2", "s", "k2")
                         .setlist("lp", JsonValue("Gig"), JsonValue("2024-05-01"), {"li1", "li2"})
                         .songItem("li1", "lp", JsonValue("v1"))
                         .songItem("li2", "lp", JsonValue("v2")),
                     TestLibrary()
                         .song("s", JsonValue("S"))
                         .score("v1", "s", "k1")
                         .score("v2", "s", "k2")
                         .setlist("rp", JsonValue("Gig"), JsonValue("2024-05-01"), {"ri2", "ri1"})
                         .songItem("ri1", "rp", JsonValue("v1"))
                         .songItem("ri2", "rp", JsonValue("v2")),
                     {},
                     {}});
    // lv and rv are different uuids, so the setlists can agree only after lv has been paired with
    // rv through k1; versions must be matched before setlists. lp and lq have the same name and
    // first item, and the label "Break" against "Other" decides that lp takes rp. The items of the
    // matched setlist then pair too.
    cases.push_back({"a pause matches only a pause of the same label at the same place, and names versions by their counterparts",
                     TestLibrary()
                         .song("ls", JsonValue("S"))
                         .score("lv", "ls", "k1")
                         .setlist("lp", JsonValue("Gig"), JsonValue(), {"li1", "li2"})
                         .songItem("li1", "lp", JsonValue("lv"))
                         .otherItem("li2", "lp", "pause", JsonValue("Break"))
                         .setlist("lq", JsonValue("Gig"), JsonValue(), {"lj1", "lj2"})
                         .songItem("lj1", "lq", JsonValue("lv"))
                         .otherItem("lj2", "lq", "pause", JsonValue("Other")),
                     TestLibrary()
                         .song("rs", JsonValue("S"))
                         .score("rv", "rs", "k1")
                         .setlist("rp", JsonValue("Gig"), JsonValue(), {"ri1", "ri2"})
                         .songItem("ri1", "rp", JsonValue("rv"))
                         .otherItem("ri2", "rp", "pause", JsonValue("Break")),
                     {},
                     {{"score", "lv", "rv"}, {"song", "ls", "rs"}, {"setlist", "lp", "rp"}, {"setlist_item", "li1", "ri1"},
                      {"setlist_item", "li2", "ri2"}}});
    // Two missing versions do not count as equal, so the setlists stay apart although name and
    // item count agree.
    cases.push_back({"a song item without a version gives its setlist no key",
                     TestLibrary().setlist("lp", JsonValue("Gig"), JsonValue(), {"li"}).songItem("li", "lp", JsonValue()),
                     TestLibrary().setlist("rp", JsonValue("Gig"), JsonValue(), {"ri"}).songItem("ri", "rp", JsonValue()),
                     {},
                     {}});
    // Setlist p has one uuid on both sides, so its items are compared place by place. The first
    // and third agree and are renamed; at the second, v1 stands against v2, and l2 stays as it is
    // without stopping the walk. The item "shared" already has the same uuid.
    cases.push_back({"items of a shared setlist pair position by position past a differing one",
                     TestLibrary()
                         .song("s", JsonValue("S"))
                         .score("v1", "s", "k1")
                         .score("v2", "s", "k2")
                         .setlist("p", JsonValue("Gig"), JsonValue(), {"l1", "l2", "l3", "shared"})
                         .songItem("l1", "p", JsonValue("v1"))
                         .songItem("l2", "p", JsonValue("v1"))
                         .otherItem("l3", "p", "note", JsonValue("Tune"))
                         .otherItem("shared", "p", "note", JsonValue("x")),
                     TestLibrary()
                         .song("s", JsonValue("S"))
                         .score("v1", "s", "k1")
                         .score("v2", "s", "k2")
                         .setlist("p", JsonValue("Gig"), JsonValue(), {"r1", "r2", "r3", "shared"})
                         .songItem("r1", "p", JsonValue("v1"))
                         .songItem("r2", "p", JsonValue("v2"))
                         .otherItem("r3", "p", "note", JsonValue("Tune"))
                         .otherItem("shared", "p", "note", JsonValue("x")),
                     {},
                     {{"setlist_item", "l1", "r1"}, {"setlist_item", "l3", "r3"}}});
    // Unlike the tag case above, there is no other candidate here: the place in the setlist allows
    // r1 alone, so l1 keeps its uuid.
    cases.push_back({"an item whose remote twin uuid is taken locally is not renamed",
                     TestLibrary().setlist("p", JsonValue("Gig"), JsonValue(), {"l1"}).otherItem("l1", "p", "pause", JsonValue()),
                     TestLibrary().setlist("p", JsonValue("Gig"), JsonValue(), {"r1"}).otherItem("r1", "p", "pause", JsonValue()),
                     {RowId("setlist_item", "r1")},
                     {}});
    return cases;
}

TEST(JoinPlanTest, MatchesRowsByTheirNaturalKeys) {
    for (const JoinCase& c : joinCases()) {
        const JoinPlan plan = planJoin(c.local, c.remote, c.taken);
        // A non-fatal check, so one failing case does not hide the ones after it.
        EXPECT_EQ(plan, planOf(c.expected)) << c.name << "\n got " << describe(plan) << "\n want " << describe(planOf(c.expected));
    }
}

TEST(JoinPlanTest, AnEmptyPlanHasNoKindsAndZeroCounts) {
    // The two tags have different names, so nothing pairs although both sides hold a row.
    const JoinPlan plan = planJoin(TestLibrary().tag("a", JsonValue("x")), TestLibrary().tag("b", JsonValue("y")), {});
    EXPECT_TRUE(plan.isEmpty());
    EXPECT_TRUE(plan.kinds().empty());
    // Asking for a kind the plan does not hold gives an empty map, so callers need not look at
    // kinds() first.
    EXPECT_TRUE(plan.renamesOf("tag").empty());
    EXPECT_EQ(plan.summary(), JoinSummary{});
    EXPECT_EQ(plan.toString(), "JoinPlan(JoinSummary(canzoni: 0, versioni: 0, etichette: 0, raccolte: 0, scalette: 0))");
}

TEST(JoinPlanTest, KindsComeInPlanningOrderAndTheSummaryCountsThem) {
    // The kinds are listed out of order, and planOf passes them on alphabetically, with "score"
    // ahead of "tag". The order expected below can therefore come only from JoinPlan.
    const JoinPlan plan = planOf({{"setlist_item", "i", "j"},
                                  {"song", "s", "t"},
                                  {"tag", "a", "b"},
                                  {"setlist_tag", "f", "g"},
                                  {"score", "v", "w"},
                                  {"score", "v2", "w2"},
                                  {"collection", "c", "d"},
                                  {"setlist", "p", "q"}});
    EXPECT_EQ(plan.kinds(),
              (std::vector<std::string>{"collection", "tag", "setlist_tag", "score", "song", "setlist", "setlist_item"}));
    // The two score renames give the first 2; tag and setlist_tag add up to the second. The counts
    // sum to 7 for 8 renames, because the setlist_item has no count of its own.
    EXPECT_EQ(plan.summary(), (JoinSummary{1, 2, 2, 1, 1}));
    EXPECT_EQ(plan.summary().toString(), "JoinSummary(canzoni: 1, versioni: 2, etichette: 2, raccolte: 1, scalette: 1)");
    // Kinds given with no renames are dropped.
    EXPECT_EQ(JoinPlan({{"tag", UuidRenames{}}}), JoinPlan());
}

TEST(JoinPlanTest, ASummaryIsAValue) {
    EXPECT_EQ((JoinSummary{1, 2, 3, 4, 5}), (JoinSummary{1, 2, 3, 4, 5}));
    // The last two numbers are swapped, so the totals agree and only a comparison field by field
    // tells the two apart.
    EXPECT_NE((JoinSummary{1, 2, 3, 4, 5}), (JoinSummary{1, 2, 3, 5, 4}));
    EXPECT_EQ((JoinSummary{1, 2, 3, 4, 5}).hash(), (JoinSummary{1, 2, 3, 4, 5}).hash());
}

}  // namespace
}  // namespace bramet
