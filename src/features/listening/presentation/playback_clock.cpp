/*
 * Estimates a playback position between reports and, separately, measures stalls. The clock stores
 * a position with the moment it was taken; update, reset and setStalled renew the two together,
 * then notify. The watcher is fed by state and position, but only check opens a stall, so it has
 * to be called repeatedly; real movement, inactivity or finish closes it.
 */
#include "features/listening/presentation/playback_clock.hpp"

#include <cmath>

namespace bramet {

namespace {

// Position reports closer than this to the last one are not progress.
constexpr PlaybackDuration kProgressStep = std::chrono::milliseconds(50);

}  // namespace

PlaybackClock::PlaybackClock(const MonotonicTime& time) : _time(time), _lastUpdate(time.now()) {}

// A seek still waiting holds its own share of this flag and leaves without touching the destroyed
// clock.
PlaybackClock::~PlaybackClock() {
    *_alive = false;
    _seekHandler.reset();
}

// With no known duration there is no upper limit.
PlaybackDuration PlaybackClock::clamp(PlaybackDuration value) const noexcept {
    if (value < PlaybackDuration::zero()) return PlaybackDuration::zero();
    if (_duration && *_duration < value) return *_duration;
    return value;
}

PlaybackDuration PlaybackClock::estimatedPosition() const noexcept {
    if (!_playing || _stalled) return _position;
    // From 10 s at rate 1.5, two seconds later the estimate is 13 s, or 12 s if that is the
    // duration.
    const double elapsed = static_cast<double>((_time.now() - _lastUpdate).count()) * _rate;
    // Rounded half away from zero without a libm call: this runs every frame.
    const auto micros = static_cast<std::int64_t>(elapsed + (elapsed < 0 ? -0.5 : 0.5));
    return clamp(_position + PlaybackDuration(micros));
}

// The estimate must come before the new rate is stored: at 10 s and rate 1, a change to rate 2
// after 4 s fixes 14 s, where the new rate would give 18 s. Absent fields keep their values.
void PlaybackClock::update(const Update& update) {
    // The old state extrapolates a missing position; a given one is kept as given.
    const PlaybackDuration next = update.position ? *update.position : estimatedPosition();
    _position = next;
    if (update.duration) _duration = update.duration;
    if (update.playing) _playing = *update.playing;
    if (update.rate) _rate = *update.rate;
    _lastUpdate = _time.now();
    notify();
}

Task<void> PlaybackClock::seekTo(PlaybackDuration target) {
    const PlaybackDuration clamped = clamp(target);
    auto alive = _alive;
    // The local share keeps the handler alive during the wait, even if it is detached or replaced.
    if (auto handler = _seekHandler) {
        Task<void> sought = (*handler)(clamped);
        co_await sought;
        if (!*alive) co_return;
    }
    update({.position = clamped});
}

// Cues and the seek handler stay.
void PlaybackClock::reset() {
    _position = PlaybackDuration::zero();
    _duration.reset();
    _playing = false;
    _rate = 1.0;
    _stalled = false;
    _lastUpdate = _time.now();
    notify();
}

void PlaybackClock::setStalled(bool stalled) {
    if (stalled == _stalled) return;
    // Entering a stall stops the estimate where it got; leaving one restarts it from there.
    _position = estimatedPosition();
    // Without this, leaving a 5 s stall at rate 1 would jump the estimate 5 s ahead.
    _lastUpdate = _time.now();
    _stalled = stalled;
    notify();
}

void PlaybackClock::setCues(Cues cues) {
    // Compares pointers, not contents: an equal list in a new vector still notifies.
    if (cues == _cues) return;
    _cues = std::move(cues);
    notify();
}

void PlaybackClock::detachSeek(const SeekHandler& handler) {
    if (_seekHandler == handler) _seekHandler.reset();
}

void PlaybackStallWatcher::state(bool active, bool buffering) {
    const PlaybackDuration now = _time.now();
    if (active) {
        // Only the change to active starts the wait; repeated active reports do not postpone a
        // stall.
        if (!_active) _lastProgressAt = now;
        _active = true;
        _buffering = buffering;
        markCause();
    } else {
        endStall(now);
        _active = false;
        _buffering = false;
        _lastProgressAt.reset();
    }
}

void PlaybackStallWatcher::position(PlaybackDuration position) {
    const std::optional<PlaybackDuration> previous = _lastPosition;
    _lastPosition = position;
    // The first report counts as progress, and so does a jump backwards of 50 ms or more.
    if (previous && std::chrono::abs(position - *previous) < kProgressStep) return;
    const PlaybackDuration now = _time.now();
    _lastProgressAt = now;
    endStall(now);
}

// With the last progress at 10 s, a check at 13.2 s opens a stall dated 10 s; movement at 15 s
// then adds 5 s. This call never closes a stall, so true means one has just opened.
bool PlaybackStallWatcher::check() {
    const bool wasOpen = stallOpen();
    if (_active && _lastProgressAt && !stallOpen() && _time.now() - *_lastProgressAt > _stallAfter) {
        // Dated from the last real movement, not from the moment it was noticed.
        _stallStartedAt = _lastProgressAt;
        _stallSawBuffering = false;
        _stallSawFrozen = false;
        markCause();
    }
    return stallOpen() != wasOpen;
}

// Causes add up: one stall can be seen both buffering and frozen.
void PlaybackStallWatcher::markCause() {
    if (!stallOpen()) return;
    if (_buffering) {
        _stallSawBuffering = true;
    } else {
        _stallSawFrozen = true;
    }
}

void PlaybackStallWatcher::endStall(PlaybackDuration at) {
    if (!stallOpen()) return;
    ++_stallCount;
    _stalledTotal += at - *_stallStartedAt;
    _anyBuffering = _anyBuffering || _stallSawBuffering;
    _anyFrozen = _anyFrozen || _stallSawFrozen;
    _stallStartedAt.reset();
}

// Closes an open stall first, so its time counts. With no stalls the kind is still `frozen`, so
// read it only when the count is above zero. The totals are not cleared.
StallSummary PlaybackStallWatcher::finish() {
    endStall(_time.now());
    StallKind kind = StallKind::frozen;
    if (_anyBuffering && _anyFrozen) {
        kind = StallKind::both;
    } else if (_anyBuffering) {
        kind = StallKind::buffering;
    }
    return {_stallCount, _stalledTotal, kind};
}

}  // namespace bramet
