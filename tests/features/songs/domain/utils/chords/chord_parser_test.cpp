/*
 * Checks how a chord symbol is split into root, quality, extension, alterations and bass note, and
 * how those parts are printed, copied, mapped and hashed. Parsing brings Latin note names and
 * surrounding marks to one form, so the printed text can differ from the input but must parse back
 * to the same parts. Text that is no chord is reported by an exception.
 */
#include "features/songs/domain/utils/chords/chord_parser.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace bramet {
namespace {

// Stands for an absent part in the middle of a chord; absent parts at the end are simply left out.
constexpr auto none = std::nullopt;

TEST(ChordParser, SplitsTheSymbolIntoItsParts) {
    struct Case { const char* text; MusicalChord chord; const char* printed; };
    // Some splits depend on what follows. In "Csus4" the 4 is the extension, but in "Csus47" it
    // joins the quality and 7 is the extension. The slash in "C6/9" starts no bass note, whereas
    // "C/Mi" gives the bass E.
    const Case cases[] = {
        {"A-7", {"A", "m", "7"}, "Am7"},
        {"Re-", {"D", "m"}, "Dm"},
        {"Do-", {"C", "m"}, "Cm"},
        {"C#-", {"C#", "m"}, "C#m"},
        {"c-", {"c", "-"}, "c-"},  // only an upper-case root turns the minus into m
        {"Sol7", {"G", none, "7"}, "G7"},
        {"Sib", {"Bb"}, "Bb"},
        {"SI", {"B"}, "B"},
        {"Mim7", {"E", "m", "7"}, "Em7"},
        {"LAm", {"A", "m"}, "Am"},
        {"C/Mi", {"C", none, none, none, "E"}, "C/E"},
        {"c", {"c"}, "c"},
        {"N.C.", {"N.C."}, "N.C."},
        {"NC", {"NC"}, "NC"},
        {"(Am)", {"A", "m"}, "Am"},
        {"Am*", {"A", "m"}, "Am"},
        {"  Am  ", {"A", "m"}, "Am"},
        {"CM7", {"C", "M", "7"}, "CM7"},
        {"CMaj7", {"C", none, "Maj7"}, "CMaj7"},
        {"Cmaj7", {"C", none, "maj7"}, "Cmaj7"},
        {"Cmin7", {"C", "min", "7"}, "Cmin7"},
        {"Amin", {"A", "min"}, "Amin"},
        {"Ami", {"A", "mi"}, "Ami"},
        {"C6/9", {"C", none, "6/9"}, "C6/9"},
        {"C69", {"C", none, "69"}, "C69"},
        {"E7#9", {"E", none, "7", "#9"}, "E7#9"},
        {"Csus4", {"C", "sus", "4"}, "Csus4"},
        {"Csus2", {"C", "sus", "2"}, "Csus2"},
        {"Cdim7", {"C", "dim", "7"}, "Cdim7"},
        {"Cadd9", {"C", "add9"}, "Cadd9"},
        {"D7sus4", {"D", none, "7sus4"}, "D7sus4"},
        {"C(add9)", {"C", none, "(add9)"}, "C(add9)"},
        {"C7(b9)", {"C", none, "7", "(b9)"}, "C7(b9)"},
        {"Csus47", {"C", "sus4", "7"}, "Csus47"},
        {"F#m7b5/E", {"F#", "m", "7", "b5", "E"}, "F#m7b5/E"},
    };
    for (const auto& c : cases) {
        const MusicalChord chord = ChordParser::parse(c.text);
        EXPECT_EQ(chord, c.chord) << c.text;
        EXPECT_EQ(chord.toString(), c.printed) << c.text;
        // Parses the printed form rather than the input, which shows that the normalised spelling
        // is stable.
        EXPECT_EQ(ChordParser::parse(chord.toString()), chord) << c.text << " round trip";
    }
}

TEST(ChordParser, RejectsWhatIsNoChordSymbol) {
    for (const char* text : {"H7", "Cm(maj7)", "C°", "Cø7", "", "Intro", "C/E/G", " X7 "}) {
        try {
            ChordParser::parse(text);
            // Reached only when parse did not throw; without it, a wrongly accepted symbol would
            // pass unnoticed.
            ADD_FAILURE() << "parsed: " << text;
        } catch (const InvalidChordSymbolError& e) {
            // The message quotes the text as it was passed in, so the blanks around " X7 " must
            // still be there.
            EXPECT_EQ(std::string(e.what()), std::string("Invalid chord symbol: ") + text);
        }
    }
}

TEST(MusicalChord, ValueOperations) {
    const MusicalChord chord{"A", "m", "7", none, "G"};
    // An explicit nullopt clears the part, while a part that is not mentioned keeps its value, as
    // the empty change on the next line shows.
    EXPECT_EQ(chord.copyWith({.bassNote = std::nullopt}), (MusicalChord{"A", "m", "7"}));
    EXPECT_EQ(chord.copyWith({}), chord);
    EXPECT_EQ(chord.copyWith({.root = "C", .extension = "9"}), (MusicalChord{"C", "m", "9", none, "G"}));
    EXPECT_EQ(MusicalChord::fromMap(chord.toMap()), chord);
    // An absent part is still present in the map as null.
    EXPECT_TRUE(chord.toMap()["alterations"].is_null());
    EXPECT_EQ(std::hash<MusicalChord>{}(chord), std::hash<MusicalChord>{}(MusicalChord{"A", "m", "7", none, "G"}));
    EXPECT_NE(chord.hash(), (MusicalChord{"A", "m", "7"}).hash());
    // Display converts the root alone: Bb becomes SIb in Latin, and B becomes H in German, with
    // the rest of the symbol unchanged.
    EXPECT_EQ((MusicalChord{"Bb", "m"}).toDisplayString(ChordNotation::latin, PreferredAccidentals::automatic),
              "SIbm");
    EXPECT_EQ((MusicalChord{"B", none, "7"}).toDisplayString(ChordNotation::german, PreferredAccidentals::sharp),
              "H7");
}

}  // namespace
}  // namespace bramet
