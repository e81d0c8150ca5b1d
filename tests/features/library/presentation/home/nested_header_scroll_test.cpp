/*
 * Checks the model that splits one vertical movement between a folding header and the list below
 * it. A test gives the header height with reconcile, moves the model with jumpTo or scrollBy, then
 * reads the offset and fold state. scrollBy takes the movement and the list's own offset, and
 * returns the part left for the list.
 */
#include "features/library/presentation/home/nested_header_scroll.hpp"

#include <gtest/gtest.h>

namespace bramet {
namespace {

struct Scroll {
    NestedHeaderScroll model;
    int clicks = 0;
    explicit Scroll(double maximum) {
        // Set before reconcile, so a click fired by the first height would be counted too. It
        // captures this, so a Scroll must not be copied or moved.
        model.onSelectionClick = [this] { ++clicks; };
        model.reconcile(maximum);
    }
};

TEST(NestedHeaderScroll, HeaderFactorAndShadowFollowTheOffset) {
    struct Case {
        const char* name;
        double maximum, offset, factor, shadow;
    };
    // At 188 of 200, 12 px are left: 12 / 200 gives a factor of 0.06, and 12 / 24 a shadow of 0.5.
    const Case cases[] = {
        {"open", 200, 0, 1, 1},
        {"half folded", 200, 100, 0.5, 1},
        {"shadow starts fading 24 px before the end", 200, 188, 0.06, 0.5},
        {"folded", 200, 200, 0, 0},
        {"a header of no height counts as open", 0, 0, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scroll s(c.maximum);
        s.model.jumpTo(c.offset);
        EXPECT_NEAR(s.model.heightFactor(), c.factor, 1e-9);
        EXPECT_NEAR(s.model.shadowOpacity(), c.shadow, 1e-9);
    }
    // Before the first reconcile the model reads as fully open.
    NestedHeaderScroll noDimensions;
    EXPECT_EQ(noDimensions.heightFactor(), 1);
    EXPECT_EQ(noDimensions.shadowOpacity(), 1);
}

TEST(NestedHeaderScroll, TheHeaderFoldsBeforeTheListScrollsAndOpensAfterItsTop) {
    Scroll s(150);
    // Down: the header takes the first 150 px, the list the rest.
    EXPECT_EQ(s.model.scrollBy(100, 0), 0);
    // The header has only 50 px left to fold, so 50 of the 100 go to the list.
    EXPECT_EQ(s.model.scrollBy(100, 0), 50);
    EXPECT_EQ(s.model.offset(), 150);
    EXPECT_TRUE(s.model.collapsed());
    EXPECT_EQ(s.model.scrollBy(40, 50), 40);
    // Up with the list down: the list goes to its top first, the rest opens the header.
    EXPECT_EQ(s.model.scrollBy(-60, 90), -60);
    EXPECT_EQ(s.model.offset(), 150);
    // The list is 30 px down and uses 30 of the 60; the other 30 open the header from 150 to 120.
    EXPECT_EQ(s.model.scrollBy(-60, 30), -30);
    EXPECT_EQ(s.model.offset(), 120);
    // The header uses 120 of the 500. The remaining 380 are returned even though the list is
    // already at its top, so the caller must limit them.
    EXPECT_EQ(s.model.scrollBy(-500, 0), -380);
    EXPECT_EQ(s.model.offset(), 0);
}

TEST(NestedHeaderScroll, OneClickEachTimeTheHeaderFoldsAwayAndNoneWhenItCannotScroll) {
    Scroll s(150);
    s.model.scrollBy(149.5, 0);  // within 1 px of the end counts as folded
    EXPECT_TRUE(s.model.collapsed());
    EXPECT_EQ(s.clicks, 1);
    s.model.scrollBy(30, 0);
    EXPECT_EQ(s.clicks, 1);
    // Back at about 70 px the header has left its folded end, so the next fold clicks again.
    s.model.scrollBy(-80, 0);
    EXPECT_FALSE(s.model.collapsed());
    s.model.scrollBy(200, 0);
    EXPECT_EQ(s.clicks, 2);

    // With no height, offset 0 is already the end: collapsed holds from the start, no scroll ever
    // crosses into it, and no click fires.
    Scroll empty(0);
    EXPECT_TRUE(empty.model.collapsed());
    EXPECT_TRUE(empty.model.notScrollable());
    empty.model.scrollBy(300, 0);
    empty.model.scrollBy(-300, 0);
    EXPECT_EQ(empty.clicks, 0);
}

TEST(NestedHeaderScroll, ANewHeaderHeightKeepsAFoldedHeaderFoldedWithoutAClick) {
    struct Case {
        const char* name;
        double offset, newMaximum, expected;
        bool collapsed;
    };
    const Case cases[] = {
        {"folded, taller header: stays folded", 200, 260, 260, true},
        {"folded, shorter header: stays folded", 200, 120, 120, true},
        {"partly open, offset still inside", 80, 120, 80, false},
        {"partly open, offset beyond the new end is pulled back", 150, 120, 120, true},
        {"open stays open", 0, 260, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scroll s(200);
        s.model.jumpTo(c.offset);
        // Counted after jumpTo, so that only a click from reconcile can fail the check.
        const int clicksBefore = s.clicks;
        s.model.reconcile(c.newMaximum);
        EXPECT_EQ(s.model.offset(), c.expected);
        EXPECT_EQ(s.model.collapsed(), c.collapsed);
        EXPECT_EQ(s.clicks, clicksBefore);
        EXPECT_FALSE(s.model.reconciling());
    }
}

}  // namespace
}  // namespace bramet
