/*
 * Checks the list of chords a song shows and the maps that lead a shown name to the chord name
 * used to look up its diagram. Songs are parsed from ChordPro text first, so the tests cover
 * parsing and naming together. Names depend on notation, accidentals, key and semitone shift, and
 * the key is given as it was before the shift. One map starts from chord names, the other from
 * Nashville or Roman labels, where several chords can share a label.
 */
#include "features/songs/domain/utils/chords/used_chords.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "features/songs/domain/parsers/chordpro_parser.hpp"

namespace bramet {
namespace {

constexpr auto kLetterNotation = ChordNotation::angloSaxon;
// Selects the accidentals, not a notation: it goes into the accidentals argument.
constexpr auto kAutoNotation = PreferredAccidentals::automatic;
// A song that starts with this line defines E7+ itself, so the name must stay as it is even where
// it would otherwise become E7#5.
constexpr auto kE7PlusShape = "{define: E7+ base-fret 1 frets 0 3 2 1 1 0}\n";

using Names = std::vector<std::string>;
using NameMap = std::map<std::string, std::string>;

// text is a std::string because some rows join the definition above to their chords.
struct OfCase {
    const char* what;
    std::string text;
    ChordNotation notation;
    PreferredAccidentals accidentals;
    std::optional<std::string> key;
    int semitones;
    Names expected;
};

TEST(UsedChords, ListsEachShownChordOnceInOrderOfFirstUse) {
    // E is the fifth of A, so in Am the chord E7+ is the dominant and is listed as E7#5, while in
    // C it keeps its name. Repeats are judged by the final name: with flats chosen, C# and Db both
    // become Db and count once.
    const std::vector<OfCase> cases = {
        {"order of first use", "[G]a [C]b\n[G]c [D7]d", kLetterNotation, kAutoNotation, "G", 0, {"G", "C", "D7"}},
        {"moved and named", "[G]a [C]b\n[G]c [D7]d", kLetterNotation, kAutoNotation, "G", 2, {"A", "D", "E7"}},
        {"marks stripped, so (G) and G are one", "[(G)]a [G]b [Am*]c [Am]", kLetterNotation, kAutoNotation, std::nullopt, 0,
         {"G", "Am"}},
        {"annotations and empty brackets do not count", "[*Coda] [] [C]", kLetterNotation, kAutoNotation, std::nullopt, 0, {"C"}},
        {"7+ on the dominant of Am is explicit", "[Am] [E7+] [Dm]", kLetterNotation, kAutoNotation, "Am", 0, {"Am", "E7#5", "Dm"}},
        {"a defined 7+ keeps its name", std::string(kE7PlusShape) + "[Am] [E7+]", kLetterNotation, kAutoNotation, "Am", 0,
         {"Am", "E7+"}},
        {"7+ off the dominant keeps its name", "[C] [E7+]", kLetterNotation, kAutoNotation, "C", 0, {"C", "E7+"}},
        {"two spellings that name alike count once", "[C#] [Db]", kLetterNotation, PreferredAccidentals::flat,
         std::nullopt, 0, {"Db"}},
        {"Latin names", "[C] [G/B]", ChordNotation::latin, kAutoNotation, std::nullopt, 0, {"DO", "SOL/SI"}},
        {"no chords", "{title: T}\nla la", kLetterNotation, kAutoNotation, std::nullopt, 0, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UsedChords::of(ChordProParser::parse(c.text), c.notation, c.accidentals, c.key, c.semitones),
                  c.expected)
            << c.what;
    }
}

// In expected, the key is the name the reader sees and the value is the name to look up.
struct MapCase {
    const char* what;
    std::string text;
    ChordNotation notation;
    std::optional<std::string> key;
    int semitones;
    NameMap expected;
};

TEST(UsedChords, DiagramNamesLeadShownNamesToTheirDiagrams) {
    // With letters, only names that differ from their lookup name appear, so Am is missing. In
    // German notation H is B and B is Bb, so without its entry a shown B would lead to the wrong
    // chord. In the moved row Am goes up two semitones to Bm, whose dominant is F#, and E7+ is
    // therefore found as F#7+.
    const std::vector<MapCase> cases = {
        {"letters without a key map nothing", "[Am] [E7+]", kLetterNotation, std::nullopt, 0, {}},
        {"a blank key counts as none", "[Am] [E7+]", kLetterNotation, " ", 0, {}},
        {"letters in Am map E7+ to E7#5", "[Am] [E7+]", kLetterNotation, "Am", 0, {{"E7+", "E7#5"}}},
        {"moved with the song", "[Am] [E7+]", kLetterNotation, "Am", 2, {{"F#7+", "F#7#5"}}},
        {"a defined E7+ is not mapped", std::string(kE7PlusShape) + "[Am] [E7+]", kLetterNotation, "Am", 0, {}},
        {"German maps H7 to B7 and B to Bb without a key", "[B7] [Bb]", ChordNotation::german, std::nullopt, 0,
         {{"H7", "B7"}, {"B", "Bb"}}},
        {"German with a key maps the shown 7+ and its explicit form", "[E7+]", ChordNotation::german, "Am", 0,
         {{"E7+", "E7#5"}, {"E7#5", "E7#5"}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UsedChords::diagramNames(ChordProParser::parse(c.text), c.notation, kAutoNotation, c.key, c.semitones),
                  c.expected)
            << c.what;
    }
}

TEST(UsedChords, NashvilleNamesKeepTheFirstChordOfALabel) {
    const auto document = ChordProParser::parse("[C] [Bb] [A#] [G7] [E7+]\n");
    // Labels are counted from C, the key of the lines. Bb and A# both lie ten semitones above it
    // and share ♭7, so the later one must not replace the first.
    const auto names = UsedChords::nashvilleNames(document, kLetterNotation, document.lines, std::string("C"),
                                                  NashvilleMinor::tonic, kAutoNotation, false, std::string("Am"), 0);
    // at() throws on a missing label, so the test ends here with a readable failure instead.
    ASSERT_TRUE(names.contains("♭7"));
    EXPECT_EQ(names.at("♭7"), "Bb") << "Bb comes before A#";
    EXPECT_EQ(names.at("1"), "C");
    EXPECT_EQ(names.at("57"), "G7");
    // The lookup name is made explicit with the song's key (Am), not the line's.
    EXPECT_EQ(names.at("37+"), "E7#5");

    // The line key stays C although the song moves by two semitones: C is still I, but its diagram
    // is that of D.
    const auto moved = UsedChords::nashvilleNames(document, kLetterNotation, document.lines, std::string("C"),
                                                  NashvilleMinor::tonic, kAutoNotation, true, std::nullopt, 2);
    EXPECT_EQ(moved.at("I"), "D") << "the label stays, the lookup name moves";
}

TEST(UsedChords, NashvilleNamesWalkOnlyTheGivenLines) {
    const auto document = ChordProParser::parse("[C] [F]\n[G] [Am]\n");
    // The document passed along still holds both lines. Only C and F of the first one may give
    // labels, 1 and 4, and the 5 of G must not appear.
    const std::vector<ChordProLine> firstLine{document.lines.front()};
    const auto names = UsedChords::nashvilleNames(document, kLetterNotation, firstLine, std::string("C"),
                                                  NashvilleMinor::tonic, kAutoNotation, false, std::nullopt, 0);
    EXPECT_EQ(names.size(), 2u);
    EXPECT_FALSE(names.contains("5"));
}

}  // namespace
}  // namespace bramet
