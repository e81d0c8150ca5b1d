/*
 * Waits on the playback clock's change signal: a change during play starts a one-shot timer, a
 * stop drops it, and the timer checks the clock again before it emits.
 */
#include "features/listening/presentation/auto_tuck_signal.hpp"

namespace bramet {

AutoTuckSignal::AutoTuckSignal(PlaybackClock& clock, TimerSource& timers, std::chrono::milliseconds delay)
    : _clock(clock), _timers(timers), _delay(delay) {
    _listening = _clock.signalChanged().connect([this] { onClock(); });
}

AutoTuckSignal::~AutoTuckSignal() {
    _timer.reset();
    _listening.disconnect();
}

void AutoTuckSignal::rearm() {
    _timer.reset();
    _tucked = false;
}

void AutoTuckSignal::onClock() {
    if (_tucked) return;
    if (!_clock.playing()) {
        _timer.reset();
        return;
    }
    // Clock changes keep coming during play; starting again on each would keep pushing the tuck
    // back.
    if (_timer) return;
    // The handle dies with this object, so the timer never outlives it.
    _timer = _timers.startOneShot(_delay, [this] {
        _timer.reset();
        if (_tucked || !_clock.playing()) return;
        _tucked = true;
        _tuckedSignal.emit();
    });
}

}  // namespace bramet
