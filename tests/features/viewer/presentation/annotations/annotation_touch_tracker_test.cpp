// Two fingers pan instead of drawing: the tracker fed touch events (Xvfb has
// no touch screen), with a pan callback that moves a scroll position.

#include "features/viewer/presentation/annotations/annotation_touch_tracker.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace bramet {
namespace {

struct Tracked : ::testing::Test {
    AnnotationController controller;
    double scroll = 100;  // a sheet scrolled 100 px, 500 px at most
    AnnotationTouchTracker tracker{controller, [this](double, double dy) {
                                       scroll = std::clamp(scroll - dy, 0.0, 500.0);
                                   }};
};

TEST_F(Tracked, TwoFingersNavigateAndPanUntilTheLastLifts) {
    controller.startDrawing();
    tracker.down(1, 100, 300);
    tracker.move(1, 100, 280);
    EXPECT_FALSE(controller.navigating()) << "one finger draws";
    EXPECT_EQ(scroll, 100);
    tracker.down(2, 200, 300);
    EXPECT_TRUE(controller.navigating());
    // Both fingers 30 px up: the text follows them, the sheet scrolls 30 further.
    tracker.move(1, 100, 250);
    tracker.move(2, 200, 270);
    EXPECT_DOUBLE_EQ(scroll, 130);
    tracker.up(2);
    EXPECT_TRUE(controller.navigating()) << "the finger left keeps panning";
    tracker.move(1, 100, 240);
    EXPECT_DOUBLE_EQ(scroll, 140);
    tracker.up(1);
    EXPECT_FALSE(controller.navigating());
    EXPECT_EQ(tracker.tracked(), 0u);
}

TEST_F(Tracked, NothingIsTrackedOutsideAnnotationMode) {
    tracker.down(1, 0, 0);
    tracker.down(2, 10, 0);
    tracker.move(1, 0, 50);
    EXPECT_FALSE(controller.navigating());
    EXPECT_EQ(scroll, 100);
    // Fingers down before the mode began are never tracked.
    controller.startDrawing();
    tracker.move(2, 10, 80);
    tracker.up(1);
    tracker.up(2);
    EXPECT_EQ(tracker.tracked(), 0u);
    EXPECT_FALSE(controller.navigating());
}

TEST_F(Tracked, StoppingTheModeEndsNavigatingAndTheFingersAreForgottenAsTheyLift) {
    controller.startDrawing();
    tracker.down(1, 0, 0);
    tracker.down(2, 10, 0);
    controller.stopDrawing();
    EXPECT_FALSE(controller.navigating());
    tracker.up(1);
    tracker.up(2);
    EXPECT_EQ(tracker.tracked(), 0u);
    // The pan is clamped to the sheet's range.
    controller.startDrawing();
    tracker.down(3, 0, 0);
    tracker.down(4, 0, 0);
    tracker.move(3, 0, 1000);
    EXPECT_EQ(scroll, 0);
}

}  // namespace
}  // namespace bramet
