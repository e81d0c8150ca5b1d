/*
 * Tests the transposer on single chord tokens. A token is stripped of outer blanks and marks, its
 * root is read as a pitch class from 0 to 11, shifted modulo 12 and written again in the chosen
 * notation, while the quality text is carried over untouched. A bass after a slash goes the same
 * way. A token that cannot be read as one chord comes back as written. The remaining tests cover
 * the choice of sharps or flats for a moved key and the note tables behind the names.
 */
#include "features/songs/domain/utils/chords/chord_transposer.hpp"

#include <gtest/gtest.h>

#include "features/songs/domain/utils/chords/chord_notation_system.hpp"
#include "features/songs/domain/utils/chords/note_names.hpp"

namespace bramet {
namespace {

// With this setting the token's own accidental decides: Db up 2 is Eb and C# up 2 is D#. A root
// without one gets a sharp where needed, so F up 1 is F#.
constexpr auto kAuto = PreferredAccidentals::automatic;
constexpr auto kSharp = PreferredAccidentals::sharp;
constexpr auto kFlat = PreferredAccidentals::flat;
constexpr auto kLetters = ChordNotation::angloSaxon;

// The rows below are filled in by position, so the field order must stay as it is.
struct MoveCase {
    const char* token;
    int semitones;
    ChordNotation notation;
    PreferredAccidentals accidentals;
    const char* expected;
};

void expectMoves(const std::vector<MoveCase>& cases) {
    for (const auto& c : cases) {
        EXPECT_EQ(ChordTransposer::transposeChord(c.token, c.semitones, c.notation, c.accidentals), c.expected)
            << "'" << c.token << "' by " << c.semitones << " in " << enumName(c.notation) << "/"
            << enumName(c.accidentals);
    }
}

// Even a shift of 0 respells the note: Cb is 0 - 1, which wraps to 11 and is written B, and E#
// comes out as F.
TEST(ChordTransposer, NamesNotesWithTheWrittenAccidental) {
    expectMoves({
        {"Bb", 1, kLetters, kAuto, "B"},
        {"Db", 2, kLetters, kAuto, "Eb"},
        {"Eb", 1, kLetters, kAuto, "E"},
        {"C#", 2, kLetters, kAuto, "D#"},
        {"F", 1, kLetters, kAuto, "F#"},
        {"F", 1, kLetters, kFlat, "Gb"},
        {"Bb", 0, kLetters, kSharp, "A#"},
        {"Cb", 0, kLetters, kAuto, "B"},
        {"Fb", 0, kLetters, kAuto, "E"},
        {"E#", 0, kLetters, kAuto, "F"},
        {"B#", 0, kLetters, kAuto, "C"},
        {"b", 1, kLetters, kAuto, "C"},  // a lone lower-case b is B natural
    });
}

// A is 9, and 9 + 15 = 24 wraps to 0, which is C. E is 4, and 4 - 40 = -36 also wraps to 0.
// INT_MIN is written as a subtraction because 2147483648 does not fit a 32-bit int.
TEST(ChordTransposer, PitchClassesWrapForAnyShift) {
    expectMoves({
        {"C", -1, kLetters, kAuto, "B"},
        {"C", -13, kLetters, kAuto, "B"},
        {"A", 15, kLetters, kAuto, "C"},
        {"E", -40, kLetters, kAuto, "C"},
        {"C", 2147483647, kLetters, kAuto, "G"},   // INT_MAX = 7 mod 12
        {"C", -2147483647 - 1, kLetters, kAuto, "E"},  // INT_MIN = -8 = 4 mod 12
    });
    // In C++ -1 % 12 is -1, which could not index a table of twelve names, so the helper has to
    // bring negatives back into 0 to 11.
    EXPECT_EQ(pitchClassMod(-1), 11);
    EXPECT_EQ(pitchClassMod(-12), 0);
}

// Latin names have to be tried before single letters, or Do would be read as D. German output
// renames just the flat spelling Bb and the natural B; A# stays A#, and a sharp preference turns
// Bb into A# there as well. Nashville and roman give letter names at this level.
TEST(ChordTransposer, ReadsLatinRootsAndWritesEveryNotation) {
    expectMoves({
        {"Do", 2, kLetters, kAuto, "D"},
        {"Sol7", 2, kLetters, kAuto, "A7"},
        {"Mib", 1, kLetters, kAuto, "E"},
        {"LAm", 0, kLetters, kAuto, "Am"},
        {"Do7", 0, kLetters, kAuto, "C7"},  // not D with quality o7
        {"C", 0, ChordNotation::latin, kAuto, "DO"},
        {"Bb", 0, ChordNotation::latin, kAuto, "SIb"},
        {"Bb", 0, ChordNotation::german, kAuto, "B"},
        {"B", 0, ChordNotation::german, kAuto, "H"},
        {"A#", 0, ChordNotation::german, kAuto, "A#"},
        {"Bb", 0, ChordNotation::german, kSharp, "A#"},
        {"Bb", 0, ChordNotation::nashville, kAuto, "Bb"},
        {"Bb", 0, ChordNotation::roman, kAuto, "Bb"},
    });
}

// A token moves as a whole or not at all: C/E/G and (C)(D) begin with a readable root, yet no part
// of them changes.
TEST(ChordTransposer, LeavesTokensWithoutARootAsWritten) {
    for (const char* token : {"H7", "N.C.", "C/E/G", "(C)(D)", "", "*", "Intro", "x"}) {
        for (int shift : {-5, 2, 7}) {
            EXPECT_EQ(ChordTransposer::transposeChord(token, shift), token) << token << " by " << shift;
        }
    }
}

// Digits after a slash belong to the quality, so C6/9 keeps its 9. In C6/9/E just the last slash
// starts a bass, and E moves up 2 to F#. The bass follows the target notation too, as G/H shows.
TEST(ChordTransposer, MovesSlashChordsAndKeepsNumericSlashes) {
    expectMoves({
        {"D/F#", 2, kLetters, kAuto, "E/G#"},
        {"Am7/G", -2, kLetters, kAuto, "Gm7/F"},
        {"C6/9", 2, kLetters, kAuto, "D6/9"},
        {"A7/9", 2, kLetters, kAuto, "B7/9"},
        {"C6/9/E", 2, kLetters, kAuto, "D6/9/F#"},
        {"Bb/D", 2, kLetters, kAuto, "C/E"},
        {"G/B", 0, ChordNotation::german, kAuto, "G/H"},
    });
}

TEST(ChordTransposer, SurvivesHostileTokens) {
    // Each level of marks used to cost a recursive call: a long run of "("
    // overflowed the stack.
    const std::string parens(200000, '(');
    // There is no root behind the marks, so the token comes back as written.
    EXPECT_EQ(ChordTransposer::transposeChord(parens, 2), parens);
    const std::string wrapped = std::string(100000, '(') + "Am" + std::string(100000, ')');
    // This token does hold a chord, but at 100000 levels of marks it is left alone, whereas two
    // levels in the next check are read through.
    EXPECT_EQ(ChordTransposer::transposeChord(wrapped, 2), wrapped);
    EXPECT_EQ(ChordTransposer::transposeChord("((Am))", 2), "((Bm))");
    std::string longChord = "C";
    // Makes a quality of 10000 characters, which has to be copied unchanged behind the new root.
    for (int i = 0; i < 5000; ++i) longChord += "b5";
    EXPECT_EQ(ChordTransposer::transposeChord(longChord, 2), "D" + longChord.substr(1));
}

// A flat inside the quality is no note name: Bbm7b5 up 3 goes from 10 to 13, wraps to 1 and
// becomes Db, while its b5 stays. Asterisks and parentheses keep their places around the moved
// chord.
TEST(ChordTransposer, KeepsQualityMarksAndDropsSurroundingBlanks) {
    expectMoves({
        {"(Am)", 2, kLetters, kAuto, "(Bm)"},
        {"Am*", 2, kLetters, kAuto, "Bm*"},
        {"(Am*)", 2, kLetters, kAuto, "(Bm*)"},
        {"C(add9)", 2, kLetters, kAuto, "D(add9)"},
        {"  Am  ", 2, kLetters, kAuto, "Bm"},
        // Any white space at either end, also beyond ASCII; a non-ASCII
        // character at an end that is no white space stays.
        {"\u00A0Am\u3000", 2, kLetters, kAuto, "Bm"},
        {"\tG7\n", 2, kLetters, kAuto, "A7"},
        {"C\u00B0", 2, kLetters, kAuto, "D\u00B0"},
        {"\u2003C\u00F8", 2, kLetters, kAuto, "D\u00F8"},
        {"Ebmaj7", -1, kLetters, kAuto, "Dmaj7"},
        {"Bbm7b5", 3, kLetters, kAuto, "Dbm7b5"},
        {"Asus4", 1, kLetters, kAuto, "A#sus4"},
        {"Asus4", 1, kLetters, kFlat, "Bbsus4"},
        {"Cadd9", 1, kLetters, kAuto, "C#add9"},
        {"Ddim7", 1, kLetters, kAuto, "D#dim7"},
        {"CMaj7", 2, kLetters, kAuto, "DMaj7"},
        {"Gm7", 0, ChordNotation::latin, kAuto, "SOLm7"},
    });
}

// An explicit sharp or flat preference wins over the key. Otherwise the key is moved first and the
// result decides: C up 5 is F, a flat key, and Em up 2 is F#m, a sharp one. Shifts of 0 and 12
// land on the same key and give no preference, as does a missing or unreadable key. Emaj7 counts
// as E major despite its m, so up 1 it becomes F.
TEST(ChordTransposer, ChoosesAccidentalsForTheMovedKey) {
    struct Case { PreferredAccidentals in; std::optional<std::string_view> key; int shift; PreferredAccidentals out; };
    const Case cases[] = {
        {kAuto, "C", 5, kFlat},     // F
        {kAuto, "G", 2, kSharp},    // A
        {kAuto, "G", 5, kAuto},     // C major: no preference
        {kAuto, "Em", 5, kAuto},    // A minor
        {kAuto, "Am", 3, kFlat},    // C minor
        {kAuto, "C", 12, kAuto},
        {kAuto, "C", 0, kAuto},
        {kAuto, "D", -1, kFlat},    // Db
        {kAuto, "Em", -2, kFlat},   // Dm
        {kAuto, "Em", 1, kFlat},    // Fm
        {kAuto, "Em", 2, kSharp},   // F#m
        {kAuto, std::nullopt, 3, kAuto},
        {kAuto, "H", 3, kAuto},
        {kAuto, "Emaj7", 1, kFlat}, // F major
        {kAuto, "Sol", 3, kFlat},   // Bb
        {kSharp, "C", 5, kSharp},
        {kFlat, "G", 2, kFlat},
    };
    for (const auto& c : cases) {
        // The key is empty in one row, so the message must test it before dereferencing.
        EXPECT_EQ(ChordTransposer::forKey(c.in, c.key, c.shift), c.out)
            << (c.key ? *c.key : "none") << " shift " << c.shift;
    }
}

// The lenient reader takes the leading note and ignores the rest, so Bar is a B. The strict one
// also checks what follows and refuses Bar and Bo7. Mib shows an accidental joining a Latin name:
// 4 - 1 = 3, with nothing left as quality.
TEST(ChordTransposer, ReadsPitchClassesLenientlyAndRootsStrictly) {
    EXPECT_EQ(ChordTransposer::getPitchClass("Bar"), 11);
    EXPECT_EQ(ChordTransposer::getPitchClass("Sol major"), 7);
    EXPECT_EQ(ChordTransposer::getPitchClass("  F#m7 "), 6);
    EXPECT_EQ(ChordTransposer::getPitchClass("H"), std::nullopt);
    EXPECT_EQ(ChordTransposer::getPitchClass("N.C."), std::nullopt);
    EXPECT_EQ(ChordTransposer::getPitchClass(""), std::nullopt);

    EXPECT_EQ(ChordTransposer::parseRoot("Bbm"), (ChordRootReading{10, "m"}));
    EXPECT_EQ(ChordTransposer::parseRoot("Mib"), (ChordRootReading{3, ""}));
    EXPECT_EQ(ChordTransposer::parseRoot("Do7"), (ChordRootReading{0, "7"}));
    EXPECT_EQ(ChordTransposer::parseRoot("Bo7"), std::nullopt);
    EXPECT_EQ(ChordTransposer::parseRoot("Bar"), std::nullopt);
    EXPECT_EQ(ChordTransposer::parseRoot("C°7"), (ChordRootReading{0, "°7"}));  // common sign, loosely accepted
}

TEST(ChordTransposer, ExposesTheNoteTables) {
    // The tables are indexed by pitch class, so 11 is B natural, written H in German, and 10 is B
    // flat.
    EXPECT_EQ(ChordTransposer::getSharpNotes(ChordNotation::german)[11], "H");
    EXPECT_EQ(ChordTransposer::getFlatNotes(ChordNotation::latin)[10], "SIb");
    EXPECT_EQ(ChordTransposer::getFlatNotes(ChordNotation::nashville), ChordNotationSystem::angloSaxon.flatNotes);
    EXPECT_EQ(NoteNames::sortedNames().size(), 38u);
    // Four characters is the length of a name such as solb. A reader trying the names in order
    // must meet it before sol, or the b would be left over as quality.
    EXPECT_EQ(NoteNames::sortedNames().front().size(), 4u);
    EXPECT_FALSE(NoteNames::lookup("h"));
    // A lone b is the note B, not a flat sign; sib on the next line does carry one.
    EXPECT_FALSE(NoteNames::lookup("b")->isFlat);
    EXPECT_TRUE(NoteNames::lookup("sib")->isFlat);
}

}  // namespace
}  // namespace bramet
