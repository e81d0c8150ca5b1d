#pragma once

// What the YouTube mini player knows and does, apart from its widgets: it
// reads the player page's messages into the shared clock and a stall watcher,
// gives up when the page is not ready in time, and writes the script calls
// that drive the page. The widget hands it the page's messages and shows its
// state; tests drive it with a fake clock and timers. Main thread only.

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include <sigc++/connection.h>

#include "core/domain/analytics/analytics_service.hpp"
#include "core/providers/timer_source.hpp"
#include "features/songs/data/youtube_player_document.hpp"
#include "features/listening/presentation/playback_clock.hpp"

namespace bramet {

// The player states of YouTube's IFrame interface; any other number is unstarted.
enum class YoutubePlayerState { unstarted = -1, ended = 0, playing = 1, paused = 2, buffering = 3, cued = 5 };
YoutubePlayerState youtubePlayerStateFromCode(int code);

// A number as the page's script calls write it: at least one digit after the
// point ("0.75", "62.5", "60.0").
std::string youtubeScriptNumber(double value);

// The app going to the background pauses the video (iconified); nothing
// resumes it when the app comes back.
enum class AppLifecycleState;
bool shouldPausePlayback(AppLifecycleState state);

struct YoutubePlayerSessionEvents {
    std::function<void(const std::string& script)> evaluate;
    std::function<void(bool blockedByUploader)> onBlocked;
    std::function<void(int seconds)> onDuration;
    // The state, readiness or rate changed: the widget shows them again.
    std::function<void()> onChanged;
};

class YoutubePlayerSession {
public:
    YoutubePlayerSession(PlaybackClock& clock, TimerSource& timers, const MonotonicTime& time,
                         std::shared_ptr<AnalyticsService> analytics, YoutubePlayerSessionEvents events,
                         std::chrono::milliseconds readyTimeout = std::chrono::seconds(20));
    // Detaches the seek, stops the timers and sends the stall summary.
    ~YoutubePlayerSession();
    YoutubePlayerSession(const YoutubePlayerSession&) = delete;
    YoutubePlayerSession& operator=(const YoutubePlayerSession&) = delete;

    void onMessage(const YoutubePlayerMessage& message);
    // The page could not be shown at all: as a video that cannot play here.
    void onPageFailed();
    void onLifecycle(AppLifecycleState state);

    void togglePlay();
    void back10() { evaluate("brametSeekBy(-10)"); }
    void cycleRate();

    YoutubePlayerState state() const { return _state; }
    bool ready() const { return _ready; }
    double rate() const { return _rate; }
    bool playingOrBuffering() const {
        return _state == YoutubePlayerState::playing || _state == YoutubePlayerState::buffering;
    }

private:
    void evaluate(const std::string& script);
    void reportDuration(double seconds);
    void checkStall();
    void scheduleStallCheck();
    void changed();

    PlaybackClock& _clock;
    TimerSource& _timers;
    PlaybackStallWatcher _stallWatcher;
    std::shared_ptr<AnalyticsService> _analytics;
    YoutubePlayerSessionEvents _events;
    YoutubePlayerState _state = YoutubePlayerState::unstarted;
    bool _ready = false;
    bool _blocked = false;
    double _rate = 1.0;
    bool _durationReported = false;
    std::unique_ptr<TimerHandle> _readyTimeout;
    std::unique_ptr<TimerHandle> _stallTimer;
    PlaybackClock::SeekHandler _seek;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace bramet
