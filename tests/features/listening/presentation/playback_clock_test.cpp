/*
 * Checks the playback clock, the stall watcher and the auto-tuck signal without waiting for real
 * time. A clock estimates the position between reports from the time that has passed, the watcher
 * turns position reports into a summary of stalls, and the signal listens to a clock and fires
 * after enough play. Two separate fakes drive them: FakeTime feeds the clock and the watcher,
 * FakeTimerSource feeds the signal, and moving one does not move the other.
 */
#include "features/listening/presentation/playback_clock.hpp"

#include <gtest/gtest.h>

#include "features/listening/presentation/auto_tuck_signal.hpp"
#include "support/fake_timer_source.hpp"

namespace bramet {
namespace {

using namespace std::chrono_literals;

// Time stands still until a test calls advance, so the estimates can be compared exactly.
class FakeTime final : public MonotonicTime {
public:
    PlaybackDuration now() const override { return _now; }
    void advance(PlaybackDuration by) { _now += by; }

private:
    PlaybackDuration _now{1'000'000'000};
};

TEST(PlaybackClockTest, Estimates) {
    struct Case {
        const char* name;
        double rate;
        std::optional<PlaybackDuration> duration;
        bool playing, stalled;
        // The report of 10 s plus 400 ms times the rate: at 0.5 that is 200 ms, giving 10.2 s. A
        // duration of 10.1 s cuts the 10.4 s of rate 1 short.
        PlaybackDuration expected;
    };
    const Case cases[] = {
        {"rate 1", 1.0, std::nullopt, true, false, 10'400ms},
        {"rate 0.5", 0.5, std::nullopt, true, false, 10'200ms},
        {"clamped to the duration", 1.0, 10'100ms, true, false, 10'100ms},
        {"paused keeps the report", 1.0, std::nullopt, false, false, 10s},
        {"stalled stays where the stall began", 1.0, std::nullopt, true, true, 10s},
    };
    for (const auto& c : cases) {
        FakeTime time;
        PlaybackClock clock(time);
        clock.update({.position = 10s, .duration = c.duration, .playing = c.playing, .rate = c.rate});
        // Set before time moves, so none of the 400 ms count.
        if (c.stalled) clock.setStalled(true);
        time.advance(400ms);
        EXPECT_EQ(clock.estimatedPosition(), c.expected) << c.name;
    }
}

TEST(PlaybackClockTest, UpdatesStallsResetAndNotifications) {
    FakeTime time;
    PlaybackClock clock(time);
    int changes = 0;
    clock.signalChanged().connect([&] { ++changes; });
    clock.update({.position = 2s, .playing = true});
    time.advance(1500ms);
    // Only `playing` false: the estimate reached becomes the position.
    clock.update({.playing = false});
    // 2 s reported plus 1.5 s played.
    EXPECT_EQ(clock.position(), 3500ms);
    time.advance(5s);
    EXPECT_EQ(clock.estimatedPosition(), 3500ms);

    // A stall freezes the estimate; leaving it restarts from there at that moment.
    clock.update({.playing = true});
    time.advance(1s);
    clock.setStalled(true);
    time.advance(2s);
    // 3.5 s plus the 1 s played before the stall; the 2 s inside it add nothing.
    EXPECT_EQ(clock.estimatedPosition(), 4500ms);
    clock.setStalled(true);  // unchanged: no notification
    clock.setStalled(false);
    time.advance(500ms);
    EXPECT_EQ(clock.estimatedPosition(), 5s);
    // Three updates, one stall begun and one ended. Neither the repeated setStalled(true) nor the
    // passing of time notifies.
    EXPECT_EQ(changes, 5);

    // A given position is stored as given, even past the duration.
    clock.update({.position = 20s, .duration = 10s});
    EXPECT_EQ(clock.position(), 20s);
    // Only the estimate is held to the duration; position() keeps the raw 20 s.
    EXPECT_EQ(clock.estimatedPosition(), 10s);

    // Reset keeps cues and the seek handler; the duration goes.
    auto cues = std::make_shared<const std::vector<ListenCue>>(std::vector<ListenCue>{{1s, 3}});
    clock.setCues(cues);
    clock.setCues(cues);  // the same list: no notification
    auto handler = std::make_shared<const std::function<Task<void>(PlaybackDuration)>>(
        [](PlaybackDuration) { return readyTask(); });
    clock.attachSeek(handler);
    // Taken after the cues and the handler are set, so the difference below is due to reset alone.
    const int before = changes;
    clock.reset();
    EXPECT_EQ(changes, before + 1);
    EXPECT_EQ(clock.duration(), std::nullopt);
    EXPECT_FALSE(clock.playing());
    EXPECT_EQ(clock.rate(), 1.0);
    EXPECT_EQ(clock.cues(), cues);
    EXPECT_TRUE(clock.hasSeek());
}

TEST(PlaybackClockTest, SeeksThroughTheAttachedPlayer) {
    struct Case {
        const char* name;
        std::optional<PlaybackDuration> duration;
        PlaybackDuration target, expected;
    };
    const Case cases[] = {
        {"negative seeks to zero", 60s, -5s, 0s},
        {"past the duration seeks to it", 60s, 75s, 60s},
        {"no duration yet: as asked", std::nullopt, 75s, 75s},
    };
    for (const auto& c : cases) {
        FakeTime time;
        PlaybackClock clock(time);
        if (c.duration) clock.update({.duration = c.duration});
        std::vector<PlaybackDuration> asked;
        // Left open until complete() is called, which lets the test look at the seek while the
        // player is still busy.
        Completer<void> player;
        auto handler = std::make_shared<const std::function<Task<void>(PlaybackDuration)>>(
            [&](PlaybackDuration to) {
                asked.push_back(to);
                return player.task();
            });
        clock.attachSeek(handler);
        auto seek = clock.seekTo(c.target);
        // Checked with no main loop turn in between: seekTo calls the handler at once, with the
        // target already held to the range, so -5 s arrives as 0 and 75 s of 60 s as 60 s.
        EXPECT_EQ(asked, std::vector<PlaybackDuration>{c.expected}) << c.name;
        EXPECT_FALSE(seek.done()) << c.name << ": waits for the player";
        player.complete();
        EXPECT_TRUE(seek.done()) << c.name;
        EXPECT_EQ(clock.position(), c.expected) << c.name;
        // A replaced player cannot detach its successor.
        auto other = std::make_shared<const std::function<Task<void>(PlaybackDuration)>>(
            [](PlaybackDuration) { return readyTask(); });
        // Detaching goes by the handler object: this one does not match the attached one, so that
        // one stays.
        clock.detachSeek(other);
        EXPECT_TRUE(clock.hasSeek()) << c.name;
        clock.detachSeek(handler);
        EXPECT_FALSE(clock.hasSeek()) << c.name;
    }
}

TEST(PlaybackStallWatcherTest, StallsAndSummary) {
    {
        FakeTime time;
        PlaybackStallWatcher watcher(time);
        // With nothing watched, the summary has no stalls, no time, and frozen as its kind.
        EXPECT_EQ(watcher.finish(), (StallSummary{0, 0s, StallKind::frozen}));
        EXPECT_EQ(stallKindWireName(StallKind::both), "both");
        EXPECT_EQ(stallKindWireName(StallKind::buffering), "buffering");
    }
    FakeTime time;
    PlaybackStallWatcher watcher(time);
    watcher.state(true, false);
    watcher.position(10s);
    // Creeping by under 50 ms is no progress.
    for (int i = 0; i < 6; ++i) {
        time.advance(500ms);
        // The sixth report is 60 ms past 10 s and still no progress, because each step is 10 ms
        // from the report before it. Measured from 10 s instead, it would pass the 50 ms limit and
        // restart the wait.
        watcher.position(10s + PlaybackDuration(10ms * (i + 1)));
        EXPECT_FALSE(watcher.check()) << i;
    }
    time.advance(1ms);  // 3.001 s since the last real movement
    // At exactly 3 s the last check in the loop was still false; the limit has to be exceeded.
    EXPECT_TRUE(watcher.check());
    EXPECT_TRUE(watcher.stallOpen());
    // The stall began without buffering and now has it as well, which makes its kind `both` in the
    // summary.
    watcher.state(true, true);  // buffering during the stall
    time.advance(2s);
    watcher.position(10s + 200ms);  // a real move closes it
    EXPECT_FALSE(watcher.stallOpen());
    EXPECT_FALSE(watcher.check());
    // Dated from the last movement: 3.001 s + 2 s.
    EXPECT_EQ(watcher.finish(), (StallSummary{1, 5001ms, StallKind::both}));
}

TEST(AutoTuckSignalTest, TucksAfterThreeSecondsOfPlay) {
    FakeTime time;
    test::FakeTimerSource timers;
    PlaybackClock clock(time);
    AutoTuckSignal signal(clock, timers);
    int tucks = 0;
    signal.signalTucked().connect([&] { ++tucks; });
    clock.update({.playing = true});
    timers.advance(2900ms);
    // The 2.9 s are dropped, not saved up: the next play has to last a full 3 s of its own.
    clock.update({.playing = false});  // stops after 2.9 s: no tuck
    timers.advance(1s);
    EXPECT_EQ(tucks, 0);
    clock.update({.playing = true});
    timers.advance(2999ms);
    EXPECT_EQ(tucks, 0);
    clock.update({.position = 1s});  // reports while playing keep the count
    // 2999 ms plus 1 ms reaches the 3 s, counted from the start of play and not from the position
    // report in between.
    timers.advance(1ms);
    EXPECT_EQ(tucks, 1);
    EXPECT_TRUE(signal.tucked());
    clock.update({.playing = false});
    clock.update({.playing = true});
    timers.advance(10s);
    EXPECT_EQ(tucks, 1) << "once per video";
    // The clock is still playing here. Rearming clears the tucked state, and after the next
    // playing report another 3 s bring the second tuck.
    signal.rearm();
    EXPECT_FALSE(signal.tucked());
    clock.update({.playing = true});
    timers.advance(3s);
    EXPECT_EQ(tucks, 2);
}

}  // namespace
}  // namespace bramet
