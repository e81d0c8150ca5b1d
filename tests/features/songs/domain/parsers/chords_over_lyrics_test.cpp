/*
 * Feeds small chord sheets to ChordsOverLyrics and pins the exact text of its two conversions:
 * toChordPro, which folds a chord line into the lyric below, and toVisual, which keeps the two
 * apart. hasChordLines is the condition both share, for a sheet without a chord line must come
 * back unchanged. Most tests run a table of named cases, and the name is printed when a case
 * fails. The cases also cover headings, directives, tab staves, line endings and very long or
 * broken input.
 */
#include "features/songs/domain/parsers/chords_over_lyrics.hpp"

#include <gtest/gtest.h>

namespace bramet {
namespace {

// Columns are counted from 0 in the chord line and looked up in the lyric. For the bars case the
// pieces stand at 0, 1, 6 and 10, which cuts "Amazing grace" into "A", "mazin", "g gr" and "ace".
TEST(ChordsOverLyrics, MergesChordLinesIntoTheirLyrics) {
    struct Case { const char* name; const char* sheet; const char* chordPro; };
    const Case cases[] = {
        {"chords over words", "C       G\nAmazing grace", "[C]Amazing [G]grace"},
        {"chord at the lyric's end", "C G\nHi", "[C]Hi[G]"},
        {"chord beyond the lyric", "C   G\nHi", "[C]Hi  [G]"},
        {"bars stay at their columns", "|C    G   |\nAmazing grace", "[* |]A[C]mazin[G]g gr[* |]ace"},
        {"remark goes behind", "C       G (to verse)\nAmazing grace   ", "[C]Amazing [G]grace [* (to verse)]"},
        {"repeat count goes behind", "C       G   x2\nAmazing grace", "[C]Amazing [G]grace [* x2]"},
        {"bar before a tail stays inside", "C       G  | %\nAmazing grace", "[C]Amazing [G]gra[* |]ce [* %]"},
        {"marks of chords are kept", "(Am)    G*\nAmazing grace", "[(Am)]Amazing [G*]grace"},
        {"Latin names are kept as written", "DO      SOL\nAmazing grace", "[DO]Amazing [SOL]grace"},
        {"accented lyrics count UTF-16 units", "C         G\nperch\xC3\xA9 la can", "[C]perch\xC3\xA9 la [G]can"},
        {"astral characters count two units", "C  G\n\xF0\x9F\x8E\xB5" "ab cd", "[C]\xF0\x9F\x8E\xB5" "a[G]b cd"},
        {"misspelled mark goes into the lyric", "C   G   D7x\nsing a long song", "[C]sing[G] a l[* D7x]ong song"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ChordsOverLyrics::toChordPro(c.sheet), c.chordPro) << c.name;
    }
}

// What follows decides whether a chord line has a lyric. Standing alone, its chords are spaced by
// their columns with the brackets counted: C and G at 0 and 6 give "[C]", three spaces and "[G]".
TEST(ChordsOverLyrics, ChordLinesStandAloneBeforeBlankDirectiveTabHeadingOrChordLines) {
    struct Case { const char* name; const char* sheet; const char* chordPro; };
    const Case cases[] = {
        {"last line", "la la\nC     G", "la la\n[C]   [G]"},
        {"before an empty line", "C     G\n\nla la", "[C]   [G]\n\nla la"},
        {"before a blank line", "C     G\n   \nla la", "[C]   [G]\n   \nla la"},
        {"before a directive", "C     G\n{soc}", "[C]   [G]\n{soc}"},
        {"before a tab staff line", "C     G\ne|---0---|", "[C]   [G]\ne|---0---|"},
        {"before a heading", "C     G\nChorus:", "[C]   [G]\n{c: Chorus}"},
        {"before a chord line", "C     G\nAm  F\nla la la", "[C]   [G]\n[Am]la l[F]a la"},
        {"label line keeps its lyric apart", "Intro: C  G\nla la", "Intro: [C] [G]\nla la"},
        {"wide chords are pushed apart", "Am7 B", "[Am7] [B]"},
        {"remark in a chord-only line stands at its column", "C  G  (to verse)", "[C] [G] [* (to verse)]"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ChordsOverLyrics::toChordPro(c.sheet), c.chordPro) << c.name;
    }
}

// Nothing may be touched here, not the byte order mark, the CRLF or the lone CR, and headings are
// not turned into comments either.
TEST(ChordsOverLyrics, TextWithoutChordLinesComesBackByteForByte) {
    const char* texts[] = {
        "\xEF\xBB\xBF" "Just words\r\nand more words\r\n",
        "A\nlone letter\nE\nand another\r",
        "Chorus:\n[Verse 1] some text\nla la",
        "{start_of_tab}\nC   G\n{end_of_tab}",
        "",
    };
    for (const char* text : texts) {
        EXPECT_FALSE(ChordsOverLyrics::hasChordLines(text)) << text;
        EXPECT_EQ(ChordsOverLyrics::toChordPro(text), text) << text;
        EXPECT_EQ(ChordsOverLyrics::toVisual(text), text) << text;
    }
}

TEST(ChordsOverLyrics, LoneWordLikeChordsCountOnlyBesideARealChordLine) {
    // The line "C   G" makes the sheet a chord sheet, and that turns the earlier "A" into a chord
    // over "la la". Two lone letters cannot vouch for each other, as the last check shows.
    EXPECT_EQ(ChordsOverLyrics::toChordPro("A\nla la\nC   G\nHi there"), "[A]la la\n[C]Hi t[G]here");
    EXPECT_TRUE(ChordsOverLyrics::hasChordLines("E\nC G"));
    EXPECT_FALSE(ChordsOverLyrics::hasChordLines("E\nA"));
}

TEST(ChordsOverLyrics, BlocksDirectivesAndTabStavesAreNeverChordLines) {
    const char* sheet =
        "{sot}\n"
        "C   G\n"
        "Hello\n"
        "{eot}\n"
        "{sog}\n"
        "| C . | G . |\n"
        "{eog}\n"
        "Am  F\n"
        "Last line";
    // The chords inside both blocks stay as typed, and conversion resumes after {eog}: F at column
    // 4 falls right behind "Last".
    EXPECT_EQ(ChordsOverLyrics::toChordPro(sheet),
              "{sot}\nC   G\nHello\n{eot}\n{sog}\n| C . | G . |\n{eog}\n[Am]Last[F] line");
    // A block that never ends swallows every following line.
    EXPECT_FALSE(ChordsOverLyrics::hasChordLines("{start_of_tab: Riff}\nC   G\nHello\nAm F"));
    // Tab staves outside blocks with chord-like string names.
    EXPECT_EQ(ChordsOverLyrics::toChordPro("C    G\nE|--0--|\nB|--1--|"), "[C]  [G]\nE|--0--|\nB|--1--|");
}

// One input line can give two output lines: the text behind "[Verse 1]" moves to a mark of its
// own. Both conversions must agree on headings and differ just in the chord line and its lyric.
TEST(ChordsOverLyrics, HeadingsBecomeCommentsOnlyInSheetsWithChords) {
    const char* sheet = "Chorus:\n[Verse 1] some text\nC   G\nla la la\n[Bridge]";
    EXPECT_EQ(ChordsOverLyrics::toChordPro(sheet),
              "{c: Chorus}\n{c: Verse 1}\n[* some text]\n[C]la l[G]a la\n{c: Bridge}");
    EXPECT_EQ(ChordsOverLyrics::toVisual(sheet),
              "{c: Chorus}\n{c: Verse 1}\n[* some text]\n[C] [G]\nla la la\n{c: Bridge}");
}

TEST(ChordsOverLyrics, LineEndingsBecomeLfOnceConverted) {
    // The byte order mark is gone from the result and takes no column, so C stays at 0 and G at 4
    // cuts after "la l".
    EXPECT_EQ(ChordsOverLyrics::toChordPro("\xEF\xBB\xBF" "C   G\r\nla la la\r\n"), "[C]la l[G]a la\n");
    EXPECT_EQ(ChordsOverLyrics::toChordPro("C   G\rla la la\r"), "[C]la l[G]a la\n");
    // A tab counts as one column, like any other character.
    EXPECT_EQ(ChordsOverLyrics::toChordPro("C\tG\nabcd"), "[C]ab[G]cd");
}

// A tag is wider than the chord it replaces, so close chords drift right. In "| C | G | x2" the
// tag "[* |]" already fills 5 units when C is due at column 2, and single spaces follow
// throughout.
TEST(ChordsOverLyrics, VisualKeepsEveryLineAndPlacesChordsAtTheirColumns) {
    struct Case { const char* name; const char* sheet; const char* visual; };
    const Case cases[] = {
        {"chord line over lyric", "C       G\nAmazing grace", "[C]     [G]\nAmazing grace"},
        {"label", "Intro: C  G", "Intro: [C] [G]"},
        {"bars and remark", "| C | G | x2\nla", "[* |] [C] [* |] [G] [* |] [* x2]\nla"},
        {"misspelled mark", "C G D7x", "[C] [G] [* D7x]"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ChordsOverLyrics::toVisual(c.sheet), c.visual) << c.name;
    }
}

}  // namespace
}  // namespace bramet

namespace bramet {
namespace {

TEST(ChordsOverLyrics, HostileTextsComeBackWithoutFailing) {
    const std::string brackets(50000, '[');
    const std::string blanksThenChord = std::string(50000, ' ') + "C G";
    const std::string invalidUtf8 = "C   G\n\xFF\xFE\xC3 la la";
    EXPECT_EQ(ChordsOverLyrics::toChordPro(brackets), brackets);
    // The first chord is padded to its own column, so the 50000 blanks return in full. G is due at
    // 50002, but "[C]" ends at 50003, hence one space.
    EXPECT_EQ(ChordsOverLyrics::toChordPro(blanksThenChord), std::string(50000, ' ') + "[C] [G]");
    // Three broken bytes become three replacement characters of one unit each. With the space they
    // fill columns 0 to 3, so G at column 4 lands before "la la".
    EXPECT_EQ(ChordsOverLyrics::toChordPro(invalidUtf8), "[C]\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD [G]la la");
}

}  // namespace
}  // namespace bramet
