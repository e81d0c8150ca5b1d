// Live mode's pager builds only what a frame shows: the page in view at
// once, its neighbours after that page's first painted frame, and nothing
// while the pages move under a finger; a step onto a page built in advance
// builds nothing before the frame that shows it.

#include <gtest/gtest.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <set>
#include <vector>

#include "core/presentation/widgets/gtk_test_support.hpp"
#include "features/setlists/presentation/widgets/live/live_pager.hpp"
#include "live_pager_stage.hpp"
#include "support/main_loop_pump.hpp"

namespace bramet::test {
namespace {

TEST(LivePagerTest, TheFirstFrameHasThePageInViewAloneAndItsNeighboursComeAfterIt) {
    BRAMET_REQUIRE_GTK();
    struct Case {
        int count;
        int initial;
        std::set<int> neighbours;
    };
    const std::vector<Case> cases = {
        {5, 0, {0, 1}},
        {5, 2, {1, 2, 3}},
        {5, 4, {3, 4}},
        {1, 0, {0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("page " + std::to_string(c.initial) + " of " + std::to_string(c.count));
        LivePagerStage stage(c.count, c.initial);
        EXPECT_EQ(stage.built, std::vector<int>{c.initial}) << "only the page in view, before any frame";
        ASSERT_TRUE(stage.nextFrame());
        EXPECT_EQ(stage.builtAtPaint, 1u) << "the first frame waited for no neighbour";
        ASSERT_TRUE(stage.settled());
        EXPECT_EQ(stage.pages(), c.neighbours);
        EXPECT_EQ(stage.built.size(), c.neighbours.size()) << "each page built once";
    }
}

TEST(LivePagerTest, AStepOntoABuiltPageBuildsNothingBeforeItsFrameAndThePageAfterItLater) {
    BRAMET_REQUIRE_GTK();
    LivePagerStage stage(6, 1);
    ASSERT_TRUE(stage.settled());
    ASSERT_EQ(stage.pages(), (std::set<int>{0, 1, 2}));

    const std::size_t before = stage.built.size();
    stage.pager->animateTo(2);  // animations are off in tests: it lands at once
    EXPECT_EQ(stage.pager->page(), 2);
    EXPECT_EQ(stage.built.size(), before) << "the step only placed pages";
    EXPECT_EQ(stage.pages(), (std::set<int>{1, 2})) << "the page left behind two steps back is gone";
    ASSERT_TRUE(stage.nextFrame());
    EXPECT_EQ(stage.builtAtPaint, before) << "the step's frame waited for no build";
    ASSERT_TRUE(stage.settled());
    EXPECT_EQ(stage.pages(), (std::set<int>{1, 2, 3}));

    // A jump far away builds the page it lands on at once: that one is needed now.
    stage.pager->jumpTo(5);
    EXPECT_EQ(stage.pages(), (std::set<int>{5}));
    ASSERT_TRUE(stage.settled());
    EXPECT_EQ(stage.pages(), (std::set<int>{4, 5}));
}

TEST(LivePagerTest, NoNeighbourIsBuiltWhileAFingerHoldsThePages) {
    BRAMET_REQUIRE_GTK();
    LivePagerStage stage(6, 2);
    ASSERT_TRUE(stage.settled());
    settle();
    const int width = stage.pager->get_allocated_width();
    ASSERT_GT(width, 100);

    stage.pager->dragBegin();
    // Halfway to the next page: both it and the one in view are on screen.
    stage.pager->dragUpdate(-width * 0.6);
    EXPECT_EQ(stage.pages(), (std::set<int>{1, 2, 3}));
    const std::size_t held = stage.built.size();
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(stage.nextFrame());
    EXPECT_EQ(stage.built.size(), held) << "frames under the finger build nothing";

    stage.pager->dragEnd(0);
    EXPECT_EQ(stage.pager->page(), 3);
    ASSERT_TRUE(stage.settled());
    EXPECT_EQ(stage.pages(), (std::set<int>{2, 3, 4}));
}

}  // namespace
}  // namespace bramet::test
