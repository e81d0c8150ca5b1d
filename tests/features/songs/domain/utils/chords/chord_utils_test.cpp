/*
 * Tests the helpers that supply chords to choose from: the seven triads of a key, the distinct
 * chords already in a song text, and the variants of one chosen chord. They return parsed chords,
 * which are compared here mostly as text. Where the split into parts matters the tests compare the
 * chord values themselves, since different splits can print alike.
 */
#include "features/songs/domain/utils/chords/chord_utils.hpp"

#include <gtest/gtest.h>

namespace bramet {
namespace {

using ChordTexts = std::vector<std::string>;

ChordTexts texts(const std::vector<MusicalChord>& chords) {
    ChordTexts out;
    for (const auto& c : chords) out.push_back(c.toString());
    return out;
}

// A key's accidentals set the spelling of all its chords, drawn from twelve note names: C# major
// has Fm where theory would write E#m, and Gb major has B for Cb. Cb itself is read as B and
// spelled with sharps. A bare m makes the key minor, but Amin is treated as A major. An unreadable
// key gives an empty list.
TEST(ChordUtils, DiatonicChordsOfMajorAndMinorKeys) {
    struct Case { const char* key; ChordTexts chords; };
    const Case cases[] = {
        {"C", {"C", "Dm", "Em", "F", "G", "Am", "Bdim"}},
        {"F", {"F", "Gm", "Am", "Bb", "C", "Dm", "Edim"}},
        {"Db", {"Db", "Ebm", "Fm", "Gb", "Ab", "Bbm", "Cdim"}},
        {"C#", {"C#", "D#m", "Fm", "F#", "G#", "A#m", "Cdim"}},
        {"Gb", {"Gb", "Abm", "Bbm", "B", "Db", "Ebm", "Fdim"}},
        {"Em", {"Em", "F#dim", "G", "Am", "Bm", "C", "D"}},
        {"Ebm", {"Ebm", "Fdim", "Gb", "Abm", "Bbm", "B", "Db"}},
        {"Am", {"Am", "Bdim", "C", "Dm", "Em", "F", "G"}},
        {"Gm", {"Gm", "Adim", "Bb", "Cm", "Dm", "Eb", "F"}},
        {"Amin", {"A", "Bm", "C#m", "D", "E", "F#m", "G#dim"}},
        {"Do", {"C", "Dm", "Em", "F", "G", "Am", "Bdim"}},
        {"Cb", {"B", "C#m", "D#m", "E", "F#", "G#m", "A#dim"}},
        {"", {}},
        {"H", {}},
        {"N.C.", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(texts(ChordUtils::getDiatonicChords(c.key)), c.chords) << c.key;
    // Compares the parts: the diminished sign has to be stored as the variation, not as an
    // extension.
    EXPECT_EQ(ChordUtils::getDiatonicChords("Am")[1], (MusicalChord{"B", "dim"}));
}

// D is expected before Em and C/G, which share one bracket earlier on the same line. The repeated
// G and the Am of the plain line add nothing, and neither do [*Softly] and [Intro].
TEST(ChordUtils, ExtractsDistinctChordsInOrderOfFirstUse) {
    const char* text =
        "{title: Song}\n"
        "[G]One [Am]two [G]three [*Softly] [Intro]\n"
        "[Em  C/G]   [D]\n"
        "Plain Am line\n";
    EXPECT_EQ(texts(ChordUtils::extractChordsFromText(text)), (ChordTexts{"G", "Am", "D", "Em", "C/G"}));
    EXPECT_TRUE(ChordUtils::extractChordsFromText("").empty());
    // Spellings of one chord are listed once.
    EXPECT_EQ(texts(ChordUtils::extractChordsFromText("[G] [ G ] [(G)] [Sol] [A-] [Am]")), (ChordTexts{"G", "Am"}));
}

TEST(ChordUtils, OffersVariantsOfTheChosenChord) {
    // The chosen 7 does not narrow the list, which starts again from the plain triad and has G7 as
    // one entry.
    const auto g7 = texts(ChordUtils::getChordExtensions(MusicalChord{"G", std::nullopt, "7"}));
    EXPECT_EQ(g7, (ChordTexts{"G", "Gmaj7", "G7", "G9", "G11", "G13", "G6", "G6/9", "Gadd9", "Gsus4", "Gsus2",
                         "Gsus47", "G7b9", "G7#9", "G7b5", "G7#5", "Galt"}));
    // A bass is carried through all variants, and one last entry offers the plain chord without
    // it.
    EXPECT_EQ(texts(ChordUtils::getChordExtensions(MusicalChord{"A", "m", std::nullopt, std::nullopt, "C"})),
              (ChordTexts{"Am/C", "Am7/C", "Am9/C", "Am11/C", "Am13/C", "Am6/C", "Ammaj7/C", "Amadd9/C", "Am"}));
    EXPECT_EQ(texts(ChordUtils::getChordExtensions(MusicalChord{"B", "dim"})), (ChordTexts{"Bdim", "Bdim7", "Bm7b5"}));
    EXPECT_EQ(texts(ChordUtils::getChordExtensions(MusicalChord{"C", "aug"})), (ChordTexts{"Caug", "Caug7", "C7#5"}));
    // N.C. has no root to build on, so it is its own single variant.
    EXPECT_EQ(texts(ChordUtils::getChordExtensions(MusicalChord{"N.C."})), (ChordTexts{"N.C."}));
    // The sus4 variant with a seventh reads back to the same parts.
    const auto sus47 = ChordUtils::getChordExtensions(MusicalChord{"C"})[11];
    // Index 11 of the major list is the one printed as Csus47. The 4 has to stay with sus in the
    // variation; read as an extension of 47, the text would not give this chord back.
    EXPECT_EQ(sus47, (MusicalChord{"C", "sus4", "7"}));
    EXPECT_EQ(ChordUtils::parseChord(sus47.toString()), sus47);
}

// Callers can pass any word and test the optional; Verse must not throw.
TEST(ChordUtils, ParseChordGivesNoneInsteadOfFailing) {
    EXPECT_EQ(ChordUtils::parseChord("Am"), (MusicalChord{"A", "m"}));
    EXPECT_EQ(ChordUtils::parseChord("Verse"), std::nullopt);
}

}  // namespace
}  // namespace bramet
