/*
 * Turns the page's messages into updates of the playback clock, stall tracking and events for the
 * owner, and turns the user's commands into scripts for the page. Play and pause only send a
 * script, and the state changes when the page reports it; the rate changes here first. Three
 * things can end in onBlocked: the ready timeout, a page failure and a player error, and the
 * shared _blocked flag lets only the first one report. Callbacks that may outlive the session
 * check _alive before they touch it.
 */
#include "features/listening/presentation/youtube_player_session.hpp"

#include <cmath>
#include <charconv>

#include "core/domain/analytics/analytics_shortcuts.hpp"
#include "core/logging/app_logger.hpp"
#include "core/presentation/app_lifecycle.hpp"
#include "features/listening/presentation/playback_controls_math.hpp"

namespace bramet {

namespace {

// Checks by timer as well as on messages, so a stall can be noticed while the page sends nothing.
constexpr std::chrono::milliseconds kStallCheckEvery{500};

// Only finite positive durations are lengths; anything else means "not known".
bool isLength(double seconds) { return std::isfinite(seconds) && seconds > 0; }

// Rounds to whole milliseconds, then scales to the clock's unit: 1.23456 seconds gives 1235, then
// 1235000. The value must be finite, since llround has no defined result for others.
PlaybackDuration fromSeconds(double seconds) {
    return PlaybackDuration(static_cast<PlaybackDuration::rep>(std::llround(seconds * 1000.0)) * 1000);
}

}  // namespace

// The listed codes equal the enum's own values, so a cast is enough; 4 or an unknown code becomes
// unstarted.
YoutubePlayerState youtubePlayerStateFromCode(int code) {
    switch (code) {
        case 0:
        case 1:
        case 2:
        case 3:
        case 5:
            return static_cast<YoutubePlayerState>(code);
        default:
            return YoutubePlayerState::unstarted;
    }
}

// Writes a number for a script, with a point in whatever locale: 1.5 gives "1.5" and 2 gives
// "2.0". Infinity and NaN give "0.0", so the script stays well formed.
std::string youtubeScriptNumber(double value) {
    if (!std::isfinite(value)) return "0.0";
    char text[64];
    // The shortest form that reads back the same, then ".0" for whole numbers.
    auto [end, error] = std::to_chars(text, text + sizeof text, value);
    std::string out(text, error == std::errc() ? end : text);
    // A form with an exponent, such as "1e+25", is already complete; adding ".0" would break it.
    if (out.find_first_of(".e") == std::string::npos) out += ".0";
    return out;
}

bool shouldPausePlayback(AppLifecycleState state) { return state == AppLifecycleState::hidden; }

YoutubePlayerSession::YoutubePlayerSession(PlaybackClock& clock, TimerSource& timers, const MonotonicTime& time,
                                           std::shared_ptr<AnalyticsService> analytics,
                                           YoutubePlayerSessionEvents events, std::chrono::milliseconds readyTimeout)
    : _clock(clock),
      _timers(timers),
      _stallWatcher(time),
      _analytics(std::move(analytics)),
      _events(std::move(events)) {
    if (_analytics) featureUsed(*_analytics, AppFeature::listenYoutube);
    scheduleStallCheck();
    // Kept as a member because the destructor must detach the very pointer attached here. A seek
    // to 42.5 seconds sends "brametSeekTo(42.5)"; after the session is gone, a copy of the
    // function sends nothing and still returns a task.
    _seek = std::make_shared<const std::function<Task<void>(PlaybackDuration)>>(
        [this, alive = _alive](PlaybackDuration to) {
            if (*alive) {
                const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(to).count();
                evaluate("brametSeekTo(" + youtubeScriptNumber(static_cast<double>(ms) / 1000.0) + ")");
            }
            return readyTask();
        });
    _clock.attachSeek(_seek);
    // The time runs from the session's construction, not from the start of the page load.
    _readyTimeout = _timers.startOneShot(readyTimeout, [this, alive = _alive] {
        _readyTimeout.reset();
        if (!*alive || _ready || _blocked) return;
        AppLogger::info("player_never_ready", "YoutubePlayer");
        _blocked = true;
        if (_events.onBlocked) _events.onBlocked(false);
    });
}

// Stalls are reported once, as a summary of the whole session, and only if there was at least one.
YoutubePlayerSession::~YoutubePlayerSession() {
    *_alive = false;
    _clock.detachSeek(_seek);
    _readyTimeout.reset();
    _stallTimer.reset();
    const StallSummary summary = _stallWatcher.finish();
    if (_analytics && summary.count > 0) {
        youtubeStall(*_analytics, summary.count, summary.kind,
                     std::chrono::duration_cast<std::chrono::milliseconds>(summary.total));
    }
}

void YoutubePlayerSession::evaluate(const std::string& script) {
    if (_events.evaluate) _events.evaluate(script);
}

void YoutubePlayerSession::changed() {
    if (_events.onChanged) _events.onChanged();
}

void YoutubePlayerSession::reportDuration(double seconds) {
    // An unknown length returns before the flag is set, so it does not use up the single report:
    // after 0, a later 185.4 still reports 185.
    if (_durationReported || !isLength(seconds)) return;
    _durationReported = true;
    if (_events.onDuration) _events.onDuration(static_cast<int>(std::lround(seconds)));
}

void YoutubePlayerSession::onMessage(const YoutubePlayerMessage& message) {
    std::visit(
        [this](const auto& m) {
            using M = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<M, YoutubePlayerReady>) {
                reportDuration(m.duration);
                _readyTimeout.reset();
                // Set before changed(), because the owner reads ready() in that callback to swap
                // its cover for the seek bar.
                _ready = true;
                changed();
                evaluate("brametPlay()");
            } else if constexpr (std::is_same_v<M, YoutubePlayerStateChange>) {
                reportDuration(m.duration);
                _state = youtubePlayerStateFromCode(m.state);
                changed();
                // The clock runs only in the playing state, while the stall watcher is told about
                // buffering too.
                _clock.update({.playing = _state == YoutubePlayerState::playing});
                _stallWatcher.state(playingOrBuffering(), _state == YoutubePlayerState::buffering);
                checkStall();
            } else if constexpr (std::is_same_v<M, YoutubePlayerPosition>) {
                reportDuration(m.duration);
                std::optional<PlaybackDuration> position;
                // A missing or non-finite position is left out, but the message's duration still
                // goes to the clock.
                if (m.position && std::isfinite(*m.position)) {
                    position = fromSeconds(*m.position);
                    _stallWatcher.position(*position);
                    checkStall();
                }
                std::optional<PlaybackDuration> duration;
                if (isLength(m.duration)) duration = fromSeconds(m.duration);
                _clock.update({.position = position, .duration = duration});
            } else if constexpr (std::is_same_v<M, YoutubePlayerError>) {
                _readyTimeout.reset();
                if (_blocked) return;
                _blocked = true;
                if (_events.onBlocked) _events.onBlocked(m.blockedByUploader());
            }
        },
        message);
}

void YoutubePlayerSession::onPageFailed() {
    _readyTimeout.reset();
    if (_blocked) return;
    _blocked = true;
    if (_events.onBlocked) _events.onBlocked(false);
}

// Only pauses: coming back to the foreground does not start playback again.
void YoutubePlayerSession::onLifecycle(AppLifecycleState state) {
    if (shouldPausePlayback(state)) evaluate("brametPause()");
}

// Buffering counts as playing, so a press while the video loads pauses it.
void YoutubePlayerSession::togglePlay() { evaluate(playingOrBuffering() ? "brametPause()" : "brametPlay()"); }

void YoutubePlayerSession::cycleRate() {
    _rate = nextPlaybackRate(_rate);
    changed();
    _clock.update({.rate = _rate});
    evaluate("brametRate(" + youtubeScriptNumber(_rate) + ")");
}

// The check comes first, so the clock gets the stall state as of now.
void YoutubePlayerSession::checkStall() {
    _stallWatcher.check();
    _clock.setStalled(_stallWatcher.stallOpen());
}

// Each shot arms the next, so checks go on until the destructor drops the timer.
void YoutubePlayerSession::scheduleStallCheck() {
    _stallTimer = _timers.startOneShot(kStallCheckEvery, [this, alive = _alive] {
        if (!*alive) return;
        checkStall();
        scheduleStallCheck();
    });
}

}  // namespace bramet
