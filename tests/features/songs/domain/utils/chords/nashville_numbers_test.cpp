/*
 * Checks how chords are written as degrees of a key, in Nashville digits or Roman numerals, and
 * how the text of a key is read. Minor keys can be counted from the relative major or from their
 * own tonic, so one chord may have two numbers. A chord that cannot be read comes back as written,
 * whereas a key that cannot be read gives no result at all.
 */
#include "features/songs/domain/utils/chords/nashville_numbers.hpp"

#include <gtest/gtest.h>

namespace bramet {
namespace {

constexpr auto kRelative = NashvilleMinor::relative;
constexpr auto kTonic = NashvilleMinor::tonic;

TEST(NashvilleNumbers, DegreesInC) {
    struct Case { const char* chord; const char* nashville; const char* roman; };
    // The degree replaces only the root, so digits may run together: D7 is degree 2 plus 7,
    // written 27. In C6/9 the slash belongs to the quality, which gives 16/9, while in C/E it
    // leads to a bass, which gets its own degree. Notes off the major scale are written as
    // flattened degrees, so F#, six semitones above C, is ♭5. Roman numerals show minor by small
    // letters and drop the m: 6m7 becomes vi7.
    const Case cases[] = {
        {"G", "5", "V"},
        {"Am", "6m", "vi"},
        {"Am7", "6m7", "vi7"},
        {"A-7", "6-7", "vi7"},
        {"Bb", "♭7", "♭VII"},
        {"Eb", "♭3", "♭III"},
        {"Bdim", "7dim", "vii°"},
        {"Bm7b5", "7m7b5", "viiø7"},
        {"F#m7b5", "♭5m7b5", "♭vø7"},
        {"Caug", "1aug", "I+"},
        {"Cmaj7", "1maj7", "Imaj7"},
        {"CM7", "1M7", "IM7"},
        {"Dsus4", "2sus4", "IIsus4"},
        {"C/E", "1/3", "I/3"},
        {"G/B", "5/7", "V/7"},
        {"Fmaj7/A", "4maj7/6", "IVmaj7/6"},
        {"(Am)", "(6m)", "(vi)"},
        {"G/Bm", "G/Bm", "G/Bm"},
        {"N.C.", "N.C.", "N.C."},
        {"Bo7", "Bo7", "Bo7"},
        {"D7", "27", "II7"},
        {"Amin", "6min", "vi"},
        {"C6/9", "16/9", "I6/9"},
        {"Bb/D", "♭7/2", "♭VII/2"},
        {"(Xyz)", "(Xyz)", "(Xyz)"},
        {"((G))", "((5))", "((V))"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NashvilleNumbers::of(c.chord, "C", kRelative, false), c.nashville) << c.chord;
        EXPECT_EQ(NashvilleNumbers::of(c.chord, "C", kRelative, true), c.roman) << c.chord;
    }
}

TEST(NashvilleNumbers, DeeplyNestedMarksStayAsWritten) {
    // Pairs of marks are read through, as in ((G)), but these never close. A reader that called
    // itself once for each mark could run out of stack at this depth.
    const std::string parens(200000, '(');
    EXPECT_EQ(NashvilleNumbers::of(parens, "C", kRelative, false), parens);
}

TEST(NashvilleNumbers, MinorKeysCountFromTheRelativeMajorOrTheTonic) {
    struct Case { const char* chord; NashvilleMinor mode; bool roman; const char* expected; };
    // In Am the relative mode counts from C and the tonic mode from A, so E7 is 37 in the first
    // and 57 in the second. C lies three semitones above A and is therefore ♭3 in tonic mode:
    // degrees are measured against the major scale even in a minor key.
    const Case cases[] = {
        {"Am", kRelative, false, "6m"}, {"C", kRelative, false, "1"},  {"E7", kRelative, false, "37"},
        {"G", kRelative, false, "5"},   {"Am", kTonic, false, "1m"},   {"Am", kTonic, true, "i"},
        {"C", kTonic, false, "♭3"},     {"C", kTonic, true, "♭III"},   {"E7", kTonic, false, "57"},
        {"E7", kTonic, true, "V7"},     {"Dm", kTonic, false, "4m"},   {"Dm", kTonic, true, "iv"},
        {"F", kTonic, false, "♭6"},     {"F", kTonic, true, "♭VI"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NashvilleNumbers::of(c.chord, "Am", c.mode, c.roman), c.expected)
            << c.chord << " " << enumName(c.mode) << (c.roman ? " roman" : "");
    }
}

TEST(NashvilleNumbers, ReadsKeysAndNamesTheirTonic) {
    struct Case { std::optional<std::string_view> key; std::optional<int> relative; std::optional<std::string> relativeName;
                  std::optional<std::string> tonicName; };
    // The relative tonic is given in semitones above C. Eb is 3 and its relative major lies three
    // higher, so Ebm gives 6, named F#, while the tonic name keeps the flat. The m of Emaj7 does
    // not make it minor. A word may be read by its first letter, as Bar gives B, but Intro and H
    // name no key.
    const Case cases[] = {
        {"Am", 0, "C", "Am"},
        {"Ebm", 6, "F#", "Ebm"},
        {"Dm", 5, "F", "Dm"},
        {"Bar", 11, "B", "B"},
        {"G minor", 10, "Bb", "Gm"},
        {"  E-  ", 7, "G", "Em"},
        {"La menor", 0, "C", "Am"},
        {"Emaj7", 4, "E", "E"},
        {"Sol maggiore", 7, "G", "G"},
        {"Do mayor", 0, "C", "C"},
        {"F#", 6, "F#", "F#"},
        {"", std::nullopt, std::nullopt, std::nullopt},
        {"   ", std::nullopt, std::nullopt, std::nullopt},
        {std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"Intro", std::nullopt, std::nullopt, std::nullopt},
        {"H", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const std::string label(c.key.value_or("<none>"));
        EXPECT_EQ(NashvilleNumbers::tonic(c.key, kRelative), c.relative) << label;
        EXPECT_EQ(NashvilleNumbers::tonicName(c.key, kRelative), c.relativeName) << label;
        EXPECT_EQ(NashvilleNumbers::tonicName(c.key, kTonic), c.tonicName) << label;
        // Without a key there is nothing to count from, so even a readable chord gives no value
        // instead of its own name.
        if (!c.relative) {
            EXPECT_EQ(NashvilleNumbers::of("G", c.key, kRelative, false), std::nullopt) << label;
        }
    }
}

}  // namespace
}  // namespace bramet
