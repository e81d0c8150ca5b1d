/*
 * Feeds a player session hand-made messages and hand-moved time, then compares what it asked of
 * the page and its host with exact lists. Each test that needs a session builds its own Rig, where
 * the session, the playback clock and the timers share one notion of time, so nothing waits for
 * real. Messages go in through onMessage, and effects come back as script strings, callback
 * records, clock state and analytics events. Some events are written only when the session is
 * destroyed, so tests that count them reset it first.
 */
#include "features/listening/presentation/youtube_player_session.hpp"

#include <gtest/gtest.h>

#include "core/presentation/app_lifecycle.hpp"
#include "support/fake_timer_source.hpp"
#include "support/recording_analytics_service.hpp"

namespace bramet {
namespace {

using namespace std::chrono_literals;

class FakeSessionTime final : public MonotonicTime {
public:
    // Stands still between calls to advance, and the playback clock and the session read this same
    // object, so both see identical times.
    PlaybackDuration now() const override { return _now; }
    void advance(PlaybackDuration by) { _now += by; }

private:
    PlaybackDuration _now{5'000'000'000};
};

// One player on a fake clock and fake timers; what it asks of the page and of
// its host is recorded.
struct Rig {
    // The callbacks capture this, so a Rig has to stay where it was built.
    Rig() : clock(time) {
        // Switched on before the session exists, because NoStallNoSummary expects an event from
        // merely making and destroying one.
        analytics->enabled = true;
        session = std::make_unique<YoutubePlayerSession>(
            clock, timers, time, analytics,
            YoutubePlayerSessionEvents{.evaluate = [this](const std::string& s) { scripts.push_back(s); },
                                       .onBlocked = [this](bool byUploader) { blocked.push_back(byUploader); },
                                       .onDuration = [this](int s) { durations.push_back(s); },
                                       .onChanged = [this] { ++changes; }});
    }
    void advance(std::chrono::milliseconds by) {
        // Time moves before the timers, so a callback that fires during the second call already
        // reads the new time.
        time.advance(by);
        timers.advance(by);
    }
    // Member order matters: time is built before the clock that refers to it, and session comes
    // last so that it is destroyed first, while everything it refers to is still alive.
    FakeSessionTime time;
    test::FakeTimerSource timers;
    PlaybackClock clock;
    std::shared_ptr<test::RecordingAnalyticsService> analytics = std::make_shared<test::RecordingAnalyticsService>();
    std::vector<std::string> scripts;
    std::vector<bool> blocked;
    std::vector<int> durations;
    int changes = 0;
    std::unique_ptr<YoutubePlayerSession> session;
};

TEST(YoutubePlayerSessionTest, ScriptNumbersAndStates) {
    // Whole values keep a decimal, so 60 becomes "60.0".
    const std::pair<double, const char*> numbers[] = {{0.75, "0.75"}, {62.5, "62.5"}, {60.0, "60.0"},
                                                      {1.0, "1.0"},   {0.5, "0.5"},   {0.001, "0.001"}};
    for (const auto& [value, text] : numbers) EXPECT_EQ(youtubeScriptNumber(value), text) << value;
    // Codes without a state of their own, here 4 and 42, fall back to unstarted.
    const std::pair<int, YoutubePlayerState> states[] = {
        {-1, YoutubePlayerState::unstarted}, {0, YoutubePlayerState::ended},  {1, YoutubePlayerState::playing},
        {2, YoutubePlayerState::paused},     {3, YoutubePlayerState::buffering}, {5, YoutubePlayerState::cued},
        {4, YoutubePlayerState::unstarted},  {42, YoutubePlayerState::unstarted}};
    for (const auto& [code, state] : states) EXPECT_EQ(youtubePlayerStateFromCode(code), state) << code;
    EXPECT_TRUE(shouldPausePlayback(AppLifecycleState::hidden));
    EXPECT_FALSE(shouldPausePlayback(AppLifecycleState::inactive));
    EXPECT_FALSE(shouldPausePlayback(AppLifecycleState::resumed));
}

TEST(YoutubePlayerSessionTest, MessagesMoveTheClockAndTheControls) {
    Rig rig;
    EXPECT_TRUE(rig.clock.hasSeek()) << "the player's seek is attached";
    // Before ready: the page is not driven yet.
    rig.session->onMessage(YoutubePlayerReady{0});
    EXPECT_TRUE(rig.session->ready());
    EXPECT_EQ(rig.scripts, (std::vector<std::string>{"brametPlay()"}));
    EXPECT_TRUE(rig.durations.empty()) << "a duration of 0 is no length";

    rig.session->onMessage(YoutubePlayerStateChange{1, 212.6});
    EXPECT_TRUE(rig.clock.playing());
    // The host gets whole seconds, 212.6 rounded to 213, while the clock keeps the fraction, as
    // the next check shows.
    EXPECT_EQ(rig.durations, std::vector<int>{213});
    rig.session->onMessage(YoutubePlayerPosition{std::nullopt, 212.6});
    EXPECT_EQ(rig.clock.duration(), std::optional<PlaybackDuration>(212'600ms)) << "duration alone still counts";
    rig.session->onMessage(YoutubePlayerPosition{42.5, 300});
    EXPECT_EQ(rig.clock.position(), 42'500ms);
    EXPECT_EQ(rig.clock.duration(), std::optional<PlaybackDuration>(300s));
    EXPECT_EQ(rig.durations, std::vector<int>{213}) << "only the first length is passed on";
    rig.session->onMessage(YoutubePlayerPosition{43.0, 0});
    EXPECT_EQ(rig.clock.duration(), std::optional<PlaybackDuration>(300s)) << "0 does not replace the length";

    rig.scripts.clear();
    // The last reported state was playing, so the toggle pauses. The rate steps from 1 down to
    // 0.75, and back10 goes to the page as a relative seek.
    rig.session->togglePlay();
    rig.session->cycleRate();
    rig.session->back10();
    auto seek = rig.clock.seekTo(62'500ms);
    auto seekMinute = rig.clock.seekTo(60s);
    EXPECT_EQ(rig.scripts, (std::vector<std::string>{"brametPause()", "brametRate(0.75)", "brametSeekBy(-10)",
                                                      "brametSeekTo(62.5)", "brametSeekTo(60.0)"}));
    EXPECT_EQ(rig.clock.rate(), 0.75);
    // No position report has arrived since the seeks: the clock takes the requested time at once.
    EXPECT_EQ(rig.clock.position(), 60s);

    // A state message without a number is "unstarted": not playing, play shows.
    rig.scripts.clear();
    rig.session->onMessage(YoutubePlayerStateChange{});
    EXPECT_EQ(rig.session->state(), YoutubePlayerState::unstarted);
    EXPECT_FALSE(rig.clock.playing());
    rig.session->togglePlay();
    // No state message followed the play request, so the pause is sent although the page last
    // reported unstarted.
    rig.session->onLifecycle(AppLifecycleState::hidden);
    rig.session->onLifecycle(AppLifecycleState::resumed);
    EXPECT_EQ(rig.scripts, (std::vector<std::string>{"brametPlay()", "brametPause()"}))
        << "hidden pauses; coming back resumes nothing";
    EXPECT_TRUE(rig.blocked.empty());
}

// The limit for becoming ready is 20 s. The flag passed to the host is true only for errors 101
// and 150.
TEST(YoutubePlayerSessionTest, GivingUp) {
    struct Case {
        const char* name;
        std::optional<YoutubePlayerMessage> message;
        std::chrono::milliseconds wait;
        std::vector<bool> blocked;
    };
    const Case cases[] = {
        {"never ready", std::nullopt, 20s, {false}},
        {"not yet", std::nullopt, 19'999ms, {}},
        {"ready in time", YoutubePlayerMessage(YoutubePlayerReady{10}), 30s, {}},
        {"uploader forbids (101)", YoutubePlayerMessage(YoutubePlayerError{101}), 30s, {true}},
        {"uploader forbids (150)", YoutubePlayerMessage(YoutubePlayerError{150}), 30s, {true}},
        {"other error", YoutubePlayerMessage(YoutubePlayerError{5}), 30s, {false}},
        {"error without a code", YoutubePlayerMessage(YoutubePlayerError{}), 30s, {false}},
    };
    for (const auto& c : cases) {
        Rig rig;
        // The message arrives at time zero. The 30 s that follow run past the limit, so a single
        // entry also shows that an error is not reported a second time as a timeout.
        if (c.message) rig.session->onMessage(*c.message);
        rig.advance(c.wait);
        EXPECT_EQ(rig.blocked, c.blocked) << c.name;
    }
}

TEST(YoutubePlayerSessionTest, StallsAreCheckedEveryHalfSecondAndSummedUp) {
    Rig rig;
    rig.session->onMessage(YoutubePlayerReady{60});
    rig.session->onMessage(YoutubePlayerStateChange{1, 60});
    rig.session->onMessage(YoutubePlayerPosition{10.0, 60});
    // Reports that barely move for more than 3 s: a stall, found by the timer.
    for (int i = 0; i < 6; ++i) {
        rig.advance(500ms);
        rig.session->onMessage(YoutubePlayerPosition{10.01, 60});
    }
    EXPECT_FALSE(rig.clock.stalled()) << "3 s without progress is not more than 3 s";
    rig.advance(500ms);
    EXPECT_TRUE(rig.clock.stalled()) << "the periodic check opened the stall";
    rig.session->onMessage(YoutubePlayerPosition{12.0, 60});
    EXPECT_FALSE(rig.clock.stalled()) << "a real move closes it";
    // Destroying the session writes the stall summary and detaches its seek from the clock. The
    // analytics object survives because the Rig shares ownership.
    rig.session.reset();
    ASSERT_EQ(rig.analytics->events.size(), 2u) << "the feature use and one stall summary";
    EXPECT_EQ(rig.analytics->events[1].event, AnalyticsEvent::youtubeStall);
    EXPECT_FALSE(rig.clock.hasSeek()) << "the seek goes with the player";
}

TEST(YoutubePlayerSessionTest, NoStallNoSummary) {
    Rig rig;
    rig.session.reset();
    // An assertion that stops the test, so the index below cannot run past the end.
    ASSERT_EQ(rig.analytics->events.size(), 1u);
    EXPECT_NE(rig.analytics->events[0].event, AnalyticsEvent::youtubeStall);
}

}  // namespace
}  // namespace bramet
