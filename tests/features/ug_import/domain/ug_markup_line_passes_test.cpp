/*
 * Runs each rewriting pass of UgMarkupLinePasses alone on a small piece of song markup and
 * compares the whole result, then checks the two recognisers staffLine and isInstruction directly.
 * A pass takes and returns full UTF-16 text, and lines it does not recognise must come back
 * untouched, which is why many rows expect their input again. The rows do not show how passes
 * combine, since no row feeds one pass's output to another.
 */
#include "features/ug_import/domain/parsers/ug_markup_line_passes.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "core/text/text.hpp"

namespace bramet {
namespace {

using Pass = std::function<std::u16string(std::u16string_view)>;

// The passes work on UTF-16 while the table is written in UTF-8, so the text is converted on the
// way in and back again for comparison.
std::string run(const Pass& pass, std::string_view input) {
    return text::toUtf8(pass(text::toUtf16(input)));
}

// The name becomes part of the generated test's name, so it must be unique in the table and hold
// only letters, digits and underscores, as GoogleTest requires.
struct PassCase {
    const char* name;
    Pass pass;
    const char* input;
    const char* expected;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter; without it a
// failure would show the struct's raw bytes.
void PrintTo(const PassCase& c, std::ostream* os) { *os << c.name; }

class LinePass : public testing::TestWithParam<PassCase> {};

TEST_P(LinePass, RewritesOnlyTheLinesItRecognises) {
    EXPECT_EQ(run(GetParam().pass, GetParam().input), GetParam().expected);
}

// Each pass is stored in a std::function so that one table can mix them all; a new pass needs an
// entry here and rows below.
const Pass kFingeringLines = UgMarkupLinePasses::normalizeFingeringLines;
const Pass kFingerings = UgMarkupLinePasses::parseFingerings;
const Pass kRepeatMarkers = UgMarkupLinePasses::extractRepeatMarkers;
const Pass kRepeatNotes = UgMarkupLinePasses::repeatNotesUnderChords;
const Pass kFretsUnder = UgMarkupLinePasses::fretsUnderChord;
const Pass kBarSections = UgMarkupLinePasses::splitBarSections;
const Pass kInstructions = UgMarkupLinePasses::instructionNotes;
const Pass kPipes = UgMarkupLinePasses::parsePipes;
const Pass kStandalone = UgMarkupLinePasses::standaloneNotes;
const Pass kFixTab = UgMarkupLinePasses::fixTabLines;
const Pass kWrapTab = UgMarkupLinePasses::wrapTabLines;

// Column example: in "Hello there (guitar)" the note starts at offset 12, so it moves up to offset
// 12 of the chord line, giving "[C]" and nine spaces. In "la (Am7)" the offset is 3, where "[C]"
// has just ended, so one space is put between. Staff example: in E, e, B, e, E the second "e"
// repeats a letter and starts a new group, and each group is sorted from high string to low, with
// "E" and "e" kept distinct. Wrapping needs three staff lines, and equal tails such as "x3" and "X
// 3" are written once after the block.
INSTANTIATE_TEST_SUITE_P(
    Cases, LinePass,
    testing::Values(
        PassCase{"labelledLineOfTwoFingerings", kFingeringLines, "Chords: [G] 320003 [C] x32010",
                 "{define: G base-fret 1 frets 3 2 0 0 0 3}\n{define: C base-fret 1 frets x 3 2 0 1 0}"},
        PassCase{"bareNamesWithSixFrets", kFingeringLines, "G 320003 C x32010",
                 "{define: G base-fret 1 frets 3 2 0 0 0 3}\n{define: C base-fret 1 frets x 3 2 0 1 0}"},
        PassCase{"fourDigitsWithoutSeparatorAreNoFrets", kFingeringLines, "G 3200", "G 3200"},
        PassCase{"remarkDropped", kFingeringLines, "[Am] x02210 (barre)", "{define: Am base-fret 1 frets x 0 2 2 1 0}"},
        PassCase{"textAfterLastEntryKeepsLine", kFingeringLines, "Am x02210 and then", "Am x02210 and then"},
        PassCase{"lastStringInParentheses", kFingeringLines, "D: x0023(2)", "{define: D base-fret 1 frets x 0 0 2 3 2}"},
        PassCase{"labelAlone", kFingeringLines, "Chords:", "Chords:"},
        PassCase{"singleFingeringLine", kFingerings, "[E] - 022100\nla", "{define: E base-fret 1 frets 0 2 2 1 0 0}\nla"},
        PassCase{"repeatCountAfterChords", kRepeatMarkers, "[G] [C]  X 2", "[G] [C] [* x2]"},
        PassCase{"repeatCountAfterLyricStays", kRepeatMarkers, "we sing along x2", "we sing along x2"},
        PassCase{"repeatNoteJoinsChordLine", kRepeatNotes, "[G]  [D]\n(x2)", "[G]  [D] [* x2]"},
        PassCase{"twoRepeatNotesJoin", kRepeatNotes, "[G]\n(x2)\n(repeat chorus)", "[G] [* x2] [* repeat chorus]"},
        PassCase{"repeatNoteUnderLyricStays", kRepeatNotes, "hello\n(x2)", "hello\n(x2)"},
        PassCase{"fretsUnderLoneChord", kFretsUnder, "[D]\nxx0232", "[D]\n{define: D base-fret 1 frets x x 0 2 3 2}"},
        PassCase{"threeStringsUnderChordStay", kFretsUnder, "[D]\n2 3 2", "[D]\n2 3 2"},
        PassCase{"barsAfterChordsOverLyric", kBarSections, "[G]    [C]   | [D] [G] |\nSome words here   and more",
                 "[G]    [C]\nSome words here   and more\n| [D] [G] |"},
        PassCase{"leadingBarOverNote", kBarSections, "| [G] | [C] |\n(softly)", "| [G] | [C] | [* softly]"},
        PassCase{"notesUnderBarsMoveUp", kBarSections, "[G]   | [C] |\nla la (x2)", "[G]\nla la\n| [C] | [* x2]"},
        PassCase{"instructionMovesUp", kInstructions, "[G]      [C]\nWalking down the road (organ solo)",
                 "[G]      [C]          [* organ solo]\nWalking down the road"},
        PassCase{"guitarNoteMovesUp", kInstructions, "[C]\nHello there (guitar)", "[C]         [* guitar]\nHello there"},
        PassCase{"lyricNoteStays", kInstructions, "[C]\nHello there (my love)", "[C]\nHello there (my love)"},
        PassCase{"chordNameWithDigitIsInstruction", kInstructions, "[C]\nla (Am7)", "[C] [* Am7]\nla"},
        PassCase{"pipesBecomeMarks", kPipes, "| [G] | [C] |\nla | la", "[* |] [G] [* |] [C] [* |]\nla | la"},
        PassCase{"noteBetweenBlankLines", kStandalone, "a\n\n(x2)\n\nb", "a\n\n[* (x2)]\n\nb"},
        PassCase{"noteUnderLyricStays", kStandalone, "la la\n(x2)\n", "la la\n(x2)\n"},
        PassCase{"noteUnderStaff", kStandalone, "e|--0--|\n(let ring)\nla", "e|--0--|\n[* (let ring)]\nla"},
        PassCase{"staffFromLowString", kFixTab, "E|-0-\nA|-2-\nD|-2-\nG|-1-\nB|-0-\ne|-0-",
                 "e|-0-\nB|-0-\nG|-1-\nD|-2-\nA|-2-\nE|-0-"},
        PassCase{"repeatedLetterStartsGroup", kFixTab, "E|-0-\ne|-1-\nB|-2-\ne|-3-\nE|-4-",
                 "e|-1-\nB|-2-\nE|-0-\ne|-3-\nE|-4-"},
        PassCase{"ukuleleKeepsOrder", kFixTab, "A|-0-\nE|-1-\nC|-0-\nG|-2-", "A|-0-\nE|-1-\nC|-0-\nG|-2-"},
        PassCase{"lowerAWithItsGroupAfterB", kFixTab, "g|-0-\na|-0-\nb|-0-\nd|-0-", "d|-0-\nb|-0-\na|-0-\ng|-0-"},
        PassCase{"sixStringTabWithRepeat", kWrapTab,
                 "e|--0--| x3\nB|--1--| X 3\nG|--0--|  x3\nD|--2--|\nA|--3--|\nE|-----|",
                 "{start_of_tab}\ne|--0--|\nB|--1--|\nG|--0--|\nD|--2--|\nA|--3--|\nE|-----|\n{end_of_tab}\n[* x3]"},
        PassCase{"countLinesJoinTheBlock", kWrapTab, "1 & 2 & 3 & 4 &\ne|--0--|\nB|--1--|\nG|--0--|\n1 + 2 +\nla",
                 "{start_of_tab}\n1 & 2 & 3 & 4 &\ne|--0--|\nB|--1--|\nG|--0--|\n1 + 2 +\n{end_of_tab}\nla"},
        PassCase{"twoLineStaffNotWrapped", kWrapTab, "e|--0--| let ring\nB|--1--|", "e|--0--|\nB|--1--|"},
        PassCase{"distinctTailsInOrder", kWrapTab, "e|-0-| let ring\nB|-1-| x2\nG|-0-| let ring",
                 "{start_of_tab}\ne|-0-|\nB|-1-|\nG|-0-|\n{end_of_tab}\n[* let ring]\n[* x2]"}),
    [](const testing::TestParamInfo<PassCase>& info) { return std::string(info.param.name); });

// staffLine returns the cleaned staff and, apart from it, the remark after its end; nullopt means
// the line is no staff.
TEST(UgStaffLine, RecognisesStaffLinesAndTheirTails) {
    struct Case { const char* line; std::optional<UgStaffLine> expected; };
    // A leading string name and bar are not enough: the line needs hyphens, must not hold words
    // between them, and "Am" is no string name though "F#" is. Long dashes become hyphens,
    // indentation is kept and trailing spaces go. A tail of bare numbers like "2 3" stays in the
    // staff because it may be frets, while "x3" and "(pick)" are split off as remarks.
    const Case cases[] = {
        {"G|this line has no hyphen", std::nullopt},
        {"e|--- hello there my friend ---|", std::nullopt},
        {"Am|--0--|", std::nullopt},
        {"e|--0--|", UgStaffLine{u"e|--0--|", std::nullopt}},
        {"  F#|—3–|  ", UgStaffLine{u"  F#|-3-|", std::nullopt}},
        {"e|--0--| x3 ", UgStaffLine{u"e|--0--|", u"x3"}},
        {"e|--0--|  2 3", UgStaffLine{u"e|--0--|  2 3", std::nullopt}},
        {"B|--1--| (pick)", UgStaffLine{u"B|--1--|", u"(pick)"}},
    };
    for (const auto& c : cases) EXPECT_EQ(UgMarkupLinePasses::staffLine(text::toUtf16(c.line)), c.expected) << c.line;
}

// instructionNotes moves "(organ solo)" above the lyric but leaves "(my love)" in place, and this
// is the distinction it depends on.
TEST(UgInstruction, NamesPlayingOrAChordButNotLyricWords) {
    struct Case { const char* note; bool instruction; };
    // A chord name with a digit is enough on its own, as in "Am7", and playing words count within
    // a longer note. "x2" is not an instruction; repeat counts are turned into marks by
    // extractRepeatMarkers and repeatNotesUnderChords. "softly" fails here too, yet
    // splitBarSections still moves it up beside a line of bars, so that pass accepts notes this
    // check rejects.
    const Case cases[] = {
        {"play 2x, then G7", true}, {"Am7", true}, {"softly", false}, {"organ solo", true},
        {"to: coda", true},         {"fade out", true}, {"my love", false}, {"x2", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UgMarkupLinePasses::isInstruction(text::toUtf16(c.note)), c.instruction) << c.note;
    }
}

}  // namespace
}  // namespace bramet
