/*
 * Checks curves as plain functions of progress, an animator moved on by frame times given by hand,
 * and a picture of a live label handed to a layer that keeps it until release. The curve tests and
 * the hand-stepped animator need no display; the tests with widgets set up GTK first and skip when
 * that fails. The picture test depends on its order, since the label has a size to draw at only
 * once its window is shown and laid out.
 */
#include "core/layout/animator.hpp"
#include "core/layout/curves.hpp"
#include "core/layout/snapshot_layer.hpp"

#include <gtest/gtest.h>
#include <gtkmm/label.h>
#include <gtkmm/offscreenwindow.h>

#include "support/gtk_test_support.hpp"

namespace bramet {
namespace {

TEST(Curves, EndsAndKnownPoints) {
    for (auto curve : {&curves::easeOutCubic, &curves::easeInOutCubic, &curves::easeInOutCubicEmphasized}) {
        EXPECT_DOUBLE_EQ(curve(0), 0);
        EXPECT_DOUBLE_EQ(curve(1), 1);
        double last = 0;
        for (int i = 1; i <= 100; ++i) {
            double v = curve(i / 100.0);
            EXPECT_GE(v + 1e-9, last) << i;  // never goes back
            last = v;
        }
    }
    // Ease-out runs ahead, ease-in-out is symmetric, emphasized meets its joint.
    EXPECT_NEAR(curves::easeOutCubic(0.5), 0.875, 0.01);  // 1 - (1 - t)^3
    EXPECT_NEAR(curves::easeInOutCubic(0.5), 0.5, 0.02);
    EXPECT_NEAR(curves::easeInOutCubicEmphasized(0.166666), 0.4, 1e-3);
    EXPECT_LT(curves::easeInOutCubicEmphasized(0.1), 0.2);
    EXPECT_GT(curves::easeInOutCubicEmphasized(0.5), 0.9);
    // The range 0 to 0.6 is mapped onto 0 to 1: 0.3 / 0.6 gives 0.5, and 0.9 lies past the end, so
    // it stays at 1.
    EXPECT_DOUBLE_EQ(curves::interval(0, 0.6, 0.3), 0.5);
    EXPECT_DOUBLE_EQ(curves::interval(0, 0.6, 0.9), 1.0);
}

TEST(Animator, StepsOnFrameTimesAndFinishesOnce) {
    Animator animator(std::chrono::milliseconds(400), curves::linear);
    std::vector<double> values;
    int done = 0;
    animator.startManual([&](double v) { values.push_back(v); }, [&] { ++done; });
    // The first tick fixes the start and reports 0. Frame times are in microseconds, so the next
    // one is 200 ms into 400, or 0.5. The tick that reaches 1 already returns false, and the one
    // after it must add no value and no second done.
    EXPECT_TRUE(animator.tickAt(1'000'000));
    EXPECT_TRUE(animator.tickAt(1'200'000));
    EXPECT_FALSE(animator.tickAt(1'400'000));
    EXPECT_FALSE(animator.tickAt(1'500'000));
    EXPECT_EQ(values, (std::vector<double>{0.0, 0.5, 1.0}));
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(animator.running());
}

TEST(Animator, WithAnimationsOffItJumpsToTheEnd) {
    if (!test::initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    Gtk::Label widget("x");
    Animator animator(std::chrono::milliseconds(300), curves::easeOutCubic);
    double last = -1;
    bool done = false;
    animator.start(widget, [&](double v) { last = v; }, [&] { done = true; });
    // No main loop runs after start, so both callbacks must have come before it returned;
    // otherwise last would still be -1.
    EXPECT_DOUBLE_EQ(last, 1.0);
    EXPECT_TRUE(done);
}

TEST(SnapshotLayer, APictureIsTakenAtTheWidgetsSizeAndReleased) {
    if (!test::initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    Gtk::OffscreenWindow window;
    Gtk::Label label("picture");
    window.set_size_request(120, 40);
    window.add(label);
    Gtk::Label unrealized("none");
    EXPECT_FALSE(takePicture(unrealized));
    window.show_all();
    test::pumpIdle();
    auto picture = takePicture(label);
    ASSERT_TRUE(picture);
    // The picture is measured in device pixels: a label 120 wide at scale factor 2 gives a picture
    // 240 wide.
    EXPECT_EQ(picture->get_width(), label.get_allocated_width() * label.get_scale_factor());
    SnapshotLayer layer;
    layer.show(picture, [](auto& cr, auto& p, int, int) { SnapshotLayer::paintMoved(cr, p, 0, 0, 1); });
    EXPECT_TRUE(layer.hasPicture());
    layer.release();
    EXPECT_FALSE(layer.hasPicture());
}

}  // namespace
}  // namespace bramet
