// The control state of the song screen on a fake clock: the tap window,
// the peek and its restart, the scroll rule and autoscroll.

#include "features/song/presentation/live_ui_state.hpp"

#include <gtest/gtest.h>

#include "features/song/presentation/sheet_taps.hpp"
#include "support/fake_timer_source.hpp"

namespace bramet::test {
namespace {

using namespace std::chrono_literals;

// The controller on time that moves when a test says so. It reads a clock and also sets timers,
// two separate sources that have to move together, so tests go through wait() rather than
// advancing either one alone.
struct LiveRig {
    FakeTimerSource timers;
    // Starts at the clock's zero. The first tap in several tests happens at exactly that time and
    // must still count as a first tap, not as the second of a pair.
    std::chrono::steady_clock::time_point now{};
    // Keeps each call of the hook and not just the last value, so a needless repeat shows up as an
    // extra element.
    std::vector<bool> immersive;
    int touches = 0;
    LiveUiController ui{timers, [this] { return now; },
                        LiveUiController::Hooks{.touch = [this] { ++touches; },
                                                .immersive = [this](bool on) { immersive.push_back(on); }}};
    // The clock moves before the timers fire, so a timer callback that reads it sees the time
    // after the wait.
    void wait(std::chrono::milliseconds by) {
        now += by;
        timers.advance(by);
    }
};

TEST(LiveUiStateTest, TwoTapsInsideTheWindowReturnToNormalWithControls) {
    struct Case {
        const char* name;
        std::chrono::milliseconds gap;
        bool shownAfter;
    };
    // The rows all end with the controls shown, but by different ways. At 299 ms the pair counts
    // as a double tap, which restores them; from 300 ms on, the first tap hides and the second
    // shows.
    const Case cases[] = {
        {"299 ms: the second tap leaves the controls shown", 299ms, true},
        {"300 ms: two separate flips", 300ms, true},
        {"1 s: two separate flips", 1000ms, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LiveRig rig;
        rig.ui.handleSingleTap();
        EXPECT_FALSE(rig.ui.controlsShown());
        rig.wait(c.gap);
        rig.ui.handleSingleTap();
        EXPECT_EQ(rig.ui.controlsShown(), c.shownAfter);
        EXPECT_EQ(rig.ui.state(), LiveUiState::normal);
        // Each tap reports a touch, also the one that completes a double.
        EXPECT_EQ(rig.touches, 2);
    }
    // What tells 299 from 300 apart: a third tap 299 ms after a double
    // counts as a first tap again and hides.
    LiveRig rig;
    rig.ui.handleSingleTap();
    rig.wait(299ms);
    rig.ui.handleSingleTap();
    rig.wait(100ms);
    // Taps at 0, 299 and 399 ms. The double at 299 used up both taps, so this one starts afresh;
    // if 299 were remembered, the gap of 100 ms would make another double and show the controls.
    rig.ui.handleSingleTap();
    EXPECT_FALSE(rig.ui.controlsShown());
    LiveRig slow;
    slow.ui.handleSingleTap();
    slow.wait(300ms);
    slow.ui.handleSingleTap();
    slow.wait(100ms);
    slow.ui.handleSingleTap();  // inside the window of the second tap: back to normal, shown
    // Taps at 0, 300 and 400 ms: a plain third flip would have hidden the controls, so shown means
    // the last two were taken as a double.
    EXPECT_TRUE(slow.ui.controlsShown());
}

TEST(LiveUiStateTest, FocusPeekAndTheirTimer) {
    LiveRig rig;
    rig.ui.enterFocusMode();
    EXPECT_EQ(rig.ui.state(), LiveUiState::focus);
    EXPECT_FALSE(rig.ui.controlsShown());
    EXPECT_EQ(rig.immersive, std::vector<bool>{true});

    rig.ui.handleSingleTap();  // peek
    EXPECT_EQ(rig.ui.state(), LiveUiState::peek);
    EXPECT_TRUE(rig.ui.controlsShown());
    rig.wait(4000ms);
    rig.ui.resetPeekTimer();  // an interaction: 5 s from now
    // The peek began at 0 and was renewed at 4000 ms, so it should end at 9000. This wait reaches
    // 8999, well past the first deadline of 5000, which shows that the old timer was dropped.
    rig.wait(4999ms);
    EXPECT_EQ(rig.ui.state(), LiveUiState::peek);
    rig.wait(1ms);
    EXPECT_EQ(rig.ui.state(), LiveUiState::focus);
    EXPECT_EQ(rig.immersive, std::vector<bool>{true});  // peek never left full screen

    rig.wait(1000ms);
    rig.ui.handleSingleTap();  // peek
    // Longer than the 300 ms window, so the next tap is a single one and ends the peek instead of
    // leaving focus.
    rig.wait(1000ms);
    rig.ui.handleSingleTap();  // a tap during the peek: focus at once
    EXPECT_EQ(rig.ui.state(), LiveUiState::focus);
    // The peek's timer is cancelled along with it; left running, it could cut a later peek short.
    EXPECT_EQ(rig.timers.pending(), 0u);

    rig.wait(1000ms);
    rig.ui.handleSingleTap();
    rig.wait(150ms);
    // The first of the two opened a peek. Within 150 ms the second counts as a double and goes to
    // normal, where a slower one would have gone back to focus.
    rig.ui.handleSingleTap();  // two quick taps leave focus
    EXPECT_EQ(rig.ui.state(), LiveUiState::normal);
    EXPECT_TRUE(rig.ui.controlsShown());
    EXPECT_EQ(rig.immersive, (std::vector<bool>{true, false}));
}

TEST(LiveUiStateTest, ResetOutsidePeekChangesNothing) {
    LiveRig rig;
    rig.ui.resetPeekTimer();
    EXPECT_EQ(rig.ui.state(), LiveUiState::normal);
    rig.ui.enterFocusMode();
    rig.ui.resetPeekTimer();
    EXPECT_EQ(rig.ui.state(), LiveUiState::focus);
    // A reset outside a peek must not start a timer.
    EXPECT_EQ(rig.timers.pending(), 0u);
    rig.ui.toggleFocus();
    EXPECT_EQ(rig.ui.state(), LiveUiState::normal);
}

TEST(LiveUiStateTest, ScrollRule) {
    struct Case {
        const char* name;
        bool shownBefore;
        double delta, offset;
        bool shownAfter;
    };
    // A positive delta scrolls down. Moves of 3 either way are too small to count, but at an
    // offset of 10 or less even a move of 1 shows the controls. The limit for hiding lies
    // somewhere above 15 and below 25, leaving a band near the top where scrolling down changes
    // nothing.
    const Case cases[] = {
        {"down 4 at 15: nothing", true, 4, 15, true},
        {"down 4 at 25: hides", true, 4, 25, false},
        {"down 3 at 25: not past the threshold", true, 3, 25, true},
        {"down 4 at 10 while hidden: near the top shows", false, 4, 10, true},
        {"any update at 10 or less shows", false, 1, 8, true},
        {"up 4 far down shows", false, -4, 400, true},
        {"up 3 far down: nothing", false, -3, 400, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LiveRig rig;
        if (!c.shownBefore) rig.ui.handleSingleTap();
        rig.wait(1000ms);
        rig.ui.onScrollUpdate(c.delta, c.offset);
        EXPECT_EQ(rig.ui.controlsShown(), c.shownAfter);
    }
    // Outside the normal state scrolling never shows the controls.
    LiveRig focus;
    focus.ui.enterFocusMode();
    // Up by 10 at offset 5 meets both rules for showing, so the focus state alone keeps the
    // controls hidden.
    focus.ui.onScrollUpdate(-10, 5);
    EXPECT_FALSE(focus.ui.controlsShown());
}

TEST(LiveUiStateTest, AutoscrollHidesOnlyText) {
    LiveRig text;
    text.ui.setAutoscrolling(true);
    EXPECT_FALSE(text.ui.controlsShown());
    // Autoscroll masks the controls without changing the stored choice, which is why they return
    // once it stops.
    EXPECT_TRUE(text.ui.controlsVisible());
    text.ui.setAutoscrolling(false);
    EXPECT_TRUE(text.ui.controlsShown());

    LiveRig pdf;
    pdf.ui.setTextContent(false);
    pdf.ui.setAutoscrolling(true);
    EXPECT_TRUE(pdf.ui.controlsShown());
}

TEST(SheetTapsTest, DoubleTapOnlyWhileEnabled) {
    FakeTimerSource timers;
    std::chrono::steady_clock::time_point now{};
    // The handler is asked at tap time, so changing this variable takes effect on the next tap
    // without building a new SheetTaps.
    bool enabled = true;
    int singles = 0, doubles = 0;
    SheetTaps taps(timers, [&] { return now; },
                   SheetTaps::Handlers{.doubleTapEnabled = [&] { return enabled; },
                                       .onSingle = [&] { ++singles; },
                                       .onDouble = [&] { ++doubles; }});
    taps.tap();
    EXPECT_EQ(singles, 0);  // waits for a second tap
    now += 299ms;
    timers.advance(299ms);
    taps.tap();
    EXPECT_EQ(doubles, 1);
    EXPECT_EQ(singles, 0);
    // The double has used up the waiting tap, so the next one opens a new window, even with no
    // time in between.
    EXPECT_FALSE(taps.waiting());

    taps.tap();
    now += 300ms;
    timers.advance(300ms);
    EXPECT_EQ(singles, 1);  // the window passed: a single tap

    enabled = false;  // focus: every tap is single at once
    taps.tap();
    taps.tap();
    // One single from the expired window plus two immediate ones. Those two came at the same
    // instant and would have been a double while enabled.
    EXPECT_EQ(singles, 3);
    EXPECT_EQ(doubles, 1);
}

}  // namespace
}  // namespace bramet::test
