/*
 * Decides at each tap whether to report it, complete a pair or start waiting. _pending and
 * _pendingAt describe one waiting tap and are cleared together before a handler runs, so a handler
 * that calls back in finds no old tap.
 */
#include "features/song/presentation/sheet_taps.hpp"

namespace bramet {

SheetTaps::SheetTaps(TimerSource& timers, Clock clock, Handlers handlers)
    : _timers(timers), _clock(std::move(clock)), _handlers(std::move(handlers)) {}

void SheetTaps::tap() {
    const bool doubles = _handlers.doubleTapEnabled && _handlers.doubleTapEnabled();
    if (!doubles) {
        _pending.reset();
        _pendingAt.reset();
        if (_handlers.onSingle) _handlers.onSingle();
        return;
    }
    const auto now = _clock();
    // Taps 299 ms apart make a double tap; taps 300 ms apart do not.
    if (_pending && _pendingAt && now - *_pendingAt < kWindow) {
        _pending.reset();
        _pendingAt.reset();
        if (_handlers.onDouble) _handlers.onDouble();
        return;
    }
    _pendingAt = now;
    // The handle is ours: destroying this object cancels the wait.
    _pending = _timers.startOneShot(kWindow, [this] {
        _pending.reset();
        _pendingAt.reset();
        if (_handlers.onSingle) _handlers.onSingle();
    });
}

}  // namespace bramet
