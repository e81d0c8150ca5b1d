/*
 * Checks on a fake clock that DelayedProgress stays empty for 300 ms, then adds its indicator, and
 * drops its timer when it is destroyed early.
 */
#include "core/presentation/widgets/delayed_progress.hpp"

#include <gtest/gtest.h>

#include "core/presentation/widgets/gtk_test_support.hpp"
#include "support/fake_timer_source.hpp"

namespace bramet {
namespace {

using namespace std::chrono_literals;

TEST(DelayedProgressTest, ShowsTheIndicatorOnlyAfterTheDelay) {
    BRAMET_REQUIRE_GTK();
    test::FakeTimerSource timers;
    auto progress = std::make_unique<DelayedProgress>(timers);
    timers.advance(299ms);
    EXPECT_FALSE(progress->indicatorShown());
    EXPECT_TRUE(progress->get_children().empty());
    // 299 + 1 reaches exactly 300 ms, so this pins the boundary from both sides.
    timers.advance(1ms);
    EXPECT_TRUE(progress->indicatorShown());
    EXPECT_EQ(progress->get_children().size(), 1u);
}

TEST(DelayedProgressTest, RemovedAt200MsNeverShowsIt) {
    BRAMET_REQUIRE_GTK();
    test::FakeTimerSource timers;
    auto progress = std::make_unique<DelayedProgress>(timers);
    timers.advance(200ms);
    // Destroying the widget has to cancel its timer, as a later callback would reach a dead
    // object.
    progress.reset();
    EXPECT_EQ(timers.pending(), 0u) << "the timer went with the widget";
    timers.advance(1000ms);  // would crash if the timer still ran
}

}  // namespace
}  // namespace bramet
