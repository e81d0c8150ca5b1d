/*
 * Pins how blocks of text lines are read as tab staves and when a block is refused. The parser
 * splits a block into systems and yields for each its labels, notes, links, marks, bars, counts
 * and gaps, with columns counted from the opening bar as 0. Small formatters turn these lists into
 * short strings, so that a table row can state a whole result. The column window used for drawing
 * is checked against a plain scan of the same lists.
 */
#include "features/songs/domain/utils/tab/tab_staff.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bramet {
namespace {

// Compact forms that keep the tables readable:
//   note  "7@3"  + ":w5" (width other than its text) + ":ghost" / ":harm" / ":muted"
//         + ":tap" + ":bend2" / ":bend" (no amount) + "r" (release) + "p" (prebend) + ":vib6"
//   link  "hammerOn@4:0>1" with "-" for a missing end
//   mark  "'h'@4"
std::string noteForm(const TabNote& n) {
    std::string out = n.text + "@" + std::to_string(n.column);
    // Width is the number of columns the whole notation covers: "7b9" has the text 7 and width 3,
    // printed as "7@3:w3:bend2". It is left out when it equals the length of the text.
    if (n.width != static_cast<int>(n.text.size())) out += ":w" + std::to_string(n.width);
    if (n.kind == TabNoteKind::ghost) out += ":ghost";
    if (n.kind == TabNoteKind::harmonic) out += ":harm";
    if (n.kind == TabNoteKind::muted) out += ":muted";
    if (n.tapped) out += ":tap";
    if (n.bend) {
        // Without an amount ":bend" stands alone, so an unknown amount cannot be mistaken for a
        // number.
        out += ":bend" + (n.bend->amount ? std::to_string(*n.bend->amount) : std::string());
        if (n.bend->release) out += "r";
        if (n.bend->prebend) out += "p";
    }
    // The column of the last wave sign, which may lie past fillers and even a bar: "5-|-~~-" gives
    // 8.
    if (n.vibratoEnd) out += ":vib" + std::to_string(*n.vibratoEnd);
    return out;
}

std::string linkKind(TabLinkKind kind) {
    // Keeps the part after the dot, "hammerOn" from "TabLinkKind.hammerOn". With no dot, find
    // returns npos, npos + 1 wraps to 0 and the whole name stays.
    std::string s(toString(kind));
    return s.substr(s.find('.') + 1);
}

// The ends of a link are indices into the notes of the whole staff, not positions on one string.
std::string end(const std::optional<int>& i) { return i ? std::to_string(*i) : "-"; }

// Notes keep the order of the staff's list, so the expected strings pin the order along the string
// as well.
std::string notesOn(const TabStaff& staff, int stringIndex) {
    std::string out;
    for (const auto& n : staff.notes()) {
        if (n.stringIndex != stringIndex) continue;
        if (!out.empty()) out += " ";
        out += noteForm(n);
    }
    return out;
}

std::string linksOf(const TabStaff& staff) {
    std::string out;
    for (const auto& l : staff.links()) {
        if (!out.empty()) out += " ";
        out += linkKind(l.kind) + "@" + std::to_string(l.column) + ":" + end(l.from) + ">" + end(l.to);
    }
    return out;
}

std::string marksOf(const TabStaff& staff) {
    std::string out;
    for (const auto& m : staff.marks()) {
        if (!out.empty()) out += " ";
        out += "'" + m.text + "'@" + std::to_string(m.column);
    }
    return out;
}

// A double bar is one entry at the column of its second "|": bars at 13 and 14 print as "14d".
std::string barsOf(const TabStaff& staff) {
    std::string out;
    for (const auto& b : staff.bars()) {
        if (!out.empty()) out += " ";
        out += std::to_string(b.column) + (b.isDouble ? "d" : "");
    }
    return out;
}

// A six-string staff whose first string is `line`; the other strings copy
// its bar lines and carry plain notes after it, so that a stray mark on the
// line under test never tips the whole staff into plain text.
std::vector<std::string> staffLinesWith(const std::string& line) {
    // The line must contain a bar; without one, find gives npos and the string constructor throws.
    // Blanks as wide as the label put the opening bars of all six strings in one column.
    const auto bar = line.find('|');
    std::string plain(bar, ' ');
    for (std::size_t i = bar; i < line.size(); ++i) plain += line[i] == '|' ? '|' : '-';
    // Ten notes on each of five strings add 50 recognised ones. As one unrecognised character in
    // ten is still accepted, a few stray marks on the tested line stay well under the limit.
    plain += "----0-0-0-0-0-0-0-0-0-0";
    std::vector<std::string> lines{line};
    for (int i = 0; i < 5; ++i) lines.push_back(plain);
    return lines;
}

struct LineCase {
    const char* line;
    const char* notes;
    const char* links;
    const char* marks;
};

// A link needs its sign next to its notes: "5h7" links columns 3 and 5, while in "5h-7" the h
// becomes a mark. A slide may lack an end: "5/-" has no target, and in "5/|-7-" the bar keeps the
// 7 from becoming one. A blank cuts as well, so in "5 /7" the slide has no start. A hammer-on
// without a first note, as in "h7", is no link at all.
TEST(TabStaffParseTest, readsNotationOfOneStringLine) {
    // "30" is one fret, "45" splits into 4 and 5, and "123" stays a mark. A leading 0 stands
    // alone, so "012" gives 0 and 12. Two x are two muted notes, but three are a word. Bend
    // amounts are in semitones: "7b9" gives 2 and "half" gives 1, while in "7b10-full" the fret
    // difference of 3 wins over the word.
    const LineCase cases[] = {
        {"e|--5h7--|", "5@3 7@5", "hammerOn@4:0>1", ""},
        {"|--5p3--", "5@3 3@5", "pullOff@4:0>1", ""},
        {"|--5h-7--", "5@3 7@6", "", "'h'@4"},
        {"|--5/7--", "5@3 7@5", "slideUp@4:0>1", ""},
        {"|--7\\5--", "7@3 5@5", "slideDown@4:0>1", ""},
        {"|--5s7--", "5@3 7@5", "slide@4:0>1", ""},
        {"|--5/---", "5@3", "slideUp@4:0>-", ""},
        {"|--/7--", "7@4", "slideUp@3:->0", ""},
        {"|-- 5 /7", "5@4 7@7", "slideUp@6:->1", ""},
        {"|--5/|-7-", "5@3 7@7", "slideUp@4:0>-", ""},
        {"|--h7--", "7@4", "", "'h'@3"},
        {"|--7b9--", "7@3:w3:bend2", "", ""},
        {"|--7b9r7--", "7@3:w5:bend2r", "", ""},
        {"|--9r7--", "9@3:w3:bend2rp", "", ""},
        {"|--7pb9r7--", "7@3:w6:bendrp", "", ""},
        {"|--7b(9)--", "7@3:w5:bend2", "", ""},
        {"|--7b--", "7@3:w2:bend", "", ""},
        {"|--7b full", "7@3:w2:bend2", "", ""},
        {"|--7b half", "7@3:w2:bend1", "", ""},
        {"|--7b\u00BD", "7@3:w2:bend1", "", ""},
        {"|--7b10-full", "7@3:w4:bend3", "", ""},
        {"|--7 full", "7@3", "", "'full'@5"},
        {"|--b7--", "7@4", "", "'b'@3"},
        {"|--(5)--", "5@3:w3:ghost", "", ""},
        {"|--<12>--", "12@3:w4:harm", "", ""},
        {"|--X--", "x@3:muted", "", ""},
        {"|--12--", "12@3", "", ""},
        {"|--30--", "30@3", "", ""},
        {"|--45--", "4@3 5@4", "", ""},
        {"|--123--", "", "", "'123'@3"},
        {"|--012--", "0@3 12@4", "", ""},
        {"|--0555--", "0@3 5@4 5@5 5@6", "", ""},
        {"|--5~~~--|", "5@3:vib6", "", ""},
        {"|--5-|-~~-", "5@3:vib8", "", ""},
        {"|--t5--", "5@4:tap", "", ""},
        {"|--x-x-x--", "x@3:muted x@5:muted x@7:muted", "", ""},
        {"|--xx--", "x@3:muted x@4:muted", "", ""},
        {"|--xxx--", "", "", "'xxx'@3"},
        {"|--5--let ring", "5@3", "", "'let'@6 'ring'@10"},
        {"|--5--*--?--", "5@3", "", "'*'@6 '?'@9"},
        {"|--5h*-7", "5@3 7@7", "", "'h'@4 '*'@5"},
        {"|--5h(7)--", "5@3 7@5:w3:ghost", "hammerOn@4:0>1", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        auto staves = TabStaff::parseBlock(staffLinesWith(c.line));
        ASSERT_TRUE(staves.has_value());
        ASSERT_EQ(staves->size(), 1u);
        const auto& staff = staves->front();
        EXPECT_EQ(notesOn(staff, 0), c.notes);
        // The copied strings hold just dashes, bars and separate notes, so the links of the whole
        // staff are those of the tested line.
        EXPECT_EQ(linksOf(staff), c.links);
        // Not marksOf, because that would list the marks of all strings.
        std::string marks;
        for (const auto& m : staff.marks()) {
            if (m.stringIndex != 0) continue;
            if (!marks.empty()) marks += " ";
            marks += "'" + m.text + "'@" + std::to_string(m.column);
        }
        EXPECT_EQ(marks, c.marks);
    }
}

TEST(TabStaffParseTest, readsAFullSixStringStaff) {
    const std::vector<std::string> block{
        "  1 & 2 & 3",
        "e|--5h7--|----||",
        "B|--5----|-8--||",
        "G|-------|----||",
        "D|-------|----||",
        "A|-------|----||",
        "E|-0-----|----||",
    };
    auto staves = TabStaff::parseBlock(block);
    ASSERT_TRUE(staves.has_value());
    ASSERT_EQ(staves->size(), 1u);
    const auto& s = staves->front();
    EXPECT_EQ(s.labels(), (std::vector<std::string>{"e", "B", "G", "D", "A", "E"}));
    EXPECT_EQ(s.labelColumns(), 1);
    EXPECT_EQ(s.width(), 15);
    EXPECT_EQ(barsOf(s), "0 8 14d");
    EXPECT_EQ(notesOn(s, 0), "5@3 7@5");
    EXPECT_EQ(notesOn(s, 1), "5@3 8@10");
    // String 0 is the first string line; the count line above it takes no index, so 5 is the low
    // E.
    EXPECT_EQ(notesOn(s, 5), "0@2");
    EXPECT_EQ(linksOf(s), "hammerOn@4:0>1");
    // Count columns are shifted by the label width like the notes: the 1 is character 2 of its
    // line and lands at 2 - 1 = 1.
    EXPECT_EQ(s.counts(), (std::vector<TabCount>{{1, "1"}, {3, "&"}, {5, "2"}, {7, "&"}, {9, "3"}}));
    EXPECT_TRUE(s.gaps().empty());
}

// A run of open strings pasted on one line, far longer than any real tab:
// read in one pass, one note per digit, without deep recursion.
TEST(TabStaffParseTest, readsAVeryLongRunOfOpenStringsNoteByNote) {
    // The bar is column 0, so the zeros fill columns 1 to 100000 and "12" begins at 100001. The
    // other strings have two more dashes than there are zeros, which lines up the closing bars.
    constexpr std::size_t kRun = 100'000;
    const std::vector<std::string> block{
        "e|" + std::string(kRun, '0') + "12|",
        "B|" + std::string(kRun + 2, '-') + "|",
        "G|" + std::string(kRun + 2, '-') + "|",
    };
    auto staves = TabStaff::parseBlock(block);
    ASSERT_TRUE(staves.has_value());
    ASSERT_EQ(staves->size(), 1u);
    std::size_t onFirst = 0;
    const TabNote* last = nullptr;
    for (const auto& note : staves->front().notes()) {
        if (note.stringIndex != 0) continue;
        ++onFirst;
        // Ends up at the last listed note of the string. The pointer leads into the staff and
        // stays valid because staves is not changed afterwards.
        last = &note;
    }
    EXPECT_EQ(onFirst, kRun + 1) << "every 0 alone, then 12";
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->text, "12");
    EXPECT_EQ(last->column, static_cast<int>(kRun) + 1);
}

TEST(TabStaffParseTest, readsFourStringRaggedLinesWithGaps) {
    // Bass tab, lines of different lengths, unlabelled, blanks in every line at column 5.
    const std::vector<std::string> block{
        "  |--3-- -5-|--7",
        "  |----- ---|",
        "  |-3--- ---|-----5--",
        "  |----- -0-",
    };
    auto staves = TabStaff::parseBlock(block);
    ASSERT_TRUE(staves.has_value());
    const auto& s = staves->front();
    EXPECT_EQ(s.labels(), (std::vector<std::string>(4, "")));
    // The two blanks before the bars count as label columns although no string has a label.
    EXPECT_EQ(s.labelColumns(), 2);
    // The longest line sets the width. The third has 19 columns from its bar on, while the fourth
    // already ends at column 9.
    EXPECT_EQ(s.width(), 19);
    // A gap must be blank on all lines. With the opening bar as column 0 that is column 6, which
    // follows the five columns after the bar.
    EXPECT_EQ(s.gaps(), (std::set<int>{6}));
    // Column 10 has "|" on three of four lines; column 0 on all.
    EXPECT_EQ(barsOf(s), "0 10");
    EXPECT_EQ(notesOn(s, 0), "3@3 5@8 7@13");
    EXPECT_EQ(notesOn(s, 2), "3@2 5@16");
    EXPECT_EQ(notesOn(s, 3), "0@8");
}

TEST(TabStaffParseTest, splitsABlockIntoSystems) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        std::vector<std::size_t> stringCounts;   // per staff
        std::vector<std::size_t> countTokens;    // per staff
    };
    const std::vector<std::string> six{"e|-0-|", "B|-1-|", "G|-0-|", "D|-2-|", "A|-3-|", "E|---|"};
    // Takes the first list by value, so the shared six strings stay unchanged for the other cases.
    auto joined = [](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // A new system begins after a blank line or where the labels start over. A count line belongs
    // to the strings below it, but one after the last system goes to that system. Six lines
    // without labels or blank lines give no sign of a new start, so they stay one staff.
    const Case cases[] = {
        {"blank line separates", joined(joined(six, {""}), six), {6, 6}, {0, 0}},
        {"labels start again", joined(six, six), {6, 6}, {0, 0}},
        {"count line goes with the second", joined(joined(six, {"  1 & 2"}), six), {6, 6}, {0, 3}},
        {"count line after the last system", joined(joined(six, six), {"  1 + 2"}), {6, 6}, {0, 3}},
        {"unlabelled lines stay one staff",
         {"|-0-|", "|-1-|", "|-0-|", "|-2-|", "|-0-|", "|-1-|"},
         {6},
         {0}},
        {"trailing and leading blank lines", joined(joined({"", "   "}, six), {"", ""}), {6}, {0}},
        {"four strings twice",
         {"G|-0-|", "D|-2-|", "A|-3-|", "E|---|", "G|-0-|", "D|-2-|", "A|-3-|", "E|---|"},
         {4, 4},
         {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto staves = TabStaff::parseBlock(c.lines);
        ASSERT_TRUE(staves.has_value());
        // An ASSERT, because the loop below uses the staff number to index both expected lists.
        ASSERT_EQ(staves->size(), c.stringCounts.size());
        for (std::size_t i = 0; i < staves->size(); ++i) {
            EXPECT_EQ(static_cast<std::size_t>((*staves)[i].stringCount()), c.stringCounts[i]);
            EXPECT_EQ((*staves)[i].counts().size(), c.countTokens[i]);
        }
    }
}

TEST(TabStaffParseTest, rejectsBlocksThatAreNotTablature) {
    const std::vector<std::string> six{"e|-0-|", "B|-1-|", "G|-0-|", "D|-2-|", "A|-3-|", "E|---|"};
    // Appends to a staff that would be accepted by itself, so the extra lines are the cause of the
    // refusal.
    auto with = [&](std::vector<std::string> extra) {
        auto lines = six;
        lines.insert(lines.end(), extra.begin(), extra.end());
        return lines;
    };
    struct Case {
        const char* name;
        std::vector<std::string> lines;
    };
    // A single bad group refuses the whole block: six good strings do not make up for two stray
    // ones after a blank line. Two strings are too few and nine too many, while three are accepted
    // elsewhere in these tests. A count line may stand above or below the strings but not between
    // them.
    const Case cases[] = {
        {"empty block", {}},
        {"only blank lines", {"", "  "}},
        {"two string lines", {"|-0-|", "|-1-|"}},
        {"nine string lines", std::vector<std::string>(9, "|-0-|")},
        {"a lyric line in the group", with({"la la la"})},
        {"a good staff and a bad one", with({"", "|-0-|", "|-1-|"})},
        {"count line between strings", {"e|-0-|", "B|-1-|", "1 & 2", "G|-0-|", "D|-2-|"}},
        {"two count lines before strings", {"1 & 2", "1 & 2", "|-0-|", "|-1-|", "|-0-|"}},
        {"mostly symbols", {"|-%$%$%-|", "|-#@#@#-|", "|-%%%%%-|"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(TabStaff::parseBlock(c.lines).has_value());
    }
}

TEST(TabStaffParseTest, acceptsAtMostOneUnrecognisedCharacterInTen) {
    // Nine muted notes and one "%": exactly at the limit. Eight are not enough.
    const std::vector<std::string> nine{"|x-x-x-x-x-x-x-x-x-%", "|-", "|-"};
    const std::vector<std::string> eight{"|x-x-x-x-x-x-x-x-%", "|-", "|-"};
    // A word counts as recognised, whatever it says.
    const std::vector<std::string> word{"|xxxxxxxxx%", "|-", "|-"};
    EXPECT_TRUE(TabStaff::parseBlock(word).has_value());
    EXPECT_TRUE(TabStaff::parseBlock(nine).has_value());
    // One in nine is over the limit. Dashes and bars stay out of the total; if they counted, the
    // "%" would be one of 18 characters on its line and the staff would pass.
    EXPECT_FALSE(TabStaff::parseBlock(eight).has_value());
}

TEST(TabStaffParseTest, acceptsWordsAndFillerOnlyStaves) {
    auto words = TabStaff::parseBlock({"e|--5--let ring--|", "B|-----------------|", "G|-----------------|"});
    ASSERT_TRUE(words.has_value());
    // A blank ends a word, so "let ring" becomes two marks, each with the column of its first
    // letter.
    EXPECT_EQ(marksOf(words->front()), "'let'@6 'ring'@10");

    // With neither notes nor symbols there is nothing unrecognised, so a staff of bare dashes and
    // bars is accepted.
    auto fillers = TabStaff::parseBlock({"|----|----|", "|----|----|", "|----|----|"});
    ASSERT_TRUE(fillers.has_value());
    EXPECT_TRUE(fillers->front().notes().empty());
    EXPECT_EQ(barsOf(fillers->front()), "0 5 10");
}

TEST(TabStaffParseTest, keepsNonAsciiMarksWhole) {
    // One emoji is two UTF-16 units: a single mark, counted twice as unrecognised.
    const std::string line = "|-1-2-3-4-5-6-7-8-9-10-11-12-13-14-15-16-17-18-\U0001F3B8-";
    auto staves = TabStaff::parseBlock({line, "|-", "|-"});
    ASSERT_TRUE(staves.has_value());
    ASSERT_EQ(staves->front().marks().size(), 1u);
    EXPECT_EQ(staves->front().marks()[0].text, "\U0001F3B8");
    // Everything before the emoji is ASCII, so its byte offset in the line equals its column.
    EXPECT_EQ(staves->front().marks()[0].column, static_cast<int>(line.find("\U0001F3B8")));
    // The emoji has 4 bytes in UTF-8 but takes 2 columns, hence the correction.
    EXPECT_EQ(staves->front().width(), static_cast<int>(line.size()) - 4 + 2);
}

TEST(TabStaffParseTest, valueOperations) {
    // a and b are parsed separately from the same text and must still compare equal. c differs in
    // one letter, which makes its link a pull-off.
    auto a = TabStaff::parseBlock(staffLinesWith("e|--5h7--|"));
    auto b = TabStaff::parseBlock(staffLinesWith("e|--5h7--|"));
    auto c = TabStaff::parseBlock(staffLinesWith("e|--5p7--|"));
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(*a, *b);
    EXPECT_EQ(std::hash<TabStaff>{}(a->front()), std::hash<TabStaff>{}(b->front()));
    EXPECT_NE(*a, *c);
    EXPECT_EQ(a->front().links()[0].toString(),
              "TabLink(stringIndex: 0, kind: TabLinkKind.hammerOn, column: 4, from: 0, to: 1)");
    EXPECT_EQ(a->front().notes()[0].toString(),
              "TabNote(stringIndex: 0, column: 3, width: 1, text: 5, kind: TabNoteKind.fret, tapped: false, "
              "bend: null, vibratoEnd: null)");
}

// A string line may have blanks before its label, and a sharp is allowed in it, but H is not a
// label. A count line needs both a digit and a "&" or "+": "1 2 3" lacks the sign and "& +" the
// digit.
TEST(TabStaffPatternsTest, stringAndCountLines) {
    EXPECT_TRUE(tabStringLinePattern().test(std::string_view("e|---")));
    EXPECT_TRUE(tabStringLinePattern().test(std::string_view("  F# |---")));
    EXPECT_FALSE(tabStringLinePattern().test(std::string_view("H|---")));
    EXPECT_TRUE(tabCountLinePattern().test(std::string_view("1 & 2 & 3 +")));
    EXPECT_FALSE(tabCountLinePattern().test(std::string_view("1 2 3")));
    EXPECT_FALSE(tabCountLinePattern().test(std::string_view("& +")));
}


// Drawing a system looks only at the window of its columns: the window must
// hold exactly what lies there, whatever the order the staff lists it in.
TEST(TabStaffWindowTest, holdsExactlyWhatLiesInTheColumns) {
    const auto staves = TabStaff::parseBlock({"   1 & 2 &  3   &",
                                              "e|-3h5-|-7/9-||-5~~-x-|",
                                              "B|-1---|-10--||----*--|",
                                              "G|---0-|-let ring-|---|"});
    ASSERT_TRUE(staves);
    const TabStaff& staff = staves->front();
    // Makes sure the staff has something to find; with empty lists the comparisons below would
    // hold without testing anything.
    ASSERT_GE(staff.notes().size(), 6u);
    ASSERT_GE(staff.links().size(), 2u);
    // The reference result: indices, in the staff's own order, of the items whose column lies in
    // from to to, both included. Items without a column are skipped. The window must return its
    // indices in the same ascending order.
    auto expected = [](const auto& items, auto columnOf, int from, int to) {
        std::vector<std::size_t> out;
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (auto c = columnOf(items[i]); c && *c >= from && *c <= to) out.push_back(i);
        }
        return out;
    };
    auto own = [](const auto& item) { return std::optional<int>(item.column); };
    // The end that counts is the from note, or the to note if from is missing. It can fall in
    // another window than the sign: in "-7/9-" the 7 is at column 8 and the slash at 9, so the
    // window -1..8 lists the link under linkEnds but not under links. This lambda hides the
    // function end above.
    auto end = [&](const TabLink& link) -> std::optional<int> {
        const auto note = link.from ? link.from : link.to;
        if (!note) return std::nullopt;
        return staff.notes()[static_cast<std::size_t>(*note)].column;
    };
    // Starts one column before the staff and runs to one past its last column, so windows that
    // reach outside on either side are covered. Their lengths are 1, 4, 7 and so on, as to begins
    // at from and grows by 3.
    for (int from = -1; from <= staff.width(); ++from) {
        for (int to = from; to <= staff.width(); to += 3) {
            SCOPED_TRACE(std::to_string(from) + ".." + std::to_string(to));
            const auto w = staff.window(from, to);
            EXPECT_EQ(w.notes, expected(staff.notes(), own, from, to));
            EXPECT_EQ(w.links, expected(staff.links(), own, from, to));
            EXPECT_EQ(w.linkEnds, expected(staff.links(), end, from, to));
            EXPECT_EQ(w.bars, expected(staff.bars(), own, from, to));
            EXPECT_EQ(w.marks, expected(staff.marks(), own, from, to));
            EXPECT_EQ(w.counts, expected(staff.counts(), own, from, to));
        }
    }
}

}  // namespace
}  // namespace bramet
