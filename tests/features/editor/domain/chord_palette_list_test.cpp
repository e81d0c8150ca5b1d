/*
 * Checks which chords the palette offers for a song text, a key and the chord under the caret, in
 * what order and with what emphasis. The table flattens each result into one string, so a case
 * fails on a wrong chord, order or emphasis alike. The second test compares against the extension
 * list of the chord itself.
 */
#include "features/editor/domain/chord_palette_list.hpp"

#include <gtest/gtest.h>

#include "features/songs/domain/utils/chords/chord_utils.hpp"

namespace bramet {
namespace {

// Joins the chords with blanks and marks emphasis by suffix: "!" for strong, "+" for medium,
// nothing for the rest.
std::string listed(const std::vector<PaletteChord>& chords) {
    std::string out;
    for (const auto& c : chords) {
        if (!out.empty()) out += ' ';
        out += c.chord.toString();
        out += c.emphasis == ChordEmphasis::strong ? "!" : c.emphasis == ChordEmphasis::medium ? "+" : "";
    }
    return out;
}

TEST(ChordPaletteList, Lists) {
    struct Case { const char* name; const char* text; const char* key; const char* under;
                  PaletteChordsShown shown; const char* expected; };
    const auto first = PaletteChordsShown::variantsFirst;
    // With "[D]la [A]li [D]lo" in G, D and A lead as strong chords, D once although it is used
    // twice. The key's own D is then left out, so six of its seven chords follow.
    const Case cases[] = {
        {"key G without chords", "", "G", nullptr, first, "G+ Am+ Bm+ C+ D+ Em+ F#dim+"},
        {"no key falls back to natural chords", "", "", nullptr, first, "C D E F G A B"},
        {"unreadable key falls back too", "", "Xyz", nullptr, first, "C D E F G A B"},
        {"song chords first, then the key's", "[D]la [A]li [D]lo", "G", nullptr, first,
         "D! A! G+ Am+ Bm+ C+ Em+ F#dim+"},
        {"key A", "", "A", nullptr, first, "A+ Bm+ C#m+ D+ E+ F#m+ G#dim+"},
        {"show all chords ignores the chord under the caret", "[D]la", "G", "C", PaletteChordsShown::allChords,
         "D! G+ Am+ Bm+ C+ Em+ F#dim+"},
    };
    for (const auto& c : cases) {
        // Stays empty when the case gives a null pointer, which stands for a caret on no chord.
        std::optional<MusicalChord> under;
        if (c.under) under = ChordUtils::parseChord(c.under);
        EXPECT_EQ(listed(paletteChords(c.text, c.key, under, c.shown)), c.expected) << c.name;
    }
}

TEST(ChordPaletteList, VariantsOfTheChordUnderTheCaretLeadWithTheChordItself) {
    const auto chords = paletteChords("[C]la", "G", ChordUtils::parseChord("C"));
    // Stops the test here if the list is too short, because the lines below index into it.
    ASSERT_GT(chords.size(), 2u);
    EXPECT_EQ(chords[0].chord.toString(), "C");
    EXPECT_EQ(chords[0].emphasis, ChordEmphasis::strong);
    EXPECT_EQ(chords[1].emphasis, ChordEmphasis::medium);
    // The expected list is built on the spot from the extensions: the first entry is strong and
    // the others medium, so the order must match getChordExtensions exactly.
    EXPECT_EQ(chords, [&] {
        std::vector<PaletteChord> out;
        for (const auto& v : ChordUtils::getChordExtensions(*ChordUtils::parseChord("C"))) {
            out.push_back({v, out.empty() ? ChordEmphasis::strong : ChordEmphasis::medium});
        }
        return out;
    }());
}

}  // namespace
}  // namespace bramet
