/*
 * Tests the text form of a user's own chord shape and its step into a drawable voicing. Frets and
 * fingers are stored as blank-separated lists, one entry per string. Parsing is strict for frets
 * and forgiving for fingers, because a shape without fingers is still usable. A voicing then turns
 * absolute frets into numbers relative to a base fret and derives the barres from the fingers.
 */
#include "features/songs/domain/utils/chords/custom_chord_shape_codec.hpp"

#include <gtest/gtest.h>

#include "features/songs/domain/models/chord_diagram/custom_chord_shape.hpp"

namespace bramet {
namespace {

// Inside a fret list this means a muted string. An empty optional in place of the whole list means
// that the text could not be read.
constexpr auto kMuted = std::nullopt;

// One bad entry refuses the whole text. Frets run from 0 to 24, so 24 passes and 25 does not, and
// a number too large for an int is refused as well. The count of strings is free: two, four and
// six entries are all accepted.
TEST(CustomChordShapeCodecTest, ParseFrets) {
    struct Case {
        const char* text;
        std::optional<AbsoluteFrets> frets;
    };
    const Case cases[] = {
        {"x 3 2 0 1 0", AbsoluteFrets{kMuted, 3, 2, 0, 1, 0}},
        {"  X\t10  12 12 11 10 10 ", AbsoluteFrets{kMuted, 10, 12, 12, 11, 10, 10}},
        {"0 0 0 3", AbsoluteFrets{0, 0, 0, 3}},
        {"24 x", AbsoluteFrets{24, kMuted}},
        {"x 3 25", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"x 3 -1", std::nullopt},
        {"x 3 o", std::nullopt},
        {"x 3 2.5", std::nullopt},
        {"99999999999999999999", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(CustomChordShapeCodec::parseFrets(c.text), c.frets) << c.text;
}

// The second argument is the number of strings. A wrong count makes the whole result zeros, since
// entries could no longer be matched to strings, while an unreadable or overflowing entry just
// becomes 0 in its own place.
TEST(CustomChordShapeCodecTest, ParseFingersNeverFails) {
    EXPECT_EQ(CustomChordShapeCodec::parseFingers("0 3 2 0 1 0", 6), (std::vector<int>{0, 3, 2, 0, 1, 0}));
    EXPECT_EQ(CustomChordShapeCodec::parseFingers("1 2", 6), std::vector<int>(6, 0));
    EXPECT_EQ(CustomChordShapeCodec::parseFingers("1 T x 4", 4), (std::vector<int>{1, 0, 0, 4}));
    EXPECT_EQ(CustomChordShapeCodec::parseFingers("", 4), std::vector<int>(4, 0));
    EXPECT_EQ(CustomChordShapeCodec::parseFingers("1 99999999999 2 3", 4), (std::vector<int>{1, 0, 2, 3}));
}

TEST(CustomChordShapeCodecTest, FormatsRoundTrip) {
    const AbsoluteFrets frets{kMuted, 3, 2, 0, 1, 0};
    const std::vector<int> fingers{0, 3, 2, 0, 1, 0};
    const auto fretText = CustomChordShapeCodec::formatFrets(frets);
    const auto fingerText = CustomChordShapeCodec::formatFingers(fingers);
    EXPECT_EQ(fretText, "x 3 2 0 1 0");
    EXPECT_EQ(fingerText, "0 3 2 0 1 0");
    // The formatted text has to parse back to the same values; fingers also need the string count
    // from the frets.
    EXPECT_EQ(CustomChordShapeCodec::parseFrets(fretText), frets);
    EXPECT_EQ(CustomChordShapeCodec::parseFingers(fingerText, frets.size()), fingers);
    EXPECT_EQ(CustomChordShapeCodec::formatFrets({}), "");
}

// A barre needs one finger on at least two strings at the same fret, and open strings do not
// count. In the partial case finger 3 presses fret 3 on three strings, while finger 1 is set on a
// single string and gives none. Lists of different lengths give no barres.
TEST(CustomChordShapeCodecTest, BarresOfFingers) {
    struct Case {
        const char* name;
        std::vector<int> frets;
        std::vector<int> fingers;
        std::vector<int> barres;
    };
    const Case cases[] = {
        {"index barre", {1, 3, 3, 2, 1, 1}, {1, 3, 4, 2, 1, 1}, {1}},
        {"two barres", {1, 3, 3, 2, 1, 1}, {1, 3, 3, 2, 1, 1}, {1, 3}},
        {"one finger on two frets is no barre", {1, 2, 0, 0}, {1, 1, 0, 0}, {}},
        {"open strings do not count", {0, 1, 0, 1}, {1, 1, 0, 0}, {}},
        {"lengths differ", {1, 1, 1}, {1, 1}, {}},
        {"partial barre away from the top string", {-1, 1, 3, 3, 3, 1}, {0, 1, 3, 3, 3, 0}, {3}},
    };
    for (const auto& c : cases) EXPECT_EQ(CustomChordShapeCodec::barresOf(c.frets, c.fingers), c.barres) << c.name;
}

TEST(CustomChordShapeCodecTest, VoicingOfAbsoluteFrets) {
    const AbsoluteFrets high{8, 10, 10, 9, 8, 8};
    const std::vector<int> fingers{1, 3, 4, 2, 1, 1};
    const auto voicing = CustomChordShapeCodec::voicingOf(high, fingers);
    // The highest fret, 10, lies above 5, so the diagram starts at the lowest one, 8. Each fret
    // becomes fret - 8 + 1: 10 gives 3, 9 gives 2 and 8 gives 1. The barre is relative as well, so
    // it is 1 and not 8.
    EXPECT_EQ(voicing, (ChordVoicing{{1, 3, 3, 2, 1, 1}, fingers, 8, {1}, false}));
    // A given base fret is used as is, even above a fretted string.
    const auto shifted = CustomChordShapeCodec::voicingOf(high, fingers, 9);
    EXPECT_EQ(shifted.baseFret, 9);
    // With base 9, fret 10 gives 10 - 9 + 1 = 2 and fret 8 gives 0.
    EXPECT_EQ(shifted.frets, (std::vector<int>{0, 2, 2, 1, 0, 0}));
    // Up to fret 5 the diagram starts at the nut.
    const auto low = CustomChordShapeCodec::voicingOf({kMuted, 3, 5, 5, 5, 3}, {0, 1, 2, 3, 4, 1});
    // The highest fret is exactly 5, so the numbers stay absolute and the muted string becomes -1.
    EXPECT_EQ(low.baseFret, 1);
    EXPECT_EQ(low.frets, (std::vector<int>{-1, 3, 5, 5, 5, 3}));
    // Finger 1 holds fret 3 on two strings: a barre is named by its fret, not by its finger.
    EXPECT_EQ(low.barres, std::vector<int>{3});
    // With all strings muted there is no lowest fret to take, so the base has to fall back to 1.
    EXPECT_EQ(CustomChordShapeCodec::voicingOf({kMuted, kMuted, kMuted, kMuted}, {0, 0, 0, 0}).baseFret, 1);
}

TEST(CustomChordShapeTest, ValueEqualityOverAllFields) {
    const CustomChordShape shape{"7f3c", "C#m7", "guitar", "x 4 6 4 5 4", "0 1 3 1 2 1",
                                 std::chrono::system_clock::time_point(std::chrono::milliseconds(1'700'000'000'123))};
    CustomChordShape other = shape;
    EXPECT_EQ(shape, other);
    EXPECT_EQ(std::hash<CustomChordShape>{}(shape), std::hash<CustomChordShape>{}(other));
    // A single millisecond must be enough to make two shapes differ.
    other.createdAt += std::chrono::milliseconds(1);
    EXPECT_NE(shape, other);
    // Starts again from the original, so that the fingers are the one difference in the next
    // check.
    other = shape;
    other.fingers = "0 1 3 1 2 0";
    EXPECT_NE(shape, other);
    EXPECT_EQ(shape.toString(),
              "CustomChordShape(id: 7f3c, chord: C#m7, instrument: guitar, frets: x 4 6 4 5 4, "
              "fingers: 0 1 3 1 2 1, createdAt: 2023-11-14T22:13:20.123Z)");
}

}  // namespace
}  // namespace bramet
