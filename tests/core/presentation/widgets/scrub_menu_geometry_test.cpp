/*
 * Checks the plain arithmetic behind the scrub menu: where its box goes under the button, which
 * row a pointer is on and how far the list is scrolled when it opens.
 */
#include "core/presentation/widgets/scrub_menu_geometry.hpp"

#include <gtest/gtest.h>

namespace bramet {
namespace {

TEST(ScrubMenuGeometry, Placement) {
    struct Case {
        const char* name;
        double centre, bottom, width, screen;
        ScrubMenuBox box;
    };
    // The box hangs 8 below the button and keeps 16 from the screen's sides: 400 - 16 - 320 = 64
    // at the right edge, and 300 - 2 * 16 = 268 for the narrow screen.
    const Case cases[] = {
        {"KeptFromTheRightEdge", 380, 50, 320, 400, {64, 58, 320}},
        {"NarrowScreenShrinksTheMenu", 150, 50, 320, 300, {16, 58, 268}},
        {"Centred", 500, 100, 260, 1200, {370, 108, 260}},
        {"KeptFromTheLeftEdge", 20, 0, 260, 1200, {16, 8, 260}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(placeScrubMenu(c.centre, c.bottom, c.width, c.screen), c.box);
    }
}

TEST(ScrubMenuGeometry, HoveredRow) {
    const ScrubMenuBox box{100, 200, 320};
    struct Case {
        const char* name;
        double x, y, scroll;
        int count;
        std::optional<int> row;
    };
    // Sideways the pointer may stray 20, so x from 80 to 440 counts. Scrolled by 120, the row is
    // (350 - 200 + 120) / 60 = 4.5, so 4.
    const Case cases[] = {
        {"Row2At150", 200, 350, 0, 10, 2},
        {"TwentyOutsideLeftStillCounts", 80, 350, 0, 10, 2},
        {"PastTwentyLeftClears", 79, 350, 0, 10, std::nullopt},
        {"PastTwentyRightClears", 441, 350, 0, 10, std::nullopt},
        {"AboveTheTopClears", 200, 199, 0, 10, std::nullopt},
        {"ScrolledList", 200, 350, 120, 10, 4},
        {"PastTheLastRow", 200, 200 + 60 * 3, 0, 3, std::nullopt},
        {"TopEdgeIsRow0", 200, 200, 0, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(scrubHoveredRow(c.x, c.y, box, c.scroll, 60, c.count), c.row);
    }
}

TEST(ScrubMenuGeometry, InitialScrollShowsTheCurrentRow120Down) {
    // 10 * 60 - 120 = 480, then held between 0 and the largest scroll, the last argument.
    EXPECT_EQ(scrubInitialScroll(10, 60, 2000), 480);
    EXPECT_EQ(scrubInitialScroll(10, 60, 300), 300);
    EXPECT_EQ(scrubInitialScroll(1, 60, 2000), 0);
    EXPECT_EQ(scrubInitialScroll(5, 60, 0), 0);
}

}  // namespace
}  // namespace bramet
