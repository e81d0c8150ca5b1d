// Autoscroll and follow mode on a fake 16 ms timer, a fake surface and a
// recording's clock moved by hand.

#include "features/viewer/presentation/autoscroll/autoscroll_controller.hpp"

#include <gtest/gtest.h>

#include "features/listening/presentation/playback_clock.hpp"
#include "features/viewer/presentation/metronome/stepped_timers.hpp"

namespace bramet {
namespace {

using std::chrono::milliseconds;

// A scrolling surface whose size and kind the tests set directly; animateTo() keeps its targets so
// a test can tell an animated move from a plain jump.
struct FakeSurface final : AutoscrollSurface {
    bool pdf = false;
    bool isReady = true;
    double offset = 0;
    double max = 1800;
    double viewport = 600;
    std::vector<double> animations;
    bool isPdf() const override { return pdf; }
    bool ready() const override { return isReady; }
    double position() const override { return offset; }
    double extent() const override { return max; }
    double viewportHeight() const override { return viewport; }
    // A PDF's position is the centre of the view, so it stops half a viewport from either end:
    // with 1000 of pages and a viewport of 600 it stays within 300 to 700. std::clamp needs the
    // lower bound first, so a PDF here must be at least as tall as its viewport.
    void jumpTo(double p) override { offset = pdf ? std::clamp(p, viewport / 2, max - viewport / 2) : std::clamp(p, 0.0, max); }
    void animateTo(double p, std::chrono::milliseconds) override {
        // The move lands at once, with no steps between, so the offset is already the target when
        // the call returns.
        animations.push_back(p);
        jumpTo(p);
    }
};

// Reads the time of the stepped timers, so the playback clock and the ticks advance together. The
// pointer must be set before the first now().
struct HandTime final : MonotonicTime {
    test::SteppedTimers* timers = nullptr;
    PlaybackDuration now() const override { return timers->now; }
};

// A controller wired to fields the tests change in mid-run: the inputs are lambdas that read the
// field at each call, so a new factor or active flag counts from the next time the controller
// asks. They capture this, so the fixture must not move. The controller is declared last and so
// destroyed first, while all it refers to still exists.
struct AutoscrollFixture {
    test::SteppedTimers timers;
    HandTime time;
    FakeSurface surface;
    bool active = true;
    bool fits = false;
    bool paged = false;
    double factor = 1.0;
    std::optional<int> seconds = 180;
    std::vector<bool> changes;
    int features = 0;
    std::unique_ptr<AutoscrollController> controller;

    AutoscrollFixture() {
        time.timers = &timers;
        controller = std::make_unique<AutoscrollController>(AutoscrollController::Inputs{
            .timers = timers.timers,
            .now = [this] { return time.now(); },
            .surface = [this] { return &surface; },
            .active = [this] { return active; },
            .speedFactor = [this] { return factor; },
            .songSeconds = [this] { return seconds; },
            .fitsWithoutScrolling = [this] { return fits; },
            .pagedPdf = [this] { return paged; },
            .featureUsed = [this] { ++features; },
            .onAutoscrollChanged = [this](bool on) { changes.push_back(on); },
        });
    }
};

TEST(AutoscrollController, PassesTheSheetInTheSongsLength) {
    AutoscrollFixture f;
    f.controller->play();
    ASSERT_TRUE(f.controller->autoscrolling());
    // 1800 px in 180 s is 10 px a second, or 0.16 px for each 16 ms tick; 50 ticks make 8 px.
    EXPECT_DOUBLE_EQ(*f.controller->baseSpeed(), 10);
    f.timers.advance(milliseconds(16));
    EXPECT_NEAR(f.surface.offset, 0.16, 1e-9);
    f.timers.advance(milliseconds(16 * 49));
    EXPECT_NEAR(f.surface.offset, 8, 1e-6);
    // At 1.5 the next 50 ticks move 12.
    f.factor = 1.5;
    f.timers.advance(milliseconds(16 * 50));
    EXPECT_NEAR(f.surface.offset, 20, 1e-6);
    EXPECT_EQ(f.changes, std::vector<bool>{true});
    EXPECT_EQ(f.features, 1);
}

TEST(AutoscrollController, StopsExactlyAtTheEndOnce) {
    AutoscrollFixture f;
    f.surface.max = 100;
    f.seconds = 10;
    f.controller->play();
    // Twice the 10 s the sheet needs, so an overshoot or a second stop report would show below.
    f.timers.advance(milliseconds(20000));
    EXPECT_DOUBLE_EQ(f.surface.offset, 100);
    EXPECT_FALSE(f.controller->autoscrolling());
    EXPECT_FALSE(f.controller->timerRunning());
    EXPECT_EQ(f.changes, (std::vector<bool>{true, false}));
    EXPECT_EQ(f.timers.pending(), 0u);
}

TEST(AutoscrollController, NothingToScrollKeepsTheSpeedAndStopsAtOnce) {
    AutoscrollFixture f;
    f.controller->play();
    f.controller->pause();
    // Without an extent there is no speed to work out, so the one from the first play() has to
    // survive the pause.
    f.surface.max = 0;
    f.controller->play();
    EXPECT_DOUBLE_EQ(*f.controller->baseSpeed(), 10);  // kept from before
    f.timers.advance(milliseconds(16));
    EXPECT_DOUBLE_EQ(f.surface.offset, 0);
    EXPECT_FALSE(f.controller->autoscrolling());
    // The second start is reported although nothing can move, and its stop follows by the first
    // tick.
    EXPECT_EQ(f.changes, (std::vector<bool>{true, false, true, false}));
}

TEST(AutoscrollController, APdfAtItsEndPausesAtTheFifthShortMove) {
    AutoscrollFixture f;
    f.surface.pdf = true;
    f.surface.max = 1000;
    f.surface.viewport = 600;
    // 1000 less half the viewport is 700, so each tick's jump is clamped back to where it was;
    // four such ticks are put up with and the fifth pauses.
    f.surface.offset = 700;  // the centre at the end
    f.controller->play();
    f.timers.advance(milliseconds(16 * 4));
    EXPECT_TRUE(f.controller->autoscrolling());
    f.timers.advance(milliseconds(16));
    EXPECT_FALSE(f.controller->autoscrolling());
}

TEST(AutoscrollController, TogglingCannotStartWhereNothingScrolls) {
    const struct {
        const char* name;
        bool fits, pdf, paged, starts;
    } cases[] = {
        {"text that scrolls", false, false, false, true},
        {"fitted sheet", true, false, false, false},
        {"continuous PDF", false, true, false, true},
        {"paged PDF", false, true, true, false},
    };
    for (const auto& c : cases) {
        AutoscrollFixture f;
        // The surface still reports 1800 px to scroll, so it is this input, not the extent, that
        // refuses the start.
        f.fits = c.fits;
        f.surface.pdf = c.pdf;
        f.paged = c.paged;
        f.controller->toggle();
        EXPECT_EQ(f.controller->autoscrolling(), c.starts) << c.name;
    }
}

TEST(AutoscrollController, WaitsWhileDraggingAndStopsWhenInactive) {
    AutoscrollFixture f;
    f.controller->play();
    f.controller->setDragging(true);
    // Ten ticks pass during the drag, and none of them may move the sheet under the finger.
    f.timers.advance(milliseconds(160));
    EXPECT_DOUBLE_EQ(f.surface.offset, 0);
    f.controller->setDragging(false);
    f.timers.advance(milliseconds(16));
    EXPECT_GT(f.surface.offset, 0);
    f.active = false;
    // The timer notices the inactive state at its next tick and stops itself.
    f.timers.advance(milliseconds(16));
    EXPECT_FALSE(f.controller->timerRunning());
    // Inactive: a start counts the use but does not run.
    f.controller->pause();
    f.controller->play();
    EXPECT_FALSE(f.controller->autoscrolling());
    // The first play() and the refused one; pause() adds nothing.
    EXPECT_EQ(f.features, 2);
}

TEST(AutoscrollController, FollowsTheRecordingAndSeeksByDrag) {
    AutoscrollFixture f;
    PlaybackClock clock(f.time);
    f.controller->attachClock(&clock);
    // The recording starts playing: follow mode starts by itself.
    clock.update({.position = PlaybackDuration(0), .duration = std::chrono::seconds(180), .playing = true});
    ASSERT_TRUE(f.controller->following());
    // 90 s in: the target is half way (900), farther than a viewport: animated.
    clock.update({.position = std::chrono::seconds(90)});
    f.timers.advance(milliseconds(16));
    // The gap of 900 px is more than the 600 px viewport, so one animation covers it instead of a
    // series of small steps.
    ASSERT_EQ(f.surface.animations.size(), 1u);
    EXPECT_NEAR(f.surface.animations[0], 900, 1);
    // Small gaps close by a fifth each tick.
    f.timers.advance(milliseconds(300));
    // About 10 px short of the target, well inside a viewport, so the next tick glides instead of
    // animating.
    f.surface.offset = 890;
    // This report comes at 316 ms (16 + 300), between the ticks at 304 and 320, and the clock runs
    // on from it by itself.
    clock.update({.position = std::chrono::seconds(90)});
    const double before = f.surface.offset;
    f.timers.advance(milliseconds(16));
    const double target = 1800.0 * (90.004 / 180.0);  // the tick at 320 ms, 4 ms after the report
    // The target is 900.04, the gap 10.04 and a fifth of it 2.008, which puts the sheet at
    // 892.008.
    EXPECT_NEAR(f.surface.offset, before + (target - before) * 0.2, 1e-6);

    // A drag while following previews and seeks.
    bool sought = false;
    // A coroutine lambda reads its captures through the lambda object, which must therefore live
    // until the coroutine ends; the shared pointer keeps it.
    clock.attachSeek(std::make_shared<const std::function<Task<void>(PlaybackDuration)>>(
        [&](PlaybackDuration) -> Task<void> {
            sought = true;
            co_return;
        }));
    f.controller->setDragging(true);
    f.surface.offset = 1800;
    // The offset was set by hand, so the controller has to be told. The end of the sheet, 1800 of
    // 1800, maps to the recording's full 180 s.
    f.controller->dragMoved();
    ASSERT_TRUE(f.controller->seekPreview().get().has_value());
    EXPECT_EQ(*f.controller->seekPreview().get(), std::chrono::seconds(180));
    // Letting go is what seeks; it also clears the preview.
    f.controller->setDragging(false);
    EXPECT_TRUE(sought);
    EXPECT_FALSE(f.controller->seekPreview().get().has_value());

    // Toggling while following dismisses follow; the next start of the recording follows again.
    f.controller->toggle();
    EXPECT_FALSE(f.controller->following());
    EXPECT_TRUE(f.controller->followDismissed());
    // The recording was still playing after the dismissal, so it has to stop before the next
    // update can count as a new start.
    clock.update({.playing = false});
    clock.update({.playing = true});
    EXPECT_TRUE(f.controller->following());
    // The clock is declared after the fixture and so destroyed before it; detaching keeps the
    // controller from holding a pointer to a clock that is gone.
    f.controller->attachClock(nullptr);
}

TEST(AutoscrollController, AFittedSheetNeverFollows) {
    AutoscrollFixture f;
    f.fits = true;
    PlaybackClock clock(f.time);
    f.controller->attachClock(&clock);
    // The same update starts follow mode in the test above; only the fitted sheet differs, and
    // plain autoscroll must not step in instead.
    clock.update({.position = PlaybackDuration(0), .duration = std::chrono::seconds(180), .playing = true});
    EXPECT_FALSE(f.controller->following());
    EXPECT_FALSE(f.controller->autoscrolling());
    f.controller->attachClock(nullptr);
}

}  // namespace
}  // namespace bramet
