/*
 * Pins the path from a written chord quality to the semitones it sounds. The parts of a parsed
 * chord are joined into one suffix and brought to a canonical spelling, which is then looked up as
 * intervals above the root. A suffix without intervals goes along a fallback chain until a link
 * has some. A separate rewrite deals with 7+, whose meaning depends on the song's key.
 */
#include "features/songs/domain/utils/chords/chord_quality.hpp"

#include <gtest/gtest.h>

namespace bramet {
namespace {

using Ints = std::vector<int>;
using Texts = std::vector<std::string>;

// Letter case matters here: M7 becomes maj7 while m7 stays minor. Parentheses and outer blanks are
// dropped, so " (sus4) " gives sus4 and "()" counts as empty, which is major. Maj7 comes back
// unchanged, and the vocabulary test below expects no intervals for it.
TEST(ChordQuality, CanonicalSuffixMapsAliasesAndKeepsTheRest) {
    struct Case { const char* suffix; const char* canonical; };
    const Case cases[] = {
        {"", "major"},   {"()", "major"},   {"(7)", "7"},      {"M7", "maj7"},   {"m7", "m7"},
        {"MIN", "minor"}, {"Mi", "minor"},  {"MIN7", "m7"},    {"Maj7", "Maj7"}, {"7+", "maj7"},
        {"m7+", "mmaj7"}, {"M", "major"},   {"m", "minor"},    {"M9", "maj9"},   {"ø", "m7b5"},
        {"°7", "dim7"},   {"7sus", "7sus"}, {"add9", "add9"},  {"sus", "sus4"},  {" (sus4) ", "sus4"},
        {"-", "minor"},   {"6/9", "69"},    {"7#5", "aug7"},   {"m7-5", "m7b5"},
    };
    for (const auto& c : cases) EXPECT_EQ(ChordQuality::canonicalSuffix(c.suffix), c.canonical) << c.suffix;
}

// Variation, extension and alteration are joined in that order, so m, 7 and b5 give m7b5. The bass
// E adds nothing to the suffix. M with 7 shows that the joined text is also made canonical.
TEST(ChordQuality, SuffixOfJoinsTheQualityParts) {
    EXPECT_EQ(ChordQuality::suffixOf(MusicalChord{"C"}), "major");
    EXPECT_EQ(ChordQuality::suffixOf(MusicalChord{"C", "m", "7", "b5", "E"}), "m7b5");
    EXPECT_EQ(ChordQuality::suffixOf(MusicalChord{"C", "M", "7"}), "maj7");
    EXPECT_EQ(ChordQuality::suffixOf(MusicalChord{"C", "sus", "4"}), "sus4");
}

// Intervals are not folded into one octave: a ninth is 14 rather than 2, an eleventh 17 and a
// thirteenth 21. The plain 11 leaves out the third (4), while m11 and maj11 keep theirs.
TEST(ChordQuality, IntervalsOfCanonicalSuffixes) {
    struct Case { const char* suffix; Ints intervals; };
    const Case cases[] = {
        {"major", {0, 4, 7}},          {"minor", {0, 3, 7}},           {"5", {0, 7}},
        {"sus2", {0, 2, 7}},           {"7sus4", {0, 5, 7, 10}},       {"6", {0, 4, 7, 9}},
        {"69", {0, 4, 7, 9, 14}},      {"add9", {0, 4, 7, 14}},        {"madd9", {0, 3, 7, 14}},
        {"dim", {0, 3, 6}},            {"dim7", {0, 3, 6, 9}},         {"m7b5", {0, 3, 6, 10}},
        {"aug", {0, 4, 8}},            {"aug7", {0, 4, 8, 10}},        {"9", {0, 4, 7, 10, 14}},
        {"11", {0, 7, 10, 14, 17}},    {"m11", {0, 3, 7, 10, 14, 17}}, {"maj11", {0, 4, 7, 11, 14, 17}},
        {"13", {0, 4, 7, 10, 14, 21}}, {"7b9", {0, 4, 7, 10, 13}},     {"b9", {0, 4, 7, 10, 13}},
        {"7#11", {0, 4, 7, 10, 18}},   {"7alt", {0, 4, 7, 10, 15, 20}}, {"alt", {0, 4, 7, 10, 15, 20}},
        {"mmaj7", {0, 3, 7, 11}},      {"maj9", {0, 4, 7, 11, 14}},    {"maj7", {0, 4, 7, 11}},
        {"11#11", {0, 4, 7, 10, 14, 18}}, {"m6", {0, 3, 7, 9}},        {"add11", {0, 4, 7, 17}},
        {"7-9", {0, 4, 7, 10, 13}},    {"m13", {0, 3, 7, 10, 14, 21}},
    };
    for (const auto& c : cases) {
        const auto got = ChordQuality::intervalsOf(c.suffix);
        // Stops the test before an empty optional is dereferenced on the next line.
        ASSERT_TRUE(got) << c.suffix;
        EXPECT_EQ(*got, c.intervals) << c.suffix;
    }
}

TEST(ChordQuality, SuffixesOutsideTheVocabularyHaveNoIntervals) {
    for (const char* suffix : {"7sus", "Maj7", "xyz", "8", "add", "7sus2sus"}) {
        EXPECT_FALSE(ChordQuality::intervalsOf(suffix)) << suffix;
    }
    // An added tone that is no scale step adds nothing, however large.
    EXPECT_EQ(ChordQuality::intervalsOf("add99999999999999999999"), (Ints{0, 4, 7}));
    // The digits are far beyond the range of an int, yet the 7 before them must still yield its
    // 10.
    EXPECT_EQ(ChordQuality::intervalsOf("7add99999999999999999999"), (Ints{0, 4, 7, 10}));
}

// A chain starts with the suffix itself, even one without intervals such as 7sus, and ends in a
// plain triad. The order of the links is part of the contract: 9sus4 tries 7 before 9, and mmaj9
// tries maj7 before mmaj7.
TEST(ChordQuality, FallbackChainsGoFromSpecificToPlain) {
    struct Case { const char* suffix; Texts chain; };
    const Case cases[] = {
        {"maj13", {"maj13", "maj11", "maj9", "maj7", "major"}},
        {"m11", {"m11", "m9", "m7", "minor"}},
        {"13", {"13", "11", "9", "7", "major"}},
        {"m7b5", {"m7b5", "m7", "minor"}},
        {"7#9", {"7#9", "7", "major"}},
        {"9sus4", {"9sus4", "7", "9", "sus4", "major"}},
        {"mmaj9", {"mmaj9", "maj7", "mmaj7", "minor"}},
        {"aug9", {"aug9", "7", "aug", "major"}},
        {"dim7", {"dim7", "dim", "major"}},
        {"add9", {"add9", "7", "major"}},
        {"sus2", {"sus2", "sus4", "major"}},
        {"major", {"major"}},
        {"minor", {"minor"}},
        {"7sus", {"7sus", "7", "sus4", "major"}},
    };
    for (const auto& c : cases) EXPECT_EQ(ChordQuality::fallbackChain(c.suffix), c.chain) << c.suffix;
}

TEST(ChordQuality, ResolveIntervalsWalksTheChain) {
    // 7sus has no intervals, so the next link, 7, supplies 0 4 7 10. The result names the link
    // that was used, not the suffix asked for.
    EXPECT_EQ(ChordQuality::resolveIntervals(MusicalChord{"C", std::nullopt, "7sus"}),
              (ResolvedQuality{{0, 4, 7, 10}, "7"}));
    EXPECT_EQ(ChordQuality::resolveIntervals(MusicalChord{"A", "m"}), (ResolvedQuality{{0, 3, 7}, "minor"}));
    EXPECT_EQ(ChordQuality::resolveIntervals(MusicalChord{"C", "dim", "7"}),
              (ResolvedQuality{{0, 3, 6, 9}, "dim7"}));
}

// 7+ turns into 7#5 just when the root is the fifth of the key: E in A minor, G in C, Bb in Eb.
// C7+ in C keeps its text, as does any chord whose key is absent, blank or unreadable. E7+9 and
// the Latin Mi7+ stay too, although their roots are the fifth of the key given.
TEST(ChordQuality, SevenPlusOnTheDominantIsAugmented) {
    struct Case { const char* chord; std::optional<std::string_view> key; const char* expected; };
    const Case cases[] = {
        {"E7+", "Am", "E7#5"},
        {"G7+/B", "C", "G7#5/B"},
        {"C7+", "C", "C7+"},
        {"E7+", std::nullopt, "E7+"},
        {"E7+", "  ", "E7+"},
        {"E7+9", "A", "E7+9"},
        {"Mi7+", "La", "Mi7+"},
        {"E7+", "H", "E7+"},
        {"Bb7+", " Eb ", "Bb7#5"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ChordQuality::explicitSevenPlus(c.chord, c.key), c.expected) << c.chord;
    }
}

}  // namespace
}  // namespace bramet
