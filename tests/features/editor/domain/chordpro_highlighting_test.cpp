/*
 * Checks how a line is split into styled runs in both edit modes, and which names count as chords.
 * Each line is converted to UTF-16, highlighted, and written back as letters and texts, so one
 * string shows style, extent and order. While doing so the helper also checks that the runs join
 * up and reach the line's end.
 */
#include "features/editor/domain/chordpro_highlighting.hpp"

#include <gtest/gtest.h>

#include "core/text/text.hpp"

namespace bramet {
namespace {

// Each run written as its text in the style's letter: p plain, c chord,
// x invalid chord, u unclosed bracket, a annotation, d directive.
std::string runsOf(std::string_view line, EditMode mode) {
    const std::u16string text = text::toUtf16(line);
    std::string out;
    // Where the next run has to start. Comparing it with each run's start catches gaps and
    // overlaps, and the check after the loop catches a tail left without a run.
    std::size_t expected = 0;
    for (const auto& run : highlightRuns(text, mode)) {
        EXPECT_EQ(run.start, expected) << line;
        expected = run.start + run.length;
        // Indexed by the style's numeric value, so the letters must stay in the order of the
        // enum's values; a new style needs a letter here.
        static constexpr char kLetters[] = {'p', 'c', 'x', 'u', 'a', 'd'};
        out += kLetters[static_cast<int>(run.style)];
        out += ':';
        out += text::toUtf8(std::u16string_view(text).substr(run.start, run.length));
        out += ' ';
    }
    EXPECT_EQ(expected, text.size()) << "runs must cover the line: " << line;
    // Removes only the separator after the last run. Blanks inside a run stay, which is why "la "
    // followed by another run shows two blanks in the expected strings.
    if (!out.empty()) out.pop_back();
    return out;
}

TEST(ChordProHighlighting, RunsCoverTheLineInBothModes) {
    struct Case { const char* name; EditMode mode; const char* line; const char* runs; };
    const auto cp = EditMode::chordPro;
    const auto vis = EditMode::visual;
    // The same brackets read differently by line and mode: "[G]" is a chord within a ChordPro
    // lyric, but plain in a visual lyric line. Fingerings after a chord take the annotation style
    // in both modes.
    const Case cases[] = {
        {"chord, invalid chord, misspelt extension", cp, "[G]la [Xyz]li [Cadd13b9]lo",
         "c:[G] p:la  x:[Xyz] p:li  c:[Cadd13b9] p:lo"},
        {"annotation", cp, "[*Slowly]Hello", "a:[*Slowly] p:Hello"},
        {"directive", cp, "{title: Song}", "d:{title: Song}"},
        {"unclosed bracket to the line's end", cp, "Hello [Am", "p:Hello  u:[Am"},
        {"empty groups stay plain", cp, "a [] {} b", "p:a [] {} b"},
        {"unclosed brace stays plain", cp, "{title: X", "p:{title: X"},
        {"non-BMP lyric keeps positions", cp, "\xF0\x9F\x8E\xB8[G]x", "p:\xF0\x9F\x8E\xB8 c:[G] p:x"},
        {"fingering line", cp, "[C] x32010", "c:[C] p:  a:x32010"},
        {"fingering line with blanks inside the brackets", cp, "  [ Am ] - x02210",
         "p:   c:[ Am ] p:  a:- x02210"},
        {"fingering line with no chord", vis, "[Hm] x02210", "x:[Hm] p:  a:x02210"},
        {"visual chord line", vis, "[G]   [Xyz] [*riff]", "c:[G] p:    x:[Xyz] p:  a:[*riff]"},
        {"visual lyric line with brackets is plain", vis, "Hello [G] there", "p:Hello [G] there"},
        {"visual directive line", vis, "  {Chorus}", "d:  {Chorus}"},
        {"visual unclosed bracket unmarked", vis, "Hello [Am", "p:Hello [Am"},
        {"empty line", cp, "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(runsOf(c.line, c.mode), c.runs) << c.name;
    }
}

// A name has to read as a chord in full: extensions and a slash bass pass, while ordinary words
// and empty text don't. "Xyz" and "Cadd13b9" get the same verdict here as in the runs above.
TEST(ChordProHighlighting, IsValidChord) {
    EXPECT_TRUE(isValidChord("Am7"));
    EXPECT_TRUE(isValidChord("Cadd13b9"));
    EXPECT_TRUE(isValidChord("Bbmaj7/F"));
    EXPECT_FALSE(isValidChord("Xyz"));
    EXPECT_FALSE(isValidChord("hello"));
    EXPECT_FALSE(isValidChord(""));
}

}  // namespace
}  // namespace bramet
