/*
 * Checks the seek bubble, the stall note and the fading tint of the cue line on the sheet. Text
 * and visibility rules are plain functions and are tested without a display; the widgets need GTK
 * started first, and their test is skipped where that fails.
 */
#include "features/viewer/presentation/widgets/cue_overlays.hpp"

#include <gtest/gtest.h>

#include "features/viewer/presentation/widgets/sheet_canvas.hpp"
#include "l10n/app_localizations.hpp"
#include "support/gtk_test_support.hpp"

namespace bramet::test {
namespace {

TEST(CueOverlaysTest, SeekBubbleTextsAndStallRule) {
    EXPECT_EQ(seekBubbleText(std::chrono::seconds(65)), "→ 1:05");
    EXPECT_EQ(seekBubbleText(std::chrono::seconds(3700)), "→ 1:01:40");
    using std::chrono::milliseconds;
    struct Case {
        bool clock, stalled;
        milliseconds duration;
        bool shown;
    };
    // The note needs all three: a clock, a stall and a duration above zero. Each later case takes
    // away one of them.
    for (auto c : {Case{true, true, milliseconds(200000), true}, Case{true, true, milliseconds(0), false},
                   Case{false, true, milliseconds(200000), false}, Case{true, false, milliseconds(200000), false}}) {
        EXPECT_EQ(stallNoteShown(c.clock, c.stalled, c.duration), c.shown);
    }
}

TEST(CueOverlaysTest, BubbleHidesAtOnceAndTheCueTintFadesBetweenLines) {
    if (!initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    SeekBubble bubble;
    bubble.setPosition(std::chrono::seconds(65));
    EXPECT_TRUE(bubble.get_visible());
    EXPECT_EQ(bubble.label().get_text(), "→ 1:05");
    bubble.setPosition(std::nullopt);
    EXPECT_FALSE(bubble.get_visible());

    auto l10n = lookupAppLocalizations("it");
    StallNote note(*l10n);
    EXPECT_EQ(note.label().get_text(), "YouTube è in attesa: pubblicità o caricamento");

    // Declared before the canvas that receives them, so they are destroyed after it.
    PangoTextMeasurer measurer;
    ChordNameCache names;
    DailyFeatureCounter features;
    SheetCanvas canvas(measurer, names, features);
    canvas.setCueLine(3);
    EXPECT_DOUBLE_EQ(canvas.cueTint(3), 0);  // fades in from nothing
    canvas.setCueLine(4);
    EXPECT_EQ(canvas.cueLine(), std::optional<int>(4));
    // No time passes between the calls, so these are the starting values of the fades. The old
    // line starts from full tint, although its own fade in was still at 0.
    EXPECT_DOUBLE_EQ(canvas.cueTint(3), 1);  // the old line fades out
    EXPECT_DOUBLE_EQ(canvas.cueTint(4), 0);
    EXPECT_DOUBLE_EQ(canvas.cueTint(7), 0);
}

}  // namespace
}  // namespace bramet::test
