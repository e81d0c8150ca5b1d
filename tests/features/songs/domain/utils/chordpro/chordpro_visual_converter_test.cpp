/*
 * Checks the conversion between ChordPro text, with chords in brackets inside the lyric, and a
 * visual form with the chords on a line above the words. Each direction has its own table of
 * cases, because the two are not exact inverses: chords pushed apart for width and comments named
 * like a directive come back changed. The tests share no state.
 */
#include "features/songs/domain/utils/chordpro/chordpro_visual_converter.hpp"

#include <gtest/gtest.h>

namespace bramet {
namespace {

TEST(ChordProVisualConverter, ChordProToVisual) {
    struct Case { const char* name; const char* chordPro; const char* visual; };
    // A chord starts over the character it precedes: "Amazing " is eight characters, so [C] fills
    // three columns and five blanks lead to [G]. A chord that would touch its neighbour is pushed
    // right to leave one blank, so [G] in [C][G]Hello lands on column 4. Columns count characters,
    // not bytes, which the accented rows pin down.
    const Case cases[] = {
        {"chords over lyric", "[C]Amazing [G]grace", "[C]     [G]\nAmazing grace"},
        {"chords closer than their width", "[C][G]Hello", "[C] [G]\nHello"},
        {"only chords keep their ChordPro columns", "[C]   [G]", "[C]   [G]"},
        {"annotation", "[*riff]Hello", "[* riff]\nHello"},
        {"label keeps its text", "Intro: [C] [G]", "       [C] [G]\nIntro:"},
        {"comment shows in braces", "{c: Chorus}", "{Chorus}"},
        {"comment is case-insensitive", "{C: Chorus}", "{Chorus}"},
        {"other directives stay", "{soc}\n{title: X}\n{sot}\n{np}", "{soc}\n{title: X}\n{sot}\n{np}"},
        {"rest after a directive is its own line", "{c: Verse} [C]Hi [G]there", "{Verse}\n[C] [G]\nHi there"},
        {"directive without closing brace", "{c: Verse", "{c: Verse"},
        {"unclosed bracket", "see [note", "see [note"},
        {"empty brackets", "a [] b", "a [] b"},
        {"unclosed bracket after a group keeps its words", "[C]Hello [world", "[C]\nHello [world"},
        {"empty brackets between groups", "[C]a [] [G]b", "[C]  [G]\na [] b"},
        {"fingering line", "[Am] x02210", "[Am] [* x02210]"},
        {"fingering line with dash", "[E] - 022100", "[E] [* -] [* 022100]"},
        {"accented lyric", "[C]Can[G]ci\xC3\xB3n", "[C] [G]\nCanci\xC3\xB3n"},
        {"accent before a chord", "[C]canci\xC3\xB3n [G]mia", "[C]     [G]\ncanci\xC3\xB3n mia"},
        {"no brackets", "Just words", "Just words"},
        {"trailing LF kept", "a\n", "a\n"},
        {"no trailing LF added", "a", "a"},
        {"blank lines kept", "[C]la\n\n[G]li", "[C]\nla\n\n[G]\nli"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(chordProToVisual(c.chordPro), c.visual) << c.name;
    }
}

TEST(ChordProVisualConverter, VisualToChordPro) {
    struct Case { const char* name; const char* visual; const char* chordPro; };
    // A chord returns to the lyric at its column, so [G] at column 4 over Hello gives Hell[G]o.
    // Past the end of the lyric, blanks fill the gap: [G] at column 7 over the two letters of Hi
    // needs five. An empty line, directive, chord line or tab staff below keeps a chord line from
    // merging.
    const Case cases[] = {
        {"chords over lyric", "[C]     [G]\nAmazing grace", "[C]Amazing [G]grace"},
        {"pushed chords land later", "[C] [G]\nHello", "[C]Hell[G]o"},
        {"chord-only line alone", "[C]   [G]", "[C]   [G]"},
        {"chord-only line above an empty line", "[C]   [G]\n\nla", "[C]   [G]\n\nla"},
        {"chord-only line above a directive", "[C]   [G]\n{soc}", "[C]   [G]\n{soc}"},
        {"chord-only line above a chord line", "[C]   [G]\n[Am]\nla", "[C]   [G]\n[Am]la"},
        {"chord-only line above a tab staff", "[C]   [G]\ne|--0--|", "[C]   [G]\ne|--0--|"},
        {"chords beyond the lyric extend it", "[C]    [G]\nHi", "[C]Hi     [G]"},
        {"blank lyric is consumed", "[C]   [G]\n   \nla", "[C]   [G]\nla"},
        {"comment from braces", "{Chorus}", "{c: Chorus}"},
        {"known names stay", "{soc}\n{sot}\n{np}\n{title: X}\n{tab}", "{soc}\n{sot}\n{np}\n{title: X}\n{tab}"},
        {"rest after a directive merges below", "{c: Verse} [C] [G]\nHi there", "{c: Verse}\n[C]Hi t[G]here"},
        {"fret annotation never merges", "[Am] [*x02210]\nla la", "[Am] [* x02210]\nla la"},
        {"annotation", "[* riff]\nHello", "[* riff]Hello"},
        {"fingering line", "[Am] x02210", "[Am] [* x02210]"},
        {"unclosed bracket", "see [note", "see [note"},
        {"empty brackets", "a [] b", "a [] b"},
        {"accented lyric", "     [G]\nCanci\xC3\xB3n", "Canci[G]\xC3\xB3n"},
        {"trailing LF kept", "a\n", "a\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(visualToChordPro(c.visual), c.chordPro) << c.name;
    }
}

// In the visual form a comment and a bare directive are both a name in braces, so {c: tab} can no
// longer be told from {tab}, and the directive reading wins.
TEST(ChordProVisualConverter, CommentWithAKnownNameComesBackAsThatDirective) {
    EXPECT_EQ(chordProToVisual("{c: tab}"), "{tab}");
    EXPECT_EQ(visualToChordPro(chordProToVisual("{c: tab}")), "{tab}");
}

TEST(ChordProVisualConverter, ChordLineTest) {
    struct Case { const char* line; bool chordLine; };
    // At least one filled bracket group is needed, with nothing but blanks around the groups.
    const Case cases[] = {
        {"[C]  [G]", true}, {"  [* riff] ", true}, {"[C]x", false}, {"", false}, {"   ", false}, {"[]", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isChordLine(std::string_view(c.line)), c.chordLine) << c.line;
}

}  // namespace
}  // namespace bramet

namespace bramet {
namespace {

TEST(ChordProVisualConverter, HostileTextsComeBackWithoutFailing) {
    // No bracket closes here, so both directions must hand the text back unchanged.
    const std::string brackets(50000, '[');
    EXPECT_EQ(chordProToVisual(brackets), brackets);
    EXPECT_EQ(visualToChordPro(brackets), brackets);
    const std::string manyChords = [] {
        std::string s;
        for (int i = 0; i < 5000; ++i) s += "[C]";
        return s;
    }();
    // Touching chords get one blank between neighbours, and it stays on the way back: 5000 chords
    // have 4999 gaps.
    EXPECT_EQ(visualToChordPro(chordProToVisual(manyChords)).size(), manyChords.size() + 4999);
}

}  // namespace
}  // namespace bramet
