/*
 * Checks which keys a chord takes on a keyboard, counted in semitones from a C at position 0, and
 * how many octaves it needs. One test feeds in intervals by hand to fix the rules for lifting,
 * folding and counting octaves. The other goes through the parser, the chord quality and the pitch
 * class first and compares the result with the notes of well-known chords. Both functions get the
 * same root, intervals and bass, because the positions have to fit the octaves.
 */
#include "features/songs/domain/utils/chords/piano_voicing.hpp"

#include <gtest/gtest.h>

#include <string>

#include "features/songs/domain/utils/chords/chord_parser.hpp"
#include "features/songs/domain/utils/chords/chord_quality.hpp"
#include "features/songs/domain/utils/chords/chord_transposer.hpp"

namespace bramet {
namespace {

// root and bass are pitch classes from 0 for C to 11 for B. intervals are semitones above the root
// and may pass 12. positions are expected in rising order.
struct VoicingCase {
    const char* what;
    int root;
    std::vector<int> intervals;
    std::optional<int> bass;
    int octaves;
    std::vector<int> positions;
};

TEST(PianoVoicing, PlacesChordTonesOnTheKeyboard) {
    // A position is root plus interval, so B major gives 11, 15, 18. A bass lifts the chord tones
    // by an octave and is not listed itself: C/E gives 12, 16, 19. Position 23 is the last key of
    // two octaves, so 24 asks for a third. In A13/G the thirteenth would be 9 + 12 + 21 = 42, past
    // 35, the last key of three octaves, and drops to 30, below two other tones.
    const std::vector<VoicingCase> cases = {
        {"C major", 0, {0, 4, 7}, std::nullopt, 2, {0, 4, 7}},
        {"C/E is voiced an octave up", 0, {0, 4, 7}, 4, 2, {12, 16, 19}},
        {"B13 needs a third octave", 11, {0, 4, 7, 10, 14, 21}, std::nullopt, 3, {11, 15, 18, 21, 25, 32}},
        {"A13/G folds the thirteenth down from 42", 9, {0, 4, 7, 10, 14, 21}, 7, 3, {21, 25, 28, 30, 31, 35}},
        {"B major stays in two octaves", 11, {0, 4, 7}, std::nullopt, 2, {11, 15, 18}},
        {"highest tone exactly 23 stays in two octaves", 11, {0, 12}, std::nullopt, 2, {11, 23}},
        {"highest tone 24 asks for three", 0, {0, 24}, std::nullopt, 3, {0, 24}},
        {"B/A, lifted tones fold into two octaves", 11, {0, 4, 7}, 9, 3, {23, 27, 30}},
        {"no intervals", 5, {}, std::nullopt, 2, {}},
        {"an interval twice is listed once", 2, {0, 7, 7, 12}, std::nullopt, 2, {2, 9, 14}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PianoVoicing::octavesFor(c.root, c.intervals, c.bass), c.octaves) << c.what;
        EXPECT_EQ(PianoVoicing::voicedSemitones(c.root, c.intervals, c.bass), c.positions) << c.what;
    }
}

// Without a bass, every position is a chord tone: the voicing holds exactly
// the chord's pitch classes, with the root lowest (root position).
TEST(PianoVoicing, VoicingOfParsedChordsHoldsTheChordNotes) {
    struct NotesCase {
        const char* chord;
        std::vector<int> pitchClasses;  // root first, then upwards
    };
    const std::vector<NotesCase> cases = {
        {"C", {0, 4, 7}},           {"Am", {9, 0, 4}},         {"F#m7", {6, 9, 1, 4}},
        {"Bb7", {10, 2, 5, 8}},     {"Gsus4", {7, 0, 2}},      {"Ebmaj7", {3, 7, 10, 2}},
        {"Bdim", {11, 2, 5}},       {"Caug", {0, 4, 8}},       {"D9", {2, 6, 9, 0, 4}},
        {"Abm", {8, 11, 3}},
    };
    for (const auto& c : cases) {
        const MusicalChord chord = ChordParser::parse(c.chord);
        const auto quality = ChordQuality::resolveIntervals(chord);
        const auto root = ChordTransposer::getPitchClass(chord.root);
        // Both optionals are dereferenced below, so an unresolved chord has to end the test here.
        // The size check further down does the same for the index into pitchClasses.
        ASSERT_TRUE(quality && root) << c.chord;
        const auto positions = PianoVoicing::voicedSemitones(*root, quality->intervals, std::nullopt);
        ASSERT_EQ(positions.size(), c.pitchClasses.size()) << c.chord;
        EXPECT_EQ(positions.front(), *root) << c.chord << ": the root is the lowest note";
        for (std::size_t i = 0; i < positions.size(); ++i) {
            // The remainder takes the octave away: the ninth of D9 is at 2 + 14 = 16, which leaves
            // 4, an E.
            EXPECT_EQ(positions[i] % 12, c.pitchClasses[i]) << c.chord << " tone " << i;
            if (i > 0) {
                EXPECT_LT(positions[i - 1], positions[i]) << c.chord;
            }
        }
        // Positions start at 0, so with two octaves the highest one allowed is 23.
        EXPECT_LT(positions.back(), PianoVoicing::octavesFor(*root, quality->intervals, std::nullopt) * 12) << c.chord;
    }
}

}  // namespace
}  // namespace bramet
