/*
 * Checks chord shapes written as ChordPro define lines, from reading a single line up to
 * collecting a whole song's shapes for one instrument. A parsed definition holds absolute frets,
 * and writing it works out a base fret again, so the same shape can come back as different text.
 * Most tests walk a table of inputs and expected values, while the later ones run whole texts
 * through transposing, renaming and lookup. Moving a shape takes two inputs that have to agree:
 * the number of semitones for the frets and a rename function for the chord name.
 */
#include "features/songs/domain/utils/chords/chord_definitions.hpp"

#include <gtest/gtest.h>

#include "features/songs/domain/parsers/chordpro_parser.hpp"
#include "features/songs/domain/utils/chords/chord_transposer.hpp"

namespace bramet {
namespace {

// Marks a muted string in the fret lists below; it converts to an empty fret, which is different
// from 0, the open string.
constexpr auto x = std::nullopt;

// Builds the rename function that goes with a fret shift. Callers pass the same number here and to
// the shift, or the new name would not fit the moved shape. The number is captured by value, so
// the function stays usable after this returns.
ChordRename moveBy(int semitones) {
    return [semitones](std::string_view name) { return ChordTransposer::transposeChord(name, semitones); };
}

TEST(ChordDefinitionTest, Parse) {
    struct Case {
        // The directive is given without its braces, as parse expects it; an empty expected value
        // means the line must be refused.
        const char* directive;
        std::optional<ChordDefinition> expected;
    };
    // Frets are stored as written fret + base fret - 1: with base-fret 2, "x 1 3 3 2 1" becomes x
    // 2 4 4 3 2, while 0 stays open whatever the base. That sum must fit an int, so base-fret
    // 2147483647 with fret 3 refuses the whole line. The instrument is stored in lower case, and
    // only the first hyphen after "define" separates it, which is why "define--uke_2" gives
    // "-uke_2".
    const Case cases[] = {
        {"define: G base-fret 1 frets 3 2 0 0 0 3 fingers 2 1 0 0 0 3",
         ChordDefinition{"G", {3, 2, 0, 0, 0, 3}, {2, 1, 0, 0, 0, 3}, std::nullopt}},
        {"define: Bm base-fret 2 frets x 1 3 3 2 1", ChordDefinition{"Bm", {x, 2, 4, 4, 3, 2}, {}, std::nullopt}},
        {"define-ukulele: C frets 0 0 0 3", ChordDefinition{"C", {0, 0, 0, 3}, {}, "ukulele"}},
        {"DEFINE-Guitar: E frets 0 2 2 1 0 0", ChordDefinition{"E", {0, 2, 2, 1, 0, 0}, {}, "guitar"}},
        {"define: A base-fret 5 frets x 1 3 3 3 1", ChordDefinition{"A", {x, 5, 7, 7, 7, 5}, {}, std::nullopt}},
        {"define: D frets N n X -1 0 2", ChordDefinition{"D", {x, x, x, x, 0, 2}, {}, std::nullopt}},
        // Counts differ: no fingers. All zero: no fingers. x and n read as 0.
        {"define: G frets 3 2 0 0 0 3 fingers 2 1", ChordDefinition{"G", {3, 2, 0, 0, 0, 3}, {}, std::nullopt}},
        {"define: G frets 3 2 0 0 fingers 0 0 0 0", ChordDefinition{"G", {3, 2, 0, 0}, {}, std::nullopt}},
        {"define: G frets 3 2 0 0 fingers 2 1 x n", ChordDefinition{"G", {3, 2, 0, 0}, {2, 1, 0, 0}, std::nullopt}},
        // A later "frets" starts over; unknown words are skipped; a non-value ends a list.
        {"define: C frets 1 1 1 1 frets x 3 2 0 1 0 please fingers 0 3 2 0 1 0",
         ChordDefinition{"C", {x, 3, 2, 0, 1, 0}, {0, 3, 2, 0, 1, 0}, std::nullopt}},
        {"  define :  Am7   frets x 0 2 0 1 0  ", ChordDefinition{"Am7", {x, 0, 2, 0, 1, 0}, {}, std::nullopt}},
        // A negative fret other than -1 plays nothing either.
        {"define: Q frets -2 0 2 2", ChordDefinition{"Q", {x, 0, 2, 2}, {}, std::nullopt}},
        {"define: G", std::nullopt},
        {"define:", std::nullopt},
        {"define: G base-fret 0 frets 3 2 0 0 0 3", std::nullopt},
        {"define: G base-fret one frets 3 2 0 0 0 3", std::nullopt},
        {"define: G frets 3 2 0 0 0 3 base-fret", std::nullopt},
        {"define: G 1 3 2 0 0 0 3", std::nullopt},
        {"define: G fingers 1 2 3", std::nullopt},
        {"title: G frets 3 2 0 0 0 3", std::nullopt},
        {"define: G frets 99999999999999 2 0", std::nullopt},
        {"define: G base-fret 2147483647 frets 3 2 0", std::nullopt},
        // White space is any of ECMAScript's, also around the colon and the
        // body; a body never spans a line break, though one may end it.
        {"define\t:\u00A0C frets 0 0 0 3\u3000", ChordDefinition{"C", {0, 0, 0, 3}, {}, std::nullopt}},
        {"\u2003define-Ukulele :C frets 0 0 0 3\n", ChordDefinition{"C", {0, 0, 0, 3}, {}, "ukulele"}},
        {"define--uke_2: C frets 0 0 0 3", ChordDefinition{"C", {0, 0, 0, 3}, {}, "-uke_2"}},
        {"define: G frets 3 2\n0 0 0 3", std::nullopt},
        {"define: G frets 3 2\u2028 0 0 0 3", std::nullopt},
        {"define-: C frets 0 0 0 3", std::nullopt},
        {"defined: C frets 0 0 0 3", std::nullopt},
        {"define C frets 0 0 0 3", std::nullopt},
        {"define: G frets +3 2 0 0 0 3", std::nullopt},
        {"define: \u3000 ", std::nullopt},
        // Keywords in any letter case; a look-alike letter makes no keyword.
        {"define: A Base-Fret 5 FRETS x 1 3 3 3 1 Fingers 0 1 2 3 4 1",
         ChordDefinition{"A", {x, 5, 7, 7, 7, 5}, {0, 1, 2, 3, 4, 1}, std::nullopt}},
        {"define: G fr\u0435ts 3 2 0 0 0 3", std::nullopt},
        {"define: G frets 3 2 0 0 0 3 f\u0131ngers 2 1 0 0 0 3",
         ChordDefinition{"G", {3, 2, 0, 0, 0, 3}, {}, std::nullopt}},
    };
    // Comparing the optionals directly covers refused and accepted lines alike, and EXPECT lets
    // the remaining cases run after a mismatch.
    for (const auto& c : cases) EXPECT_EQ(ChordDefinition::parse(c.directive), c.expected) << c.directive;
}

TEST(ChordDefinitionTest, FromFretString) {
    struct Case {
        const char* text;
        std::optional<AbsoluteFrets> frets;
    };
    // Without separators each character is one string, so "x32010" has six; with blanks or hyphens
    // a fret may have two digits. A hyphen here separates and never means a negative fret. The
    // cases pin the limits: four to six strings pass, three or seven do not, and 24 is the highest
    // fret taken.
    const Case cases[] = {
        {"x32010", AbsoluteFrets{x, 3, 2, 0, 1, 0}},
        {"x-3-2-0-1-0", AbsoluteFrets{x, 3, 2, 0, 1, 0}},
        {" x 10 12 12 11 10 ", AbsoluteFrets{x, 10, 12, 12, 11, 10}},
        {"3210", AbsoluteFrets{3, 2, 1, 0}},
        {"x3201", AbsoluteFrets{x, 3, 2, 0, 1}},
        {"OoX2x1", AbsoluteFrets{0, 0, x, 2, x, 1}},
        {"24-x-x-x", AbsoluteFrets{24, x, x, x}},
        {"1234567", std::nullopt},
        {"25-x-x-x", std::nullopt},
        {"x32", std::nullopt},
        {"x3201a", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto definition = ChordDefinition::fromFretString("C", c.text);
        // The name is passed apart from the text, so it must come back unchanged while the text
        // supplies nothing but frets.
        if (!c.frets) {
            EXPECT_FALSE(definition) << c.text;
            continue;
        }
        // ASSERT leaves the test here when nothing was read, because the next line dereferences
        // the result.
        ASSERT_TRUE(definition) << c.text;
        EXPECT_EQ(*definition, (ChordDefinition{"C", *c.frets, {}, std::nullopt})) << c.text;
    }
}

TEST(ChordDefinitionTest, DirectivesAndVoicings) {
    struct Case {
        const char* name;
        ChordDefinition definition;
        const char* directive;
        // A voicing writes a muted string as -1 and counts its frets and barres from its base
        // fret. Its fingers have one entry per string, all 0 when the definition has none.
        ChordVoicing voicing;
    };
    // When the highest fret is at most 5 the base is 1, otherwise it is the lowest fretted one.
    // For 8 10 10 9 8 8 the highest is 10, so the base is 8 and fret 10 is written as 10 - 8 + 1 =
    // 3. The barre rows differ in small ways: 1 3 3 2 1 1 has a barre at 1, but muting the last
    // string or opening one between the barred strings removes it.
    const Case cases[] = {
        {"high barre", {"C", {8, 10, 10, 9, 8, 8}, {}, std::nullopt},
         "{define: C base-fret 8 frets 1 3 3 2 1 1}", {{1, 3, 3, 2, 1, 1}, {0, 0, 0, 0, 0, 0}, 8, {1}}},
        {"at most fret 5 starts at the nut", {"G", {3, 5, 5, 4, 3, 3}, {}, std::nullopt},
         "{define: G base-fret 1 frets 3 5 5 4 3 3}", {{3, 5, 5, 4, 3, 3}, {0, 0, 0, 0, 0, 0}, 1, {3}}},
        {"open C", {"C", {x, 3, 2, 0, 1, 0}, {}, std::nullopt}, "{define: C base-fret 1 frets x 3 2 0 1 0}",
         {{-1, 3, 2, 0, 1, 0}, {0, 0, 0, 0, 0, 0}, 1, {}}},
        {"F barre", {"F", {1, 3, 3, 2, 1, 1}, {1, 3, 4, 2, 1, 1}, std::nullopt},
         "{define: F base-fret 1 frets 1 3 3 2 1 1 fingers 1 3 4 2 1 1}",
         {{1, 3, 3, 2, 1, 1}, {1, 3, 4, 2, 1, 1}, 1, {1}}},
        {"muted top string: no barre", {"F", {1, 3, 3, 2, 1, x}, {}, std::nullopt},
         "{define: F base-fret 1 frets 1 3 3 2 1 x}", {{1, 3, 3, 2, 1, -1}, {0, 0, 0, 0, 0, 0}, 1, {}}},
        {"open string under the barre", {"Q", {1, 0, 1, 1}, {}, "ukulele"},
         "{define-ukulele: Q base-fret 1 frets 1 0 1 1}", {{1, 0, 1, 1}, {0, 0, 0, 0}, 1, {}}},
        {"barre needs two strings on it", {"Q", {x, 3, 4, 5, 4, 2}, {}, std::nullopt},
         "{define: Q base-fret 1 frets x 3 4 5 4 2}", {{-1, 3, 4, 5, 4, 2}, {0, 0, 0, 0, 0, 0}, 1, {}}},
        {"base 5 barre", {"A", {x, 5, 7, 7, 7, 5}, {}, std::nullopt}, "{define: A base-fret 5 frets x 1 3 3 3 1}",
         {{-1, 1, 3, 3, 3, 1}, {0, 0, 0, 0, 0, 0}, 5, {1}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.definition.toDirective(), c.directive) << c.name;
        EXPECT_EQ(c.definition.toVoicing(), c.voicing) << c.name;
        // Round trip: the written line reads back as the same shape.
        const std::string directive = c.directive;
        // The substring drops the outer braces, since parse takes only what stands between them.
        EXPECT_EQ(ChordDefinition::parse(directive.substr(1, directive.size() - 2)), c.definition) << c.name;
    }
}

TEST(ChordDefinitionTest, BaseFretWrittenIsNotAlwaysTheOneRead) {
    // Fret 1 at base 3 is absolute fret 3, and the written 3 becomes 5, the highest of the shape.
    const auto read = ChordDefinition::parse("define: G base-fret 3 frets 1 3 3 2 1 1");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->frets, (AbsoluteFrets{3, 5, 5, 4, 3, 3}));
    // With nothing above fret 5 the writer picks base 1, so the base fret of the input is lost
    // although the shape is the same.
    EXPECT_EQ(read->toDirective(), "{define: G base-fret 1 frets 3 5 5 4 3 3}");
}

TEST(ChordDefinitionTest, Shifted) {
    // Has open strings with finger 0, so any move up turns them into fretted strings that no
    // finger is given for.
    const ChordDefinition g{"G", {3, 2, 0, 0, 0, 3}, {2, 1, 0, 0, 0, 3}, std::nullopt};
    // Open strings move too: 0 becomes 2 and 3 becomes 5. The old fingering no longer covers all
    // fretted strings and is dropped.
    const auto up = g.shifted(2, moveBy(2));
    ASSERT_TRUE(up);
    EXPECT_EQ(*up, (ChordDefinition{"A", {5, 4, 2, 2, 2, 5}, {}, std::nullopt}));
    // A shift of zero keeps everything, the fingers included.
    EXPECT_EQ(g.shifted(0, moveBy(0)), g);
    // The open strings would land on fret -1, so the whole shape is refused rather than partly
    // moved.
    EXPECT_FALSE(g.shifted(-1, moveBy(-1)));

    const ChordDefinition barre{"F", {1, 3, 3, 2, 1, 1}, {1, 3, 4, 2, 1, 1}, "guitar"};
    // No string is open before or after this move, so the fingering still fits and is kept along
    // with the instrument.
    EXPECT_EQ(barre.shifted(2, moveBy(2)), (ChordDefinition{"G", {3, 5, 5, 4, 3, 3}, {1, 3, 4, 2, 1, 1}, "guitar"}));
    // Down to the nut: fretted strings become open, so the fingers no longer fit.
    EXPECT_EQ(barre.shifted(-1, moveBy(-1)), (ChordDefinition{"E", {0, 2, 2, 1, 0, 0}, {}, "guitar"}));
    // Fret 1 would become -1, one step further than the move to the nut above allows.
    EXPECT_FALSE(barre.shifted(-2, moveBy(-2)));
    // Muted strings stay muted when the others move; only the open and fretted ones gain a
    // semitone.
    const ChordDefinition muted{"D", {x, x, 0, 2, 3, 2}, {}, std::nullopt};
    EXPECT_EQ(muted.shifted(1, moveBy(1))->frets, (AbsoluteFrets{x, x, 1, 3, 4, 3}));
}

TEST(ChordDefinitionTest, TransposeTextMovesOnlyDefineLines) {
    // Mixes lines that must move with ones that must not: the define after "[G]Words" does not
    // start its line, and "broken" has no frets to move.
    const std::string text =
        "{title: Song}\n"
        "  {define: G base-fret 1 frets 3 2 0 0 0 3 fingers 2 1 0 0 0 3}\t\n"
        "[G]Words {define: G frets 3 2 0 0 0 3}\n"
        "{define: Bm base-fret 2 frets x 1 3 3 2 1}\n"
        "{define: broken}\n"
        "{define-ukulele: C frets 0 0 0 3}\n";
    // Moved lines are written anew, which removes the indentation and trailing tab of the G line
    // and adds a base fret to the ukulele line. Bm shows the base being recomputed: x 2 4 4 3 2
    // becomes x 4 6 6 5 4, whose highest fret is above 5, so it is written from base 4. Lines that
    // cannot be parsed stay as they are.
    EXPECT_EQ(ChordDefinition::transposeText(text, 2, moveBy(2)),
              "{title: Song}\n"
              "{define: A base-fret 1 frets 5 4 2 2 2 5}\n"
              "[G]Words {define: G frets 3 2 0 0 0 3}\n"
              "{define: C#m base-fret 4 frets x 1 3 3 2 1}\n"
              "{define: broken}\n"
              "{define-ukulele: D base-fret 1 frets 2 2 2 5}\n");
    // A shift of zero must return the text untouched; rewriting it would already have changed the
    // indentation and the missing base fret.
    EXPECT_EQ(ChordDefinition::transposeText(text, 0, moveBy(0)), text);
    // Only a whole "{define...: ...}" line is one: spaces inside the braces
    // and an instrument are allowed, another word or a missing colon is not.
    EXPECT_EQ(ChordDefinition::transposeText("{ DEFINE-ukulele :C frets 0 0 0 3}\n"
                                             "{definer: C frets 0 0 0 3}\n"
                                             "{define C frets 0 0 0 3}\n"
                                             "{define-: C frets 0 0 0 3}\n"
                                             "x {define: C frets 0 0 0 3}",
                                             2, moveBy(2)),
              "{define-ukulele: D base-fret 1 frets 2 2 2 5}\n"
              "{definer: C frets 0 0 0 3}\n"
              "{define C frets 0 0 0 3}\n"
              "{define-: C frets 0 0 0 3}\n"
              "x {define: C frets 0 0 0 3}");
    // A shape that cannot move leaves an empty line.
    EXPECT_EQ(ChordDefinition::transposeText("a\n{define: G frets 3 2 0 0 0 3}\nb", -1, moveBy(-1)), "a\n\nb");
}

TEST(ChordDefinitionTest, RenameTextReplacesOnlyTheName) {
    // Shifts by zero semitones, so only the notation of the name changes.
    const ChordRename latin = [](std::string_view name) {
        return ChordTransposer::transposeChord(name, 0, ChordNotation::latin);
    };
    EXPECT_EQ(ChordDefinition::renameText("{define: G base-fret 1 frets 3 2 0 0 0 3}", latin),
              "{define: SOL base-fret 1 frets 3 2 0 0 0 3}");
    // The letter case, spacing and frets of the line survive, unlike in transposeText. The last
    // define stands after other text on its line, so its G is not renamed.
    EXPECT_EQ(ChordDefinition::renameText("x\n {Define-Ukulele:Am7 frets 0 0 0 0}\n[G]G {define: G}", latin),
              "x\n {Define-Ukulele:LAm7 frets 0 0 0 0}\n[G]G {define: G}");
}

TEST(AuthoredChordShapesTest, ShapesOfADocumentForAnInstrument) {
    const auto document = ChordProParser::parse(
        "{define: G base-fret 1 frets 3 2 0 0 0 3}\n"
        "{define: G base-fret 3 frets 1 3 3 2 1 1}\n"
        "{define-guitar: D frets x x 0 2 3 2}\n"
        "{define-ukulele: C frets 0 0 0 3}\n"
        "{define: Db7 base-fret 4 frets x 1 3 1 3 1}\n"
        "{define: Zz frets 1 1 1 1}\n"
        "{define: E frets 0 2 2 1 0 0}\n"
        "[G]Hello [D]world\n");

    // Four of the seven lines count: the second G repeats a name, the C is for the ukulele, and Zz
    // adds no shape.
    const auto guitar = AuthoredChordShapes::of(document, FrettedInstrument::guitar, 0);
    EXPECT_EQ(guitar.shapes().size(), 4u);
    // When a name is defined twice, the first shape is the one returned.
    EXPECT_EQ(guitar["G"], (ChordVoicing{{3, 2, 0, 0, 0, 3}, {0, 0, 0, 0, 0, 0}}));
    EXPECT_EQ(guitar["D"]->compactForm(), "xx0232");
    // Lookup treats C# and Db as the same root, so either spelling finds the shape.
    EXPECT_EQ(guitar["C#7"], guitar["Db7"]);
    // Needed beside the comparison above, which would also hold if both lookups found nothing.
    EXPECT_TRUE(guitar["Db7"]);
    EXPECT_FALSE(guitar["C"]);
    EXPECT_FALSE(guitar["not a chord"]);

    const auto ukulele = AuthoredChordShapes::of(document, FrettedInstrument::ukulele, 0);
    // The D line names the guitar and is left out here, while the G line names no instrument and
    // so serves the ukulele as well.
    EXPECT_FALSE(ukulele["D"]);
    EXPECT_EQ(ukulele["C"]->compactForm(), "0003");
    EXPECT_TRUE(ukulele["G"]);

    // Shapes are found under their moved names: the G line now answers to A, and nothing answers
    // to G.
    const auto moved = AuthoredChordShapes::of(document, FrettedInstrument::guitar, 2);
    EXPECT_EQ(moved["A"]->compactForm(), "542225");
    EXPECT_FALSE(moved["G"]);
    // This is the D line two semitones up, not the one written as E, which has moved on to F#.
    EXPECT_EQ(moved["E"]->compactForm(), "xx2454");
    // The Db7 line is x 4 6 4 6 4 in absolute frets and moves to x 6 8 6 8 6, so its base becomes
    // 6.
    EXPECT_EQ(moved["Eb7"]->baseFret, 6);

    // Moving down below the nut drops the shapes that cannot move: the open G
    // gives way to the second G, the open E has no stand-in.
    const auto down = AuthoredChordShapes::of(document, FrettedInstrument::guitar, -1);
    // The second G is 3 5 5 4 3 3 in absolute frets, so one semitone down gives 2 4 4 3 2 2.
    // Duplicates must therefore be settled after the move, not before it.
    EXPECT_EQ(down["F#"]->compactForm(), "244322");
    EXPECT_FALSE(down["D#"]);
    EXPECT_TRUE(down["C7"]);

    // Without an instrument no shape is offered, even though the song has define lines.
    EXPECT_TRUE(AuthoredChordShapes::of(document, std::nullopt, 0).isEmpty());
    EXPECT_FALSE(AuthoredChordShapes::empty()["G"]);
}

}  // namespace
}  // namespace bramet
