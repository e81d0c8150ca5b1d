/*
 * Checks the geometry of the two-pane layout as plain arithmetic: size, widened state, move and
 * progress go in, and positions, widths and opacities come out, with no widget or display. The
 * layout is checked at rest first, then through the start, middle and end of the moves, then
 * during the slide between tabs. The expected numbers are literals that follow from the list width
 * and the emphasized curve, so changing either means working the tables out again.
 */
#include "core/layout/pane_frame.hpp"

#include <gtest/gtest.h>

namespace bramet {
namespace {

TEST(PaneFrame, TheListColumnIs400UpTo999And420From1000AndThePaneStartsOnePixelAfterIt) {
    struct Case {
        double width;
        bool expanded;
        double list, paneLeft, paneWidth;
        bool listHidden;
    };
    // The pane gets what the list and the one-pixel divider leave: 999 - 400 - 1 = 598, and 1000 -
    // 420 - 1 = 579. A widened pane takes the full width from 0, and the list is hidden.
    for (const Case& c : {Case{999, false, 400, 401, 598, false}, Case{1000, false, 420, 421, 579, false},
                          Case{1280, true, 420, 0, 1280, true}, Case{840, false, 400, 401, 439, false}}) {
        PaneFrame f = paneFrame({.width = c.width, .height = 600, .expanded = c.expanded});
        EXPECT_EQ(f.listWidth, c.list) << c.width;
        EXPECT_EQ(f.paneLeft, c.paneLeft) << c.width;
        EXPECT_EQ(f.paneWidth, c.paneWidth) << c.width;
        EXPECT_EQ(f.boxLeft, c.paneLeft) << c.width;
        EXPECT_EQ(f.listHidden, c.listHidden) << c.width;
        EXPECT_EQ(f.dividerOpacity, c.expanded ? 0 : 1) << c.width;
        EXPECT_FALSE(f.shadow);
    }
}

// A 1280-pixel layout: L = 420, c = 421; the pane is 859 wide, 1280 widened.
// At v = 0.5 the emphasized curve stands at 0.95061.
TEST(PaneFrame, EachMoveAtItsStartMiddleAndEnd) {
    struct Case {
        PaneMove move;
        double v;
        // boxLeft and contentOffset add up to where the pane's content stands: shiftForward ends
        // at 421 + 0 and shiftBack at 0 + 421, the same resting place.
        double listOffset, listScale, listOpacity, scrim, divider, boxLeft, contentOffset;
        bool shadow;
        double oldLeftX, oldLeftOpacity, oldRightX, oldRightOpacity, fadeOpacity;  // -1: none
    };
    const double none = -1;
    // With e = 0.950612 at the middle, expand gives boxLeft 421 * (1 - e) = 20.79215, listScale 1
    // - 0.03 * e = 0.971482 and scrim 0.18 * e = 0.17111. Collapse is not expand played backwards:
    // it has the same fast start, so halfway boxLeft is already 421 * e = 400.20785. In shiftBack
    // the old right picture leaves by the pane's width: 421 + 859 * e = 1237.576.
    const Case cases[] = {
        {PaneMove::expand, 0, 0, 1, 1, 0, 1, 421, 0, true, none, none, none, none, 1},
        {PaneMove::expand, 0.5, 0, 0.971482, 1, 0.171110, 0.049388, 20.792150, 0, true, none, none, none, none, 0.3},
        {PaneMove::expand, 1, 0, 0.97, 1, 0.18, 0, 0, 0, true, none, none, none, none, 0},
        {PaneMove::collapse, 0, 0, 0.97, 1, 0.18, 0, 0, 0, true, none, none, none, none, 1},
        {PaneMove::collapse, 0.5, 0, 0.998518, 1, 0.008890, 0.950612, 400.207850, 0, true, none, none, none, none,
         0.3},
        {PaneMove::collapse, 1, 0, 1, 1, 0, 1, 421, 0, true, none, none, none, none, 0},
        {PaneMove::shiftForward, 0, 421, 1, 0, 0, 1, 421, 859, false, 0, 1, 421, 1, none},
        {PaneMove::shiftForward, 0.5, 20.792150, 1, 0, 0, 1, 421, 42.423887, false, -400.207850, 1, 20.792150, 1,
         none},
        {PaneMove::shiftForward, 1, 0, 1, 1, 0, 1, 421, 0, false, -421, 1, 0, 0, none},
        {PaneMove::shiftBack, 0, -421, 1, 1, 0, 1, 0, 0, false, 0, 1, 421, 1, none},
        {PaneMove::shiftBack, 0.5, -20.792150, 1, 1, 0, 1, 0, 400.207850, false, 400.207850, 0, 1237.576113, 1,
         none},
        {PaneMove::shiftBack, 1, 0, 1, 1, 0, 1, 0, 421, false, 421, 0, 1280, 1, none},
    };
    for (const Case& c : cases) {
        // The flag carries the state a move ends in, so it is false for collapse although that
        // move starts from the widened pane.
        bool expanded = c.move == PaneMove::expand;
        PaneFrame f = paneFrame({.width = 1280, .height = 800, .expanded = expanded, .move = c.move, .value = c.v,
                                 .oldRightWidth = 859});
        std::string at = "move " + std::to_string(static_cast<int>(c.move)) + " at v=" + std::to_string(c.v);
        EXPECT_NEAR(f.listOffset, c.listOffset, 1e-4) << at;
        EXPECT_NEAR(f.listScale, c.listScale, 1e-5) << at;
        EXPECT_NEAR(f.listOpacity, c.listOpacity, 1e-6) << at;
        EXPECT_NEAR(f.scrimAlpha, c.scrim, 1e-5) << at;
        EXPECT_NEAR(f.dividerOpacity, c.divider, 1e-5) << at;
        EXPECT_NEAR(f.boxLeft, c.boxLeft, 1e-4) << at;
        EXPECT_NEAR(f.contentOffset, c.contentOffset, 1e-4) << at;
        EXPECT_EQ(f.shadow, c.shadow) << at;
        EXPECT_FALSE(f.listHidden) << at;  // a running move shows the list even when widened
        EXPECT_EQ(f.picturesOverPane, c.move == PaneMove::shiftBack) << at;
        // Presence is compared with the table before the values are read, so a picture that is
        // wrongly absent fails here instead of being passed over by the if below.
        ASSERT_EQ(f.oldLeft.has_value(), c.oldLeftX != none) << at;
        if (f.oldLeft) {
            EXPECT_NEAR(f.oldLeft->x, c.oldLeftX, 1e-4) << at;
            EXPECT_EQ(f.oldLeft->width, 420) << at;
            EXPECT_NEAR(f.oldLeft->opacity, c.oldLeftOpacity, 1e-6) << at;
        }
        ASSERT_EQ(f.oldRight.has_value(), c.oldRightX != none) << at;
        if (f.oldRight) {
            EXPECT_NEAR(f.oldRight->x, c.oldRightX, 1e-4) << at;
            EXPECT_EQ(f.oldRight->width, 859) << at;
            EXPECT_NEAR(f.oldRight->opacity, c.oldRightOpacity, 1e-6) << at;
        }
        ASSERT_EQ(f.paneFade.has_value(), c.fadeOpacity != none) << at;
        if (f.paneFade) {
            // The fading picture rides on the pane's moving left edge, so the table needs no
            // position of its own for it.
            EXPECT_NEAR(f.paneFade->x, c.boxLeft, 1e-4) << at;
            EXPECT_NEAR(f.paneFade->opacity, c.fadeOpacity, 1e-6) << at;
        }
    }
}

TEST(PaneFrame, TheTabSlideMovesTheListColumnAndTheOldTabsPicture) {
    // The list column starts one list width over and slides into place.
    struct Case {
        int direction;
        double v;
        double slide;
        double overlayShift;
        double paneOpacity;
    };
    // With e as the emphasized curve at v, the slide is direction * (1 - e) and the old list's
    // shift is -direction * 420 * e. At 0.5 the new list stands at 20.74 and the old picture at
    // -399.26, one list width apart, so their edges stay together. The pane's picture fades evenly
    // over the first 0.6 of the time: at 0.5 it is 1 - 0.5 / 0.6 = 1/6.
    for (const Case& c : {Case{1, 0, 1, 0, 1}, Case{1, 0.3, 0.159531, -352.996810, 0.5},
                          Case{1, 0.5, 0.049388, -399.257238, 1 / 6.0}, Case{1, 0.6, 0.026828, -408.732091, 0},
                          Case{1, 1, 0, -420, 0}, Case{-1, 0.5, -0.049388, 399.257238, 1 / 6.0}}) {
        EXPECT_NEAR(tabSlide(c.direction, c.v), c.slide, 1e-4) << c.direction << " at " << c.v;
        TabOverlayFrame f = tabOverlayFrame(1280, c.direction, c.v);
        EXPECT_EQ(f.listWidth, 420);
        EXPECT_NEAR(f.listShift, c.overlayShift, 0.05) << c.direction << " at " << c.v;
        EXPECT_NEAR(f.paneOpacity, c.paneOpacity, 1e-6) << c.direction << " at " << c.v;
    }
    EXPECT_EQ(tabOverlayFrame(999, 1, 0).listWidth, 400);
    // With a slide the list column moves by that many list widths.
    EXPECT_NEAR(paneFrame({.width = 999, .height = 600, .slide = -0.5}).listOffset, -200, 1e-9);
}

}  // namespace
}  // namespace bramet
