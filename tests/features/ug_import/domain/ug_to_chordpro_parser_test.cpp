/*
 * Checks the conversion of tab markup to ChordPro. A sheet goes into parse with an optional capo,
 * and the result carries the text and the capo that was applied. Chords placed above a lyric are
 * moved into it by column, raised by the capo, and the noise around them is tidied. Most rules are
 * covered by a table of named cases run through one parameterised test.
 */
#include "features/ug_import/domain/parsers/ug_to_chordpro_parser.hpp"

#include <gtest/gtest.h>

namespace bramet {
namespace {

TEST(UGToChordProParser, WorkedExampleMovesTheChordsUpByTheCapo) {
    // G and C go up two semitones to A and D, and the capo line disappears since its effect is now
    // in the chords. C stood at column 6, so D lands before "my".
    const auto result = UGToChordProParser::parse("Capo 2\n[Verse]\n[ch]G[/ch]     [ch]C[/ch]\nHello my friend");
    EXPECT_EQ(result.chordPro, "{c: Verse}\n[A]Hello [D]my friend");
    EXPECT_EQ(result.capo, 2);
}

struct ChainCase {
    const char* name;
    const char* markup;
    // Left empty, the capo is looked for in the sheet itself; a value here overrides what the
    // sheet says.
    std::optional<int> givenCapo;
    const char* expected;
    std::optional<int> capo;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ChainCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const ChainCase& c, std::ostream* os) { *os << c.name; }

class Chain : public testing::TestWithParam<ChainCase> {};

TEST_P(Chain, ConvertsTheSheet) {
    const auto& c = GetParam();
    const auto result = UGToChordProParser::parse(c.markup, c.givenCapo);
    EXPECT_EQ(result.chordPro, c.expected);
    EXPECT_EQ(result.capo, c.capo);
}

// Some cases worth tracing: a given capo of 0 still removes the "Capo 4" line but reports no capo.
// "Capo: none" does not end the search, so a later "Capo 1" applies. Staves written from low E up
// are turned round so that high e comes first, and the trailing "x2" moves behind the block. With
// capo 2 the fingering 320003 becomes 5 4 2 2 2 5, each fret raised by two, under the name A. The
// lambda uses the case name as test name, so names must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, Chain,
    testing::Values(
        ChainCase{"empty", "", std::nullopt, "", std::nullopt},
        ChainCase{"givenCapoWinsAndLinesGo", "Capo 4\n[ch]G[/ch]\nla", 1, "[G#]la", 1},
        ChainCase{"givenCapoZeroMovesNothing", "Capo 4\n[ch]G[/ch]\nla", 0, "[G]la", std::nullopt},
        ChainCase{"capoDirective", "{capo: 3}\n[ch]C[/ch]\nla", std::nullopt, "[D#]la", 3},
        ChainCase{"noneThenNumber", "Capo: none\n[ch]C[/ch]\nla\nCapo 1", std::nullopt, "[C#]la", 1},
        ChainCase{"romanTwo", "Capo II\n[ch]C[/ch]\nla", std::nullopt, "[D]la", 2},
        ChainCase{"romanNine", "[Capo IX]\n[ch]C[/ch]\nla", std::nullopt, "[A]la", 9},
        ChainCase{"capoWithRemarkStays", "Capo 2 (play in G shapes)\n[ch]G[/ch]\nla", std::nullopt,
                  "Capo 2 (play in G shapes)\n[A]la", 2},
        ChainCase{"capoOrdinalFret", "capo on the 3rd fret\n[ch]A[/ch]\nla", std::nullopt, "[C]la", 3},
        ChainCase{"wrappedOptionalChord", "([ch]G[/ch])\nla la", std::nullopt, "[(G)]la la", std::nullopt},
        // The names keep their columns: G stood over "e", C over "y".
        ChainCase{"optionalRun", "([ch]G[/ch]     [ch]C[/ch])\nHello my friend", std::nullopt,
                  "[(G]Hello m[C)]y friend", std::nullopt},
        ChainCase{"starMovesIntoChord", "[ch]G[/ch]*\nla", std::nullopt, "[G*]la", std::nullopt},
        ChainCase{"zeroWidthSpaceInName", "[ch]A\u200Bm[/ch]\nla", std::nullopt, "[Am]la", std::nullopt},
        ChainCase{"noBreakSpaceAligns", "[ch]G[/ch]\u00A0\u00A0\u00A0[ch]C[/ch]\nabcdefgh", std::nullopt,
                  "[G]abcd[C]efgh", std::nullopt},
        ChainCase{"pageMarkerGoes", "la\n\nPage 1/2\n\nli", std::nullopt, "la\n\nli", std::nullopt},
        ChainCase{"pageWithoutTotalStays", "la\nPage 1\nli", std::nullopt, "la\nPage 1\nli", std::nullopt},
        ChainCase{"blankRunsCollapse", "la\n\n\n\n\nli", std::nullopt, "la\n\nli", std::nullopt},
        ChainCase{"dashRunsInLyricGo", "   [ch]G[/ch]     [ch]C[/ch]\nHello -- world", std::nullopt,
                  "Hel[G]lo [C]world", std::nullopt},
        ChainCase{"dashRunBeforeChordGoes", "[ch]G[/ch]    [ch]C[/ch]\n---- la", std::nullopt, "[G][C]la",
                  std::nullopt},
        ChainCase{"dashAtLineEndStays", "[ch]G[/ch]\nla --", std::nullopt, "[G]la --", std::nullopt},
        ChainCase{"noChordWord", "[ch]G[/ch]\nla nc la", std::nullopt, "[G]la [N.C.] la", std::nullopt},
        ChainCase{"taggedNoChordStays", "[ch]N.C.[/ch]\nla", std::nullopt, "[N.C.]la", std::nullopt},
        ChainCase{"untaggedChordLine", "G     C\nHello my friend", std::nullopt, "[G]Hello [C]my friend", std::nullopt},
        ChainCase{"loneLetterIsAWord", "A\nla", std::nullopt, "A\nla", std::nullopt},
        ChainCase{"tabTagsGo", "[tab][ch]G[/ch]\nla[/tab]", std::nullopt, "[G]la", std::nullopt},
        ChainCase{"tabStavesWrapped",
                  "[Intro]\n[tab]E|-----|\nA|-----|\nD|--2--|\nG|--2--|\nB|--3--|\ne|--2--| x2[/tab]",
                  std::nullopt,
                  "{c: Intro}\n{start_of_tab}\ne|--2--|\nB|--3--|\nG|--2--|\nD|--2--|\nA|-----|\nE|-----|\n"
                  "{end_of_tab}\n[* x2]",
                  std::nullopt},
        ChainCase{"fingeringMovesWithCapo", "Capo 2\n[ch]G[/ch] 320003", std::nullopt,
                  "{define: A base-fret 1 frets 5 4 2 2 2 5}", 2}),
    [](const testing::TestParamInfo<ChainCase>& info) { return std::string(info.param.name); });

TEST(UGToChordProParser, ChordsOnlyLineKeepsItsBlanks) {
    // A line of chords with no lyric under it is not tidied.
    EXPECT_EQ(UGToChordProParser::parse("[ch]G[/ch]     [ch]C[/ch]").chordPro, "[G]   [C]");
}

TEST(UGToChordProParser, LongUnbrokenLinesEndWithoutChange) {
    // None of these 200,000 brackets is ever closed. A search that rescans the rest of the line
    // from each one, or recurses per character, would take very long or exhaust the stack, so
    // finishing at all is part of the check.
    const std::string line(200'000, '(');
    EXPECT_EQ(UGToChordProParser::parse(line).chordPro, line);
    const std::string brackets(200'000, '[');
    EXPECT_EQ(UGToChordProParser::parse(brackets).chordPro, brackets);
}

}  // namespace
}  // namespace bramet
