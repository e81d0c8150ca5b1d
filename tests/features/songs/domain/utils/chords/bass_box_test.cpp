#include "features/songs/domain/utils/chords/bass_box.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "features/songs/domain/utils/chords/chord_parser.hpp"

namespace bramet {
namespace {

using Notes = std::vector<BassBoxNote>;

BassBoxNote bass(int string, int fret, std::string label) { return {string, fret, std::move(label), true}; }
BassBoxNote tone(int string, int fret, std::string label) { return {string, fret, std::move(label), false}; }

struct BoxCase {
    const char* chord;
    const char* shownName;
    bool rootOnly;
    Notes notes;
    int startFret;
};

TEST(BassBox, PlacesTheChordAroundTheNoteToPlay) {
    const std::vector<BoxCase> cases = {
        {"C", "C", false, {bass(1, 3, "C"), tone(2, 2, "3"), tone(2, 5, "5"), tone(3, 5, "R")}, 0},
        {"G", "G", false, {bass(0, 3, "G"), tone(1, 2, "3"), tone(1, 5, "5"), tone(2, 5, "R")}, 0},
        {"A", "A", false, {bass(0, 5, "A"), tone(1, 4, "3"), tone(1, 7, "5"), tone(2, 7, "R")}, 4},
        {"E", "E", false, {bass(0, 0, "E"), tone(0, 4, "3"), tone(1, 2, "5"), tone(2, 2, "R")}, 0},
        // The slash bass is played; the other tones are named from the root C.
        {"C/E", "C/E", false, {bass(0, 0, "E"), tone(0, 3, "5"), tone(1, 3, "R"), tone(2, 2, "3")}, 0},
        {"Am7", "Am7", false,
         {bass(0, 5, "A"), tone(0, 8, "b3"), tone(1, 7, "5"), tone(2, 5, "b7"), tone(2, 7, "R")}, 4},
        // Each tone takes the lowest string whose fret lies in the window (0 to 4
        // here), so the third of Bb is the open D, not A fret 5.
        {"Bb", "Bb", false, {bass(1, 1, "Bb"), tone(2, 0, "3"), tone(2, 3, "5"), tone(3, 3, "R")}, 0},
        // Eb: A string fret 6, window 5 to 9.
        {"Eb", "Eb", false, {bass(1, 6, "Eb"), tone(2, 5, "3"), tone(2, 8, "5"), tone(3, 8, "R")}, 5},
        {"C", "C", true, {bass(1, 3, "C")}, 0},
        {"C/E", "C/E", true, {bass(0, 0, "E")}, 0},
        {"A", "A", true, {bass(0, 5, "A")}, 0},
        // A Latin name on screen names the note to play in Latin.
        {"C", "DO", false, {bass(1, 3, "DO"), tone(2, 2, "3"), tone(2, 5, "5"), tone(3, 5, "R")}, 0},
        {"Bb", " SIb", true, {bass(1, 1, "SIb")}, 0},
        {"F#", "FA#", true, {bass(0, 2, "FA#")}, 0},
    };
    for (const auto& c : cases) {
        const auto box = BassBox::of(ChordParser::parse(c.chord), c.shownName, c.rootOnly);
        ASSERT_TRUE(box) << c.chord;
        EXPECT_EQ(box->notes, c.notes) << c.chord << " shown as '" << c.shownName << "' root-only " << c.rootOnly;
        EXPECT_EQ(box->startFret, c.startFret) << c.chord;
    }
}

// Whatever the chord, the note to play is its slash bass or else its root,
// always the first and lowest note, and every note lies inside the window.
TEST(BassBox, NoteToPlayIsTheRootOrTheSlashBass) {
    struct RootCase {
        const char* chord;
        const char* expectedLabel;
    };
    const std::vector<RootCase> cases = {
        {"C", "C"},   {"C#m", "C#"}, {"Db7", "Db"}, {"D", "D"},       {"Eb", "Eb"},   {"F", "F"},
        {"F#", "F#"}, {"G7", "G"},   {"Ab", "Ab"},  {"Bm7b5", "B"},   {"D/F#", "F#"}, {"Am/G", "G"},
        {"G/B", "B"}, {"Eb/Bb", "Bb"},
    };
    for (const auto& c : cases) {
        const auto box = BassBox::of(ChordParser::parse(c.chord), c.chord, false);
        ASSERT_TRUE(box && !box->notes.empty()) << c.chord;
        EXPECT_EQ(box->notes.front().label, c.expectedLabel) << c.chord;
        EXPECT_TRUE(box->notes.front().isBassNote) << c.chord;
        int bassNotes = 0;
        for (const auto& note : box->notes) {
            bassNotes += note.isBassNote ? 1 : 0;
            const int bassFret = box->notes.front().fret;
            const int windowStart = bassFret == 0 ? 0 : bassFret - 1;
            EXPECT_GE(note.string, box->notes.front().string) << c.chord;
            EXPECT_LE(note.string, 3) << c.chord;
            EXPECT_GE(note.fret, windowStart) << c.chord;
            EXPECT_LE(note.fret, windowStart + 4) << c.chord;
        }
        EXPECT_EQ(bassNotes, 1) << c.chord;
    }
}

TEST(BassBox, UnrecognisedChordGivesNoBox) {
    // No-chord marks and roots that are no note.
    for (const auto& chord : {MusicalChord{.root = "N.C."}, MusicalChord{.root = "X"}, MusicalChord{.root = ""}}) {
        EXPECT_FALSE(BassBox::of(chord, chord.toString(), false)) << chord;
    }
}

}  // namespace
}  // namespace bramet
