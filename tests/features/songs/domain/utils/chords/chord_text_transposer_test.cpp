/*
 * Tests moving and renaming chords inside a whole song text. Bracketed chords are rewritten in
 * place, define lines have their name and fret numbers rewritten together, and lyrics, tab lines
 * and other directives pass through untouched. Moving by semitones and converting the notation are
 * separate entry points, and conversion leaves the frets alone.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "features/songs/domain/utils/chords/chord_transposer.hpp"

namespace bramet {
namespace {

// The first field explains the row and is printed when the row fails.
struct TextCase {
    const char* what;
    std::string text;
    int semitones;
    std::string expected;
};

// A define moves by adding the shift to its frets: 3 2 0 0 0 3 up 2 is 5 4 2 2 2 5. Down 1 would
// take the open strings to -1, so the shape is removed while its line end stays, which keeps the
// line count. A moved define is written afresh: fingers and outer blanks are dropped, and
// base-fret 1 is added if it was absent. A shift of zero skips all this and returns the text
// unchanged.
TEST(ChordTextTransposer, MovesBracketedChordsAndDefineShapes) {
    const std::vector<TextCase> cases = {
        {"zero returns the text as written, define lines included",
         "{define: G base-fret 1 frets 3 2 0 0 0 3}\n[G]Hello [*stacc.] [Xyz]\n", 0,
         "{define: G base-fret 1 frets 3 2 0 0 0 3}\n[G]Hello [*stacc.] [Xyz]\n"},
        {"chords move with the written accidental", "[C]Hello [G/B]world [Bb]x [F#m7]y", 2,
         "[D]Hello [A/C#]world [C]x [G#m7]y"},
        {"annotations and brackets without a root stay", "[*stacc.] [C] [x] []", 2, "[*stacc.] [D] [x] []"},
        {"marks around a chord stay", "[(Am)] [G*]", -2, "[(Gm)] [F*]"},
        {"a define moves its frets and takes the moved name",
         "{define: G base-fret 1 frets 3 2 0 0 0 3 fingers 2 1 0 0 0 3}\n[G]la", 2,
         "{define: A base-fret 1 frets 5 4 2 2 2 5}\n[A]la"},
        {"a define going below the nut becomes an empty line; chords still move",
         "{define: G base-fret 1 frets 3 2 0 0 0 3}\n[G]la [C]", -1, "\n[F#]la [B]"},
        {"a define of an instrument keeps its instrument",
         "  {define-ukulele: C frets 0 0 0 3}  \n", 2, "{define-ukulele: D base-fret 1 frets 2 2 2 5}\n"},
        {"a define that does not parse is left as written", "{define: G 1 3 2 0 0 0 3}\n[G]", 2,
         "{define: G 1 3 2 0 0 0 3}\n[A]"},
        {"tab lines and directives are not chords", "{key: G}\ne|--3--[2]--|\n", 12, "{key: G}\ne|--3--[2]--|\n"},
        {"non-ASCII lyrics survive", "[Am]Ça ira, 🎸 [E7]naïve", 3, "[Cm]Ça ira, 🎸 [G7]naïve"},
        {"a define between Windows line ends moves", "x\r\n{define: G base-fret 1 frets 3 2 0 0 0 3}\r\n[G]", 2,
         "x\r\n{define: A base-fret 1 frets 5 4 2 2 2 5}\r\n[A]"},
        {"a define between old Mac line ends moves", "x\r{DEFINE: G base-fret 1 frets 3 2 0 0 0 3}\r[G]", 2,
         "x\r{define: A base-fret 1 frets 5 4 2 2 2 5}\r[A]"},
        {"a define after text on its line is not a define line",
         "text {define: G base-fret 1 frets 3 2 0 0 0 3}\n[G]", 2,
         "text {define: G base-fret 1 frets 3 2 0 0 0 3}\n[A]"},
        {"a nested bracket is read as the regex reads it", "[[G] [G]] [C", 2, "[[G] [A]] [C"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ChordTransposer::transposeText(c.text, c.semitones), c.expected) << c.what;
    }
}

// Holds no shift, because conversion changes names and not pitches.
struct ConvertCase {
    std::string text;
    ChordNotation notation;
    std::string expected;
};

// In German notation Bb is written B and B is written H, so both names in the last row change
// though neither note moves. The define rows show that a shape's name follows its chord while the
// frets stay.
TEST(ChordTextTransposer, ConvertsNotationWithoutMoving) {
    const std::vector<ConvertCase> cases = {
        {"[C]Hello [G/B]world", ChordNotation::latin, "[DO]Hello [SOL/SI]world"},
        {"[DO]Hello [SOL/SI]world", ChordNotation::angloSaxon, "[C]Hello [G/B]world"},
        {"[*stacc.] [Am7]", ChordNotation::latin, "[*stacc.] [LAm7]"},
        {"{define: G base-fret 1 frets 3 2 0 0 0 3}\n[G]", ChordNotation::latin,
         "{define: SOL base-fret 1 frets 3 2 0 0 0 3}\n[SOL]"},
        {"{define: SOL base-fret 1 frets 3 2 0 0 0 3}\n[SOL]", ChordNotation::angloSaxon,
         "{define: G base-fret 1 frets 3 2 0 0 0 3}\n[G]"},
        {"[Bb7] [B]", ChordNotation::german, "[B7] [H]"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ChordTransposer::convertChordProText(c.text, c.notation), c.expected)
            << c.text << " into " << enumName(c.notation);
    }
}

// Moving up and back down gives the text it started from, shapes included.
TEST(ChordTextTransposer, MovingThereAndBackRestoresTheText) {
    // The define is already in the form a move writes, with a base-fret and without fingers;
    // otherwise the round trip could not restore it character for character.
    const std::string text =
        "{define: C base-fret 8 frets 1 3 3 2 1 1}\n[C]one [Dm7]two [G7/B]three [*rit.]\n";
    // The upward move comes first, so no fret drops below the nut on the way. A shift of 12 leaves
    // the chord names as they are but still moves the shape.
    for (int n : {1, 5, 7, 12}) {
        EXPECT_EQ(ChordTransposer::transposeText(ChordTransposer::transposeText(text, n), -n), text) << n;
    }
}

}  // namespace
}  // namespace bramet
