/*
 * Checks which lines of a ChordPro song the reader shows, and with which position, chorus state
 * and key. The table cases parse a text, pass it through VisibleScoreLines::of and compare short
 * descriptions, so a failure shows the whole result at once. withoutChords then works on the list
 * that of returns, while hideTabsFor judges the parsed document itself. isCapoLine and repeatNote
 * are tested on single lines built by hand.
 */
#include "features/songs/domain/utils/reading/visible_score_lines.hpp"

#include <gtest/gtest.h>

#include "features/songs/domain/parsers/chordpro_parser.hpp"

namespace bramet {
namespace {

// A compact picture of a visible line: the directive in braces, a tab block
// as "<tab N>", "(empty)", or the segments as "[chord]text" with
// annotations as "[*note]"; then "@index", "C" for chorus, "K=key" and "!"
// for a key change.
std::string describeLines(const VisibleScoreLine& v) {
    std::string out;
    const ChordProLine& l = v.line;
    // A tab block also carries the directive "tab", so this check must come first, or the block
    // would print as a directive.
    if (l.tabLines) {
        out = "<tab " + std::to_string(l.tabLines->size()) + ">";
    } else if (l.directive) {
        out = "{" + *l.directive + "}";
    } else if (l.isEmpty()) {
        out = "(empty)";
    } else {
        for (const auto& s : l.segments) {
            if (s.chord) out += "[" + *s.chord + "]";
            if (s.annotation) out += "[*" + *s.annotation + "]";
            out += s.text;
        }
    }
    // An inserted line, such as a chorus label, has no place in the source and prints "@-".
    out += v.sourceIndex ? " @" + std::to_string(*v.sourceIndex) : " @-";
    if (v.inChorus) out += " C";
    // The key is set from a mid-song change onward; lines under the song's opening key have none,
    // as "[G]One @1" shows below.
    if (v.key) out += " K=" + *v.key;
    if (v.isKeyChange) out += " !";
    return out;
}

std::vector<std::string> describeAll(const std::vector<VisibleScoreLine>& lines) {
    std::vector<std::string> out;
    for (const auto& v : lines) out.push_back(describeLines(v));
    return out;
}

using Lines = std::vector<std::string>;

TEST(VisibleScoreLinesTest, Of) {
    struct Case {
        const char* name;
        // Hidden lines keep their place in the count, so "Line @8" follows eight hidden ones. A
        // closed tab block counts as one line.
        const char* chordPro;
        // When true, fingering lines and headings with nothing but tabs under them go as well:
        // "{c: Riff}" (0) vanishes with its block (3), while "{c: Verse}" (4) stays for "Words"
        // (6).
        bool hideTabs;
        // labelChoruses puts a heading before a bare {soc}, or one named by the value of
        // {start_of_chorus: Refrain}. An existing heading prevents that: "{c: Chorus}" just before
        // joins the chorus, and "{c: Refrain}" just after ends it, so "Sing" then has no "C".
        VisibleLineOptions options;
        Lines expected;
    };
    // By default an empty line shows only if a lyric line follows one: a heading next to it or the
    // end of the song drops it, and a run of them shows once, at the position of the first. Hidden
    // lines in between, such as "{c: }", do not drop it.
    const Case cases[] = {
        {"one empty line between lyric lines", "A\n\n\nB", false, {}, {"A @0", "(empty) @1", "B @3"}},
        {"empty lines around a comment vanish", "A\n\n{c: Verse}\nB", false, {}, {"A @0", "{c: Verse} @2", "B @3"}},
        {"leading and trailing empty lines vanish", "\n\nA\n\n", false, {}, {"A @2"}},
        {"kept empty lines", "\nA\n\n\nB", false, {.keepEmptyLines = true},
         {"(empty) @0", "A @1", "(empty) @2", "(empty) @3", "B @4"}},
        {"metadata, credits, private and empty comments hidden",
         "{title: X}\n{c: with thanks to Jane}\n{x_key_ignored: D}\n{define: G base-fret 1 frets 3 2 0 0 0 3}\n"
         "{define-ukulele: C}\n{c:}\n{comment}\n{ci:   }\nLine",
         false, {}, {"Line @8"}},
        {"capo lines hidden", "{c: Capo 3}\nCapo: III\n{c: Capotasto 2}\n{comment: capo on fret two}\nCAPO 4\nLine", false,
         {}, {"Line @5"}},
        {"near capo lines stay", "{c: Capo}\nCapotasto 2\nDon't fret\n{ci: Capo 3}", false, {},
         {"{c: Capo} @0", "Capotasto 2 @1", "Don't fret @2", "{ci: Capo 3} @3"}},
        {"repeat note", "(Repeat chorus x2)\n[G](Repeat)\n  repeat   ", false, {},
         {"[*(Repeat chorus x2)] @0", "[G](Repeat) @1", "[*repeat] @2"}},
        {"chorus label for a bare start", "Verse\n{soc}\nSing\n{eoc}", false, {.labelChoruses = true},
         {"Verse @0", "{c: Chorus} @- C", "Sing @2 C"}},
        {"chorus label from the start's value", "{start_of_chorus: Refrain}\nSing\n{end_of_chorus}", false,
         {.labelChoruses = true}, {"{c: Refrain} @- C", "Sing @1 C"}},
        {"a heading before the start gives no second label", "{c: Chorus}\n\n{soc}\nSing\n{eoc}", false,
         {.labelChoruses = true}, {"{c: Chorus} @0 C", "Sing @3 C"}},
        {"a heading after the start gives no label", "{soc}\n{c: Refrain}\nSing\n{eoc}", false,
         {.labelChoruses = true}, {"{c: Refrain} @1", "Sing @2"}},  // a heading other than chorus ends it
        {"without labels chorus directives are hidden", "{soc}\nSing\n{eoc}\nAfter", false, {},
         {"Sing @1 C", "After @3"}},
        {"empty line inside and after a chorus", "{soc}\nOne\n\nTwo\n{eoc}\n\nThree", false, {},
         {"One @1 C", "(empty) @2 C", "Two @3 C", "(empty) @5", "Three @6"}},
        {"an empty comment keeps the gap", "{c: Chorus}\nOne\n\n{c: }\nTwo", false, {},
         {"{c: Chorus} @0 C", "One @1 C", "(empty) @2 C", "Two @4 C"}},
        {"tab blocks shown", "{c: Riff}\n{sot}\ne|-0-|\nB|-1-|\n{eot}\nWords", false, {},
         {"{c: Riff} @0", "<tab 2> @1", "Words @2"}},
        {"hidden tabs take their heading and fingering lines",
         "{c: Riff}\n\n{c: Capo 2}\n{sot}\ne|-0-|\n{eot}\n{c: Verse}\n[Am] x02210\nWords", true, {},
         {"{c: Verse} @4", "Words @6"}},
        {"a heading over tabs and lyrics stays", "{c: Intro}\n{sot}\ne|-0-|\n{eot}\nWords", true, {},
         {"{c: Intro} @0", "Words @2"}},
        {"fingering lines stay when tabs are shown", "[Am] x02210", false, {}, {"[Am] [*x02210] @0"}},
        {"mid-song key change shown", "{key: G}\n[G]One\n{key: D}\n[D]Two", false, {.showKeyChanges = true},
         {"[G]One @1", "{key: D} @2 K=D !", "[D]Two @3 K=D"}},
        {"mid-song key change hidden", "{key: G}\n[G]One\n\n{key: D}\n\n[D]Two", false, {},
         {"[G]One @1", "(empty) @2", "[D]Two @5 K=D"}},
    };
    for (const auto& c : cases) {
        const auto lines = VisibleScoreLines::of(ChordProParser::parse(c.chordPro), c.hideTabs, c.options);
        EXPECT_EQ(describeAll(lines), c.expected) << c.name;
    }
}

// Files written by other ChordPro tools: their comments, their formatting
// and page directives and whatever else the reader does not draw show
// nothing; what it draws stays.
TEST(VisibleScoreLinesTest, FilesOfOtherTools) {
    struct Case {
        const char* name;
        const char* chordPro;
        Lines expected;
    };
    // Lines that begin with # take no position: "Hello" is @1, right after the title at 0.
    // Formatting and unknown directives are hidden but counted, so "[G]One" is @4 after four of
    // them. In the markup row "<br>" and "<b onclick=x>" stay as text, although the "</b>" is
    // removed.
    const Case cases[] = {
        {"comment lines", "# Exported by another app\n{title: A}\n# verse one\n[G]Hello\n#\n[C]World",
         {"[G]Hello @1", "[C]World @2"}},
        {"a # after blanks or inside a line is text", "  # one\nTwo # three", {"  # one @0", "Two # three @1"}},
        {"a # line in a tab block is the tab's", "{sot}\n# low E\ne|-0-|\n{eot}", {"<tab 2> @0"}},
        {"formatting and page directives",
         "{textfont: Times}\n{textsize: 12}\n{chordcolour: red}\n{columns: 2}\n[G]One\n{column_break}\n"
         "{new_page}\n{np}\n{pagetype: a4}\n[D]Two",
         {"[G]One @4", "[D]Two @9"}},
        {"unknown directives", "{new_song}\n{image: src=cover.png}\n{highlight}\n{ns}\n[G]One", {"[G]One @4"}},
        {"text markup is no text, other < is",
         "<b>Bold</b> and <I>it[G]alic</i>\n{c: <span color=\"red\" weight='bold'>Refrain</span>}\n"
         "1 < 2 <br> <b onclick=x>x</b> <span>y</span >",
         {"Bold and it[G]alic @0", "{c: Refrain} @1", "1 < 2 <br> <b onclick=x>x y @2"}},
        {"what the reader draws stays",
         "{c: Verse}\nOne\n{chorus}\n{comment_box: Bridge}\n----\n{start_of_tab: Intro}\ne|-0-|",
         {"{c: Verse} @0", "One @1", "{chorus} @2", "{comment_box: Bridge} @3", "{divider} @4",
          "{start_of_tab: Intro} @5", "e|-0-| @6"}},
    };
    for (const auto& c : cases) {
        const auto lines = VisibleScoreLines::of(ChordProParser::parse(c.chordPro), false, {});
        EXPECT_EQ(describeAll(lines), c.expected) << c.name;
    }
}

TEST(VisibleScoreLinesTest, KeyChangeDiscardsThePendingEmptyLine) {
    // The shown key line takes the place of the gap at 1; with showKeyChanges off the gap would
    // stay, as in "mid-song key change hidden". D counts as a change even though no key was named
    // before.
    const auto lines = VisibleScoreLines::of(ChordProParser::parse("[G]One\n\n{key: D}\n[D]Two"), false,
                                             {.showKeyChanges = true});
    EXPECT_EQ(describeAll(lines), (Lines{"[G]One @0", "{key: D} @2 K=D !", "[D]Two @3 K=D"}));
}

TEST(VisibleScoreLinesTest, IsCapoLine) {
    struct Case {
        ChordProLine line;
        bool expected;
    };
    auto plain = [](std::string text) { return ChordProLine{{{std::nullopt, std::nullopt, std::move(text)}}, {}, {}}; };
    auto directive = [](std::string d) { return ChordProLine{{}, std::move(d), std::nullopt}; };
    // The word alone is not enough; a position must come with it, as a digit, a Roman numeral or a
    // named fret. "Capotasto 2" counts in a c directive but not as plain text, and text inside a
    // tab block is not considered.
    const Case cases[] = {
        {directive("c: Capo 3"), true},
        {directive("comment: capo: iv"), true},
        {directive("c: Capotasto 2"), true},
        {directive("c: Capo"), false},
        {directive("c: Verse 2"), false},
        {directive("ci: Capo 3"), false},
        {directive("capo: 3"), false},  // hidden as metadata, not as a capo line
        {plain("Capo: III"), true},
        {plain("[Capo 2]"), true},
        {plain("Capo on the 2nd fret"), true},
        {plain("Capotasto 2"), false},
        {plain("Capo"), false},
        {plain("I fret about the 3 of you"), false},
        {ChordProLine{{}, "tab", std::vector<std::string>{"Capo 2"}}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VisibleScoreLines::isCapoLine(c.line), c.expected) << c.line;
    }
}

TEST(VisibleScoreLinesTest, WithoutChords) {
    const char* song =
        "{c: Intro}\n"
        "[G] [C]\n"
        "[D]\n"
        "{c: Verse}\n"
        "[G]Hello   [C]world\n"
        "[Am]\n"
        "\n"
        "[*soft]Quiet [G]line\n"
        "{c: Outro}\n"
        "{sot}\n"
        "e|-0-|\n"
        "{eot}\n"
        "{c: Coda}\n"
        "{sot}\n"
        "e|-0-|\n"
        "{eot}\n"
        "Last words";
    const auto visible = VisibleScoreLines::of(ChordProParser::parse(song), false);
    const auto lines = VisibleScoreLines::withoutChords(visible);
    EXPECT_EQ(describeAll(lines), (Lines{"{c: Verse} @3", "Hello world @4", "(empty) @6", "[*soft]Quiet [G]line @7",
                                         "<tab 1> @9", "{c: Coda} @10", "<tab 1> @11", "Last words @12"}));
    // The stripped line is one plain segment.
    ASSERT_EQ(lines[1].line.segments.size(), 1u);
    EXPECT_EQ(lines[1].line.segments[0], (ChordProSegment{std::nullopt, std::nullopt, "Hello world"}));
}

TEST(VisibleScoreLinesTest, WithoutChordsKeepsFlagsAndCollapsesGaps) {
    std::vector<VisibleScoreLine> visible{
        {ChordProLine{{{std::nullopt, std::nullopt, "One"}}, {}, {}}, 0, true, "D", false},
        {ChordProLine{{{"G", std::nullopt, " "}}, {}, {}}, 1, true, "D", false},
        {ChordProLine{}, 2, true, "D", false},
        {ChordProLine{{{"C", std::nullopt, ""}}, {}, {}}, 3, true, "D", false},
        {ChordProLine{}, 4, true, "D", false},
        {ChordProLine{{{"A", std::nullopt, "Two"}}, {}, {}}, 5, true, "D", true},
        {ChordProLine{}, 6, false, std::nullopt, false},
    };
    EXPECT_EQ(describeAll(VisibleScoreLines::withoutChords(visible)),
              (Lines{"One @0 C K=D", "(empty) @2 C K=D", "Two @5 C K=D"}));
}

TEST(VisibleScoreLinesTest, HideTabsFor) {
    auto song = [](int tabLines, int lyricLines) {
        std::string text = "{sot}\n";
        for (int i = 0; i < tabLines; ++i) text += "e|---|\n";
        text += "{eot}\n";
        for (int i = 0; i < lyricLines; ++i) text += "[G]la la\n";
        return ChordProParser::parse(text);
    };
    struct Case {
        const char* name;
        ChordProDocument document;
        bool fretted;
        bool chordsShown;
        bool expected;
    };
    // A song of tabs alone keeps them whatever the flags, as hiding them would leave nothing to
    // read. With chords shown on an unfretted instrument, lyrics must outnumber tab lines: 12
    // against 12 keeps the tabs, 13 hides them. With chords hidden, 2 lyric lines against 12 are
    // enough. In the last row the fingering lines do not count, so the song is tabs only.
    const Case cases[] = {
        {"tabs only, piano, chords", song(6, 0), false, true, false},
        {"tabs only, piano, no chords", song(6, 0), false, false, false},
        {"tabs only, guitar, no chords", song(6, 0), true, false, false},
        {"guitar with chords always shows tabs", song(1, 40), true, true, false},
        {"no tabs", song(0, 3), false, true, true},
        {"12 tab lines, 12 lyric lines", song(12, 12), false, true, false},
        {"12 tab lines, 13 lyric lines", song(12, 13), false, true, true},
        {"more tabs but chords hidden", song(12, 2), false, false, true},
        {"fingering lines are no lyrics", ChordProParser::parse("{sot}\ne|-|\n{eot}\n[Am] x02210\n[C] x32010"), false,
         false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VisibleScoreLines::hideTabsFor(c.document, c.fretted, c.chordsShown), c.expected) << c.name;
    }
}

TEST(VisibleScoreLinesTest, RepeatNote) {
    auto plain = [](std::vector<ChordProSegment> s) { return ChordProLine{std::move(s), {}, {}}; };
    // The note moves from the text to the annotation, trimmed at both ends, and leaves an empty
    // text.
    EXPECT_EQ(VisibleScoreLines::repeatNote(plain({{std::nullopt, std::nullopt, " (repeat x2) "}})),
              plain({{std::nullopt, "(repeat x2)", ""}}));
    // An empty chord counts as none, whereas a real one makes the line no repeat note.
    EXPECT_EQ(VisibleScoreLines::repeatNote(plain({{"", std::nullopt, "Repeat"}})), plain({{std::nullopt, "Repeat", ""}}));
    EXPECT_EQ(VisibleScoreLines::repeatNote(plain({{"G", std::nullopt, "Repeat"}})), std::nullopt);
    // The whole word must match, so lyrics that merely begin with the same letters are left alone.
    EXPECT_EQ(VisibleScoreLines::repeatNote(plain({{std::nullopt, std::nullopt, "Repeated words"}})), std::nullopt);
    EXPECT_EQ(VisibleScoreLines::repeatNote(ChordProLine{{}, "c: Repeat", std::nullopt}), std::nullopt);
}

}  // namespace
}  // namespace bramet
