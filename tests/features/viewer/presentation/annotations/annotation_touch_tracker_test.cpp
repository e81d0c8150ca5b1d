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

TEST(AnnotationTouchTrackerTest, TwoFingersSpreadingOrClosingZoomRoundTheirCentre) {
    AnnotationController controller;
    double zoom = 1, panned = 0;
    std::pair<double, double> at;
    AnnotationTouchTracker tracker{controller, [&](double dx, double) { panned += dx; },
                                   [&](double factor, double x, double y) {
                                       zoom *= factor;
                                       at = {x, y};
                                   }};
    controller.startDrawing();
    tracker.down(1, 100, 200);
    tracker.move(1, 90, 200);
    EXPECT_EQ(zoom, 1) << "one finger draws";
    tracker.down(2, 200, 200);
    // Both fingers 50 px out: twice as far apart, round the same centre.
    tracker.move(1, 40, 200);
    tracker.move(2, 250, 200);
    EXPECT_NEAR(zoom, 210.0 / 110.0, 1e-9);
    EXPECT_NEAR(at.first, 145, 1e-9);
    EXPECT_NEAR(panned, 0, 1e-9);
    // Closing them zooms back out.
    tracker.move(1, 90, 200);
    tracker.move(2, 200, 200);
    EXPECT_NEAR(zoom, 1, 1e-9);
    // The finger left alone pans and never zooms.
    tracker.up(2);
    tracker.move(1, 60, 200);
    EXPECT_NEAR(zoom, 1, 1e-9);
    EXPECT_NEAR(panned, -30, 1e-9);
}

}  // namespace
}  // namespace bramet
