// A page live mode's pager lets go of is torn down after the frame that
// shows the step, not between the step and that frame (a song page's viewer
// takes a good part of a frame to go), and it does go: none is kept.

#include <gtest/gtest.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <set>

#include "core/presentation/widgets/gtk_test_support.hpp"
#include "features/setlists/presentation/widgets/live/live_pager.hpp"
#include "live_pager_stage.hpp"
#include "support/main_loop_pump.hpp"

namespace bramet::test {
namespace {

TEST(LivePagerDropTest, APageAStepLeavesGoesAfterTheFrameThatShowsTheStep) {
    BRAMET_REQUIRE_GTK();
    struct Case {
        const char* name;
        int from;
        int to;
        std::set<int> dropped;
    };
    // A step (animations are off in tests: it lands at once), and a jump
    // far away that leaves every page behind.
    const Case cases[] = {{"step", 1, 2, {0}}, {"jump", 1, 5, {0, 1, 2}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LivePagerStage stage(6, c.from);
        ASSERT_TRUE(stage.settled());
        ASSERT_TRUE(stage.nextFrame());
        if (c.to == c.from + 1) {
            stage.pager->animateTo(c.to);
        } else {
            stage.pager->jumpTo(c.to);
        }
        ASSERT_EQ(stage.pager->page(), c.to);
        for (int index : c.dropped) EXPECT_FALSE(stage.pager->pages().contains(index)) << index;
        ASSERT_TRUE(stage.nextFrame());
        for (int index : c.dropped) {
            EXPECT_TRUE(stage.aliveAtPaint.contains(index)) << "page " << index << " was torn down before the frame";
        }
        const bool swept = pumpMainContextUntil(nullptr, [&] {
            for (int index : c.dropped) {
                if (stage.alive.contains(index)) return false;
            }
            return true;
        }, 5);
        EXPECT_TRUE(swept) << "a dropped page was kept";
        ASSERT_TRUE(stage.settled());
        for (const auto& [index, widget] : stage.pager->pages()) EXPECT_TRUE(stage.alive.contains(index)) << index;
    }
}

}  // namespace
}  // namespace bramet::test
