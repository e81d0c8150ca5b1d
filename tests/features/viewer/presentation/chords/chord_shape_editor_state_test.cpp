/*
 * Checks the state behind the chord shape editor without any widget: it starts from a voicing and
 * a number of strings, and is then changed by taps in pixels, direct toggles and shifts. The
 * results are read back as fret and finger texts, with one entry per string, and as a voicing to
 * draw. The texts hold frets counted from the nut, while a voicing counts them from its base fret.
 * The selected finger is part of the state, so it has to be set before the tap or toggle that
 * places a dot.
 */
#include "features/viewer/presentation/chords/chord_shape_editor_state.hpp"

#include <gtest/gtest.h>

namespace bramet::test {
namespace {

// Pixels of the grid at the editor's scale: strings 31.2 apart, rows 43.2
// high under a top margin of 48.
constexpr double kString = 31.2, kRow = 43.2, kTop = 48;

// The left margin is asked from the state because it depends on the shape: a base fret above 1
// needs room for its number.
double xOf(const ChordShapeEditorState& s, double string) { return s.leftMargin() + string * kString; }
// The middle of a row counted from 0: row 2 gives 48 + 86.4 + 21.6 = 156, which is fret 3 when the
// base is 1.
double yOfRow(int row) { return kTop + row * kRow + kRow / 2; }

TEST(ChordShapeEditorStateTest, StartsFromTheVoicingWhenItFitsTheStrings) {
    // Four frets do not fit six strings, so the voicing is dropped whole and the editor starts
    // with all strings open.
    ChordShapeEditorState fourOnSix(ChordVoicing{.frets = {0, 2, 2, 2}, .fingers = {0, 1, 2, 3}}, 6);
    EXPECT_EQ(fourOnSix.fretsText(), "0 0 0 0 0 0");
    EXPECT_EQ(fourOnSix.fingersText(), "0 0 0 0 0 0");
    EXPECT_EQ(fourOnSix.base(), 1);
    EXPECT_EQ(fourOnSix.rows(), 4);
    EXPECT_FALSE(fourOnSix.canShiftTowardsNut());

    ChordShapeEditorState high(ChordVoicing{.frets = {-1, 1, 3, 3, 2, 1}, .fingers = {0, 1, 3, 4, 2, 1}, .baseFret = 5}, 6);
    // Fret 3 over base 5 is 5 + 3 - 1 = 7 on the neck; -1 is written as x.
    EXPECT_EQ(high.fretsText(), "x 5 7 7 6 5");
    EXPECT_EQ(high.fingersText(), "0 1 3 4 2 1");
    EXPECT_EQ(high.base(), 5);
    EXPECT_EQ(high.rows(), 4);
    EXPECT_TRUE(high.canShiftTowardsNut());
    EXPECT_DOUBLE_EQ(high.leftMargin(), 28 * 2.4);  // room for the fret number
}

TEST(ChordShapeEditorStateTest, TapsSetDotsFingersAndOpenOrMutedStrings) {
    ChordShapeEditorState s(ChordVoicing{.frets = {0, 0, 0, 0, 0, 0}}, 6);
    const double x2 = xOf(s, 2);
    struct Step {
        const char* what;
        double x, y;
        int finger;
        const char* frets;
        const char* fingers;
    } steps[] = {
        {"above an open string: muted", x2, 10, 1, "0 0 x 0 0 0", "0 0 0 0 0 0"},
        {"again: open", x2, 10, 1, "0 0 0 0 0 0", "0 0 0 0 0 0"},
        {"exactly on the top line: first row", x2, kTop, 1, "0 0 1 0 0 0", "0 0 1 0 0 0"},
        {"same dot, other finger: finger changes", x2, kTop, 2, "0 0 1 0 0 0", "0 0 2 0 0 0"},
        {"same dot, same finger: removed", x2, kTop, 2, "0 0 0 0 0 0", "0 0 0 0 0 0"},
        {"finger 0: a dot without number", x2, yOfRow(2), 0, "0 0 3 0 0 0", "0 0 0 0 0 0"},
        {"a dot elsewhere on the string moves", x2, yOfRow(1), 3, "0 0 2 0 0 0", "0 0 3 0 0 0"},
        {"above a fretted string: open, no finger", x2, 5, 1, "0 0 0 0 0 0", "0 0 0 0 0 0"},
        {"less than half a string left of the first: string 0", xOf(s, 0) - 0.4 * kString, yOfRow(0), 1,
         "1 0 0 0 0 0", "1 0 0 0 0 0"},
        {"further left: nothing", xOf(s, 0) - 0.6 * kString, yOfRow(0), 1, "1 0 0 0 0 0", "1 0 0 0 0 0"},
        {"below the last row: nothing", x2, kTop + 4 * kRow + 1, 1, "1 0 0 0 0 0", "1 0 0 0 0 0"},
    };
    // All steps act on the same state, so each expectation builds on the step before it and the
    // order cannot change. The pixel positions were worked out before the first tap, so they hold
    // only while the left margin stays the same.
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        s.selectFinger(step.finger);
        s.tap(step.x, step.y);
        EXPECT_EQ(s.fretsText(), step.frets);
        EXPECT_EQ(s.fingersText(), step.fingers);
    }
}

TEST(ChordShapeEditorStateTest, ShiftingMovesFrettedStringsWithinTheNeck) {
    ChordShapeEditorState s(ChordVoicing{.frets = {-1, 3, 2, 0, 1, 0}, .fingers = {0, 3, 2, 0, 1, 0}}, 6);
    EXPECT_TRUE(s.shift(+1));
    // Only fretted strings move; the muted and open ones stay. The lowest fret is now 2, and the
    // base follows it.
    EXPECT_EQ(s.fretsText(), "x 4 3 0 2 0");
    EXPECT_EQ(s.base(), 2);
    EXPECT_EQ(s.rows(), 4);
    EXPECT_FALSE(ChordShapeEditorState(ChordVoicing{}, 6).canShiftTowardsNut());
    ChordShapeEditorState top(ChordVoicing{.frets = {1, 1, 1, 1, 1, 1}, .baseFret = 20}, 6);
    EXPECT_FALSE(top.canShiftTowardsBridge());
    // A refused shift returns false and leaves the shape where it was.
    EXPECT_FALSE(top.shift(+1));
    EXPECT_EQ(top.base(), 20);
}

TEST(ChordShapeEditorStateTest, SavingNeedsOneSoundingString) {
    ChordShapeEditorState s(ChordVoicing{.frets = {-1, -1, -1, -1}}, 4);
    EXPECT_FALSE(s.canSave());
    s.toggleOpen(3);
    EXPECT_TRUE(s.canSave());
    EXPECT_EQ(s.fretsText(), "x x x 0");
    // The voicing drawn: frets relative to the base, barres from the fingers.
    s.selectFinger(1);
    // The string comes first, then the row from 0: row 1 at base 1 is fret 2. Finger 1 on two
    // strings at that fret is what makes the barre.
    s.toggleCell(0, 1);
    s.toggleCell(1, 1);
    auto v = s.voicing();
    EXPECT_EQ(v.frets, (std::vector<int>{2, 2, -1, 0}));
    EXPECT_EQ(v.barres, std::vector<int>{2});
}

}  // namespace
}  // namespace bramet::test
