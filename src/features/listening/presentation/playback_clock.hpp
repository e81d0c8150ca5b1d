#pragma once

// The one account of where the linked recording is: position, duration,
// rate, playing and stalled. Players write it; follow mode and the seek bars
// read it, and seeking goes through it to the attached player. Between
// reports it extrapolates the position from a monotonic clock. Main thread
// only.
//
// PlaybackStallWatcher tells a player when playback claims to play but makes
// no progress for over 3 seconds, and sums the stalls up at the end.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include <sigc++/signal.h>

#include "core/domain/analytics/analytics_vocabulary.hpp"
#include "core/utils/task.hpp"

namespace bramet {

using PlaybackDuration = std::chrono::microseconds;

// Monotonic time, injected so tests move it by hand.
class MonotonicTime {
public:
    virtual ~MonotonicTime() = default;
    virtual PlaybackDuration now() const = 0;
};

class SteadyMonotonicTime final : public MonotonicTime {
public:
    PlaybackDuration now() const override {
        return std::chrono::duration_cast<PlaybackDuration>(std::chrono::steady_clock::now().time_since_epoch());
    }
};

struct ListenCue {
    PlaybackDuration at{};
    int line = 0;
    bool operator==(const ListenCue&) const = default;
};

class PlaybackClock {
public:
    // A player's seek; completes when the player has sought.
    using SeekHandler = std::shared_ptr<const std::function<Task<void>(PlaybackDuration)>>;
    using Cues = std::shared_ptr<const std::vector<ListenCue>>;

    struct Update {
        std::optional<PlaybackDuration> position;
        std::optional<PlaybackDuration> duration;
        std::optional<bool> playing;
        std::optional<double> rate;
    };

    explicit PlaybackClock(const MonotonicTime& time);
    ~PlaybackClock();
    PlaybackClock(const PlaybackClock&) = delete;
    PlaybackClock& operator=(const PlaybackClock&) = delete;

    PlaybackDuration position() const { return _position; }
    const std::optional<PlaybackDuration>& duration() const { return _duration; }
    bool playing() const { return _playing; }
    double rate() const { return _rate; }
    bool stalled() const { return _stalled; }
    const Cues& cues() const { return _cues; }

    // The position now: extrapolated while playing and not stalled. Reads
    // the time and the fields only (follow mode calls it every frame).
    PlaybackDuration estimatedPosition() const noexcept;

    void update(const Update& update);
    // Clamped to 0 .. duration; waits for the attached player, then moves.
    Task<void> seekTo(PlaybackDuration target);
    void reset();
    void setStalled(bool stalled);
    void setCues(Cues cues);

    void attachSeek(SeekHandler handler) { _seekHandler = std::move(handler); }
    // Only the handler attached now is cleared: a replaced player cannot
    // detach its successor.
    void detachSeek(const SeekHandler& handler);
    bool hasSeek() const { return _seekHandler != nullptr; }

    // After every change.
    sigc::signal<void()>& signalChanged() { return _changed; }

private:
    PlaybackDuration clamp(PlaybackDuration value) const noexcept;
    void notify() { _changed.emit(); }

    const MonotonicTime& _time;
    PlaybackDuration _position{0};
    std::optional<PlaybackDuration> _duration;
    bool _playing = false;
    double _rate = 1.0;
    bool _stalled = false;
    Cues _cues = std::make_shared<const std::vector<ListenCue>>();
    SeekHandler _seekHandler;
    PlaybackDuration _lastUpdate;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    sigc::signal<void()> _changed;
};

// The name the analytics event carries: "buffering", "frozen", "both".
inline std::string_view stallKindWireName(StallKind kind) { return wireName(kind); }

struct StallSummary {
    int count = 0;
    PlaybackDuration total{0};
    StallKind kind = StallKind::frozen;
    bool operator==(const StallSummary&) const = default;
};

class PlaybackStallWatcher {
public:
    explicit PlaybackStallWatcher(const MonotonicTime& time, PlaybackDuration stallAfter = std::chrono::seconds(3))
        : _time(time), _stallAfter(stallAfter) {}

    void state(bool active, bool buffering);
    void position(PlaybackDuration position);
    // Opens a stall after more than 3 s without progress while active; true
    // when that changed whether a stall is open.
    bool check();
    bool stallOpen() const { return _stallStartedAt.has_value(); }
    StallSummary finish();

private:
    void markCause();
    void endStall(PlaybackDuration at);

    const MonotonicTime& _time;
    PlaybackDuration _stallAfter;
    bool _active = false;
    bool _buffering = false;
    std::optional<PlaybackDuration> _lastPosition;
    std::optional<PlaybackDuration> _lastProgressAt;
    std::optional<PlaybackDuration> _stallStartedAt;
    bool _stallSawBuffering = false, _stallSawFrozen = false;
    int _stallCount = 0;
    PlaybackDuration _stalledTotal{0};
    bool _anyBuffering = false, _anyFrozen = false;
};

}  // namespace bramet
