// Rows and their merge: registers by stamp, heads as a set of revisions, and
// what a row shows (primary head, alive, conflicts).

#include "features/sync/domain/sync_merge.hpp"

#include <gtest/gtest.h>

namespace bramet {
namespace {

// Checks the merge from its smallest part upwards: two registers, two sets of heads, then whole
// states made of rows. Short builders make stamps, heads and rows, so that a case shows just the
// milliseconds, revisions and ancestors that decide it. Results are compared by value, by order
// where the order is part of the promise, and by object address where the merge must hand back one
// of its inputs. The last tests read a row after the merge: whether it is alive, which head it
// shows and which heads are in conflict.
Hlc mergeAt(std::int64_t millis, std::string node = "x") { return Hlc(millis, 0, node); }
// The stamp always has counter 0 and node "x", so two heads with the same milliseconds have
// exactly equal stamps. Note that content comes last here but second in the constructor of
// ContentHead.
ContentHead mergeHead(std::string rev, std::int64_t millis, std::vector<std::string> ancestors = {},
                 std::string content = "c") {
    return ContentHead(std::move(rev), std::move(content), std::move(ancestors), mergeAt(millis));
}
// States hold rows through shared pointers to const, which lets a merge pass on a row object
// instead of copying it.
SyncRowPtr rowOf(std::vector<SyncRow::Field> fields, std::vector<ContentHead> heads = {},
                 std::vector<std::string> absorbed = {}) {
    return std::make_shared<const SyncRow>(std::move(fields), std::move(heads), std::move(absorbed));
}
// Keeps the order of the heads, so a comparison with a list of revisions also checks the order.
std::vector<std::string> revs(const std::vector<ContentHead>& heads) {
    std::vector<std::string> out;
    for (const ContentHead& h : heads) out.push_back(h.rev());
    return out;
}

const RowId kMergeSong("song", "s1");

TEST(SyncRow, EqualityIgnoresOrderAndCollapsesRepeats) {
    // The two rows differ in field order, in head order, in a repeated r2 and p, and in 3 against
    // 3.0. All of these count as equal.
    const SyncRow a({{"t", Reg(3, mergeAt(1))}, {"u", Reg("x", mergeAt(2))}}, {mergeHead("r1", 1), mergeHead("r2", 2)}, {"q", "p"});
    const SyncRow b({{"u", Reg("x", mergeAt(2))}, {"t", Reg(3.0, mergeAt(1))}}, {mergeHead("r2", 2), mergeHead("r1", 1), mergeHead("r2", 2)},
                    {"p", "q", "p"});
    EXPECT_EQ(a, b);
    // Equal rows must hash alike, so the hash too has to ignore order, repeats and the integer or
    // double form of a number.
    EXPECT_EQ(a.hash(), b.hash());
    EXPECT_EQ(b.heads().size(), 2u);
    EXPECT_EQ(b.absorbed().size(), 2u);
    // Same first field but no second one, no heads and no absorbed revisions: ignoring order must
    // not go as far as ignoring missing parts.
    EXPECT_FALSE(a == SyncRow({{"t", Reg(3, mergeAt(1))}}));
}

TEST(SyncRow, WithFieldAddsLastOrReplacesInPlace) {
    const SyncRow row({{"a", Reg(1, mergeAt(1))}, {"b", Reg(2, mergeAt(1))}}, {mergeHead("r", 1)});
    const SyncRow added = row.withField("c", Reg(3, mergeAt(2)));
    ASSERT_EQ(added.fields().size(), 3u);
    EXPECT_EQ(added.fields()[2].first, "c");
    // A replaced field keeps its index, here 0, while a new name goes to the end. The original row
    // is used again afterwards, as each call returns another row.
    const SyncRow replaced = row.withField("a", Reg(9, mergeAt(3)));
    ASSERT_EQ(replaced.fields().size(), 2u);
    EXPECT_EQ(replaced.fields()[0].first, "a");
    EXPECT_EQ(replaced.fields()[0].second.value().asInt(), 9);
    EXPECT_EQ(replaced.heads(), row.heads());
    EXPECT_EQ(row.withHeads({}).fields().size(), 2u);
}

TEST(SyncRow, TextForms) {
    EXPECT_EQ(RowId("song", "u1").toString(), "RowId(song, u1)");
    // The map is given as b, a and printed as a, b; the ancestors z, a below are sorted too. The
    // stamp is padded to 13 digits of milliseconds and 5 of counter.
    EXPECT_EQ(Reg(JsonValue::map({{"b", 1}, {"a", "x"}}), Hlc(1, 2, "n")).toString(),
              "Reg({\"a\":\"x\",\"b\":1} @ 0000000000001-00002-n)");
    EXPECT_EQ(ContentHead("r", "k", {"z", "a"}, Hlc(1, 0, "n")).toString(),
              "ContentHead(r [k] <- [a, z] @ 0000000000001-00000-n)");
    EXPECT_EQ(SyncRow({{"t", Reg(1, Hlc(1, 0, "n"))}}, {}, {"q"}).toString(),
              "SyncRow(fields: {t: Reg(1 @ 0000000000001-00000-n)}, heads: {}, absorbed: {q})");
    EXPECT_EQ(SyncState({{kMergeSong, SyncRow::empty()}}).toString(), "SyncState(1 righe)");
}

TEST(MergeRegs, Rules) {
    struct Case {
        const char* name;
        Reg a;
        Reg b;
        const char* winner;  // "a" or "b"
    };
    // Stamps decide first, with the node breaking equal milliseconds; then the greater value text;
    // and if the values are equal as JSON, the first argument stays. The first two levels are
    // tried with the winner on both sides, so a merge that just favours one side fails.
    const std::vector<Case> cases = {
        {"greater stamp wins", Reg("x", mergeAt(10, "x")), Reg("y", mergeAt(12, "y")), "b"},
        {"greater stamp wins on the first side", Reg("x", mergeAt(12)), Reg("y", mergeAt(10)), "a"},
        {"equal stamps, greater text", Reg("a", mergeAt(5)), Reg("b", mergeAt(5)), "b"},
        {"equal stamps, greater text on the first side", Reg("b", mergeAt(5)), Reg("a", mergeAt(5)), "a"},
        {"equal stamps and JSON-equal values keep the first", Reg(2, mergeAt(5)), Reg(2.0, mergeAt(5)), "a"},
        {"node breaks equal millis", Reg("x", mergeAt(5, "b")), Reg("y", mergeAt(5, "a")), "a"},
    };
    for (const Case& c : cases) {
        // The result is a reference to one of the two arguments, so the test compares addresses.
        // Comparing values could not tell which side won between 2 and 2.0. Both registers live in
        // the table and outlast the reference.
        const Reg& w = mergeRegs(c.a, c.b);
        EXPECT_EQ(&w, std::string(c.winner) == "a" ? &c.a : &c.b) << c.name;
    }
}

TEST(MergeHeadSets, Cases) {
    struct Case {
        const char* name;
        std::vector<ContentHead> first;
        std::vector<ContentHead> second;
        std::vector<std::string> absorbed;
        std::vector<std::string> revs;
    };
    // A head goes when its revision is absorbed or when another head names it as an ancestor. Its
    // own name among its ancestors does not count. In the fifth row b is absorbed and yet still
    // removes its ancestor a, so nothing is left. The last row fixes the order: heads of the first
    // side, then new ones of the second, with the shared b listed once.
    const std::vector<Case> cases = {
        {"concurrent heads both stay", {mergeHead("a", 1)}, {mergeHead("b", 2)}, {}, {"a", "b"}},
        {"an ancestor disappears", {mergeHead("a", 1)}, {mergeHead("b", 2, {"a"})}, {}, {"b"}},
        {"absorbed on one side only", {mergeHead("a", 1), mergeHead("b", 2)}, {}, {"a"}, {"b"}},
        {"own rev as ancestor does not drop it", {mergeHead("a", 1, {"a"})}, {}, {}, {"a"}},
        {"superseded by an absorbed head stays superseded", {mergeHead("a", 1), mergeHead("b", 2, {"a"})}, {}, {"b"}, {}},
        {"collection order", {mergeHead("b", 1)}, {mergeHead("a", 2), mergeHead("b", 1)}, {}, {"b", "a"}},
    };
    for (const Case& c : cases) EXPECT_EQ(revs(mergeHeadSets(c.first, c.second, c.absorbed)), c.revs) << c.name;
}

TEST(MergeHeadSets, SameRevJoinsContentAncestorsAndStamp) {
    // One revision with different details on the two sides becomes a single head: the ancestors
    // are united and the later stamp, 7, is kept.
    const auto merged = mergeHeadSets({mergeHead("r", 5, {"p"}, "aaa")}, {mergeHead("r", 7, {"q"}, "bbb")}, {});
    ASSERT_EQ(merged.size(), 1u);
    EXPECT_EQ(merged[0].content(), "bbb");
    EXPECT_EQ(merged[0].hlc(), mergeAt(7));
    EXPECT_EQ(merged[0].ancestors(), (std::vector<std::string>{"p", "q"}));
    // Here the winning head is on the first side instead of the second, so the result cannot come
    // from argument order.
    const auto other = mergeHeadSets({mergeHead("r", 7, {"q"}, "zzz")}, {mergeHead("r", 5, {"p"}, "bbb")}, {});
    EXPECT_EQ(other[0].content(), "zzz");
    EXPECT_EQ(other[0].hlc(), mergeAt(7));
}

TEST(MergeHeadSets, ManyHeadsGoThroughHashedLookups) {
    std::vector<ContentHead> first;
    std::vector<ContentHead> second;
    for (int k = 0; k < 200; ++k) first.push_back(mergeHead("r" + std::to_string(k), k));
    // The ranges overlap in r100 to r199, and head k names r(k-100) as its ancestor, which gives
    // 300 distinct revisions in all.
    for (int k = 100; k < 300; ++k) second.push_back(mergeHead("r" + std::to_string(k), k, {"r" + std::to_string(k - 100)}));
    // r0..r199 are each named by a head of second; r200..r299 stay.
    const auto merged = mergeHeadSets(first, second, {"r250"});
    // Of 300 revisions 200 are named as ancestors and r250 is absorbed, which leaves 99. This
    // needs superseded heads to count as well: r0 to r99 are named by heads that are themselves
    // replaced, and r150 is named by the absorbed r250.
    EXPECT_EQ(merged.size(), 99u);
    EXPECT_EQ(merged.front().rev(), "r200");
}

TEST(MergeStates, FieldsByStampAndOneSidedRowsAndFields) {
    // The shared row has one field on both sides and one on each side alone, and each state also
    // has a row of its own. The field order differs in the second state, so the positions checked
    // below show whose order is kept.
    const SyncState a({{kMergeSong, rowOf({{"title", Reg("x", mergeAt(10, "x"))}, {"only_a", Reg(1, mergeAt(1))}})},
                       {RowId("song", "a_only"), rowOf({{"t", Reg(1, mergeAt(1))}})}});
    const SyncState b({{RowId("song", "b_only"), rowOf({{"t", Reg(2, mergeAt(1))}})},
                       {kMergeSong, rowOf({{"only_b", Reg(2, mergeAt(1))}, {"title", Reg("y", mergeAt(12, "y"))}})}});
    const SyncState m = mergeStates(a, b);
    ASSERT_EQ(m.size(), 3u);
    // Rows and fields of the first state come first in its order, followed by those found in the
    // second state alone.
    EXPECT_EQ(m.rows()[0].first, kMergeSong);
    EXPECT_EQ(m.rows()[1].first, RowId("song", "a_only"));
    EXPECT_EQ(m.rows()[2].first, RowId("song", "b_only"));
    const SyncRow& song = **m.find(kMergeSong);
    ASSERT_EQ(song.fields().size(), 3u);
    EXPECT_EQ(song.fields()[0].first, "title");
    EXPECT_EQ(song.field("title")->value().asString(), "y");
    EXPECT_EQ(song.fields()[1].first, "only_a");
    EXPECT_EQ(song.fields()[2].first, "only_b");
    // Swapping the arguments changes the order of rows and fields but not the contents, and
    // equality of states ignores that order.
    EXPECT_EQ(mergeStates(b, a), m);
}

TEST(MergeStates, IdentityAndSharing) {
    const SyncState a({{kMergeSong, rowOf({{"title", Reg("x", mergeAt(10))}})}});
    // A merge that changes nothing returns the same object, not just an equal one, so a caller can
    // notice cheaply that there is nothing new.
    EXPECT_TRUE(mergeStates(a, a).sameObject(a));
    EXPECT_TRUE(mergeStates(a, SyncState::empty()).sameObject(a));
    EXPECT_TRUE(mergeStates(SyncState::empty(), a).sameObject(a));
    // Equal rows of other objects: the first side's row object is kept.
    const SyncState copy({{kMergeSong, rowOf({{"title", Reg("x", mergeAt(10))}})}});
    const SyncState m = mergeStates(a, copy);
    EXPECT_EQ(m.find(kMergeSong)->get(), a.find(kMergeSong)->get());
}

TEST(IsAlive, Cases) {
    struct Case {
        const char* name;
        SyncRowPtr row;
        bool alive;
    };
    // A deletion holds until some field or head has a later stamp: deleted at 5 with a title at 6
    // is alive, with a title at 4 it is not. The value must be the boolean true; the text "true"
    // and the number 1 leave the row alive.
    const std::vector<Case> cases = {
        {"no deleted register", rowOf({{"title", Reg("t", mergeAt(1))}}), true},
        {"deleted only", rowOf({{"deleted", Reg(true, mergeAt(5))}}), false},
        {"deleted false", rowOf({{"deleted", Reg(false, mergeAt(5))}}), true},
        {"edit after deletion", rowOf({{"deleted", Reg(true, mergeAt(5))}, {"title", Reg("t", mergeAt(6))}}), true},
        {"edit before deletion", rowOf({{"deleted", Reg(true, mergeAt(5))}, {"title", Reg("t", mergeAt(4))}}), false},
        {"head after deletion", rowOf({{"deleted", Reg(true, mergeAt(5))}}, {mergeHead("r", 6)}), true},
        {"head before deletion", rowOf({{"deleted", Reg(true, mergeAt(5))}}, {mergeHead("r", 4)}), false},
        {"the text true", rowOf({{"deleted", Reg("true", mergeAt(5))}}), true},
        {"the number 1", rowOf({{"deleted", Reg(1, mergeAt(5))}}), true},
    };
    for (const Case& c : cases) EXPECT_EQ(isAlive(*c.row), c.alive) << c.name;
}

TEST(PrimaryAndConflictingHeads, NewestFirstTiesByRev) {
    const SyncRow none;
    // A row without heads gives a null pointer, so callers must check before reading the head.
    EXPECT_EQ(primaryHead(none), nullptr);
    const SyncRow tie({}, {mergeHead("a", 5), mergeHead("b", 5)});
    // Both stamps are equal, so the greater revision, b, wins.
    EXPECT_EQ(primaryHead(tie)->rev(), "b");
    const SyncRow one({}, {mergeHead("a", 5)});
    EXPECT_TRUE(conflictingHeads(one).empty());
    // The primary c, at 9, is left out of the conflicts. The others follow newest first: d at 4,
    // then b before a, as both are at 3 and the greater revision goes first.
    const SyncRow three({}, {mergeHead("a", 3), mergeHead("c", 9), mergeHead("b", 3), mergeHead("d", 4)});
    EXPECT_EQ(primaryHead(three)->rev(), "c");
    EXPECT_EQ(revs(conflictingHeads(three)), (std::vector<std::string>{"d", "b", "a"}));
}

}  // namespace
}  // namespace bramet
