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
#include "support/main_loop_pump.hpp"

namespace bramet::test {
namespace {

// A pager of `count` labels in a shown window, counting the frames painted
// and the pages built before each.
struct PagerStage {
    Gtk::Window window;
    LivePager* pager = nullptr;
    std::vector<int> built;
    int paints = 0;
    // The pages built when the latest frame was painted.
    std::size_t builtAtPaint = 0;
    gulong paintHandler = 0;

    PagerStage(int count, int initial) {
        window.set_default_size(400, 600);
        window.show();
        // Connected before the pager's own: it sees the frame as it was painted.
        paintHandler = g_signal_connect_swapped(gtk_widget_get_frame_clock(GTK_WIDGET(window.gobj())), "after-paint",
                                                G_CALLBACK(+[](PagerStage* self) {
                                                    ++self->paints;
                                                    self->builtAtPaint = self->built.size();
                                                }),
                                                this);
        pager = Gtk::make_managed<LivePager>(LivePager::Inputs{.build =
                                                                   [this](int index) -> Gtk::Widget* {
                                                                       built.push_back(index);
                                                                       return Gtk::make_managed<Gtk::Label>(
                                                                           "Page " + std::to_string(index));
                                                                   }},
                                             count, initial);
        window.add(*pager);
        pager->show();
    }
    ~PagerStage() {
        g_signal_handler_disconnect(gtk_widget_get_frame_clock(GTK_WIDGET(window.gobj())), paintHandler);
    }

    std::set<int> pages() const {
        std::set<int> out;
        for (const auto& [index, widget] : pager->pages()) out.insert(index);
        return out;
    }
    // Pumps until a frame is painted after now.
    bool nextFrame() {
        const int since = paints;
        gtk_widget_queue_draw(GTK_WIDGET(window.gobj()));
        return pumpMainContextUntil(nullptr, [&] { return paints > since; }, 5);
    }
    bool settled() {
        return pumpMainContextUntil(nullptr, [&] { return pager->neighboursBuilt(); }, 5);
    }
};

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
        PagerStage stage(c.count, c.initial);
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
    PagerStage stage(6, 1);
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
    PagerStage stage(6, 2);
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
