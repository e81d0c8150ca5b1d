/*
 * Runs a three-state machine that decides whether a page's controls show. Taps, scrolls, the peek
 * timer and direct calls change the state or the visibility flag, and changed() then tells the
 * listeners, who read the result from controlsShown(). The immersive hook is called on the way
 * from normal to focus and on the way back to normal, not between focus and peek.
 */
#include "features/song/presentation/live_ui_state.hpp"

namespace bramet {

LiveUiController::LiveUiController(TimerSource& timers, Clock clock, Hooks hooks)
    : _timers(timers), _clock(std::move(clock)), _hooks(std::move(hooks)) {}

bool LiveUiController::controlsShown() const {
    switch (_state) {
        case LiveUiState::focus:
            return false;
        case LiveUiState::peek:
            return true;
        case LiveUiState::normal:
            break;
    }
    // A PDF keeps its controls while it scrolls: its pages are turned by hand too.
    if (_autoscrolling && _text) return false;
    return _controlsVisible;
}

void LiveUiController::setAutoscrolling(bool autoscrolling) {
    if (_autoscrolling == autoscrolling) return;
    _autoscrolling = autoscrolling;
    changed();
}

void LiveUiController::setTextContent(bool text) {
    if (_text == text) return;
    _text = text;
    changed();
}

void LiveUiController::handleSingleTap() {
    if (_hooks.touch) _hooks.touch();
    const auto now = _clock();
    // The first tap acts at once, so a double tap in focus peeks and then returns to normal. Taps
    // at 0 and 299 ms are a pair, at 0 and 300 ms two single ones. Clearing the time keeps a third
    // tap from pairing with the second.
    if (_lastTapAt && now - *_lastTapAt < kDoubleTapWindow) {
        _lastTapAt.reset();
        exitFocusMode();
        return;
    }
    _lastTapAt = now;
    switch (_state) {
        case LiveUiState::focus:
            triggerPeek();
            break;
        case LiveUiState::peek:
            enterFocusMode();
            break;
        case LiveUiState::normal:
            _controlsVisible = !_controlsVisible;
            changed();
            break;
    }
}

void LiveUiController::showControls() {
    if (_controlsVisible) return;
    _controlsVisible = true;
    changed();
}

void LiveUiController::triggerPeek() {
    _peekTimer.reset();
    const bool wasPeek = _state == LiveUiState::peek;
    // While the peek is held no timer starts; holdPeek(false) then starts a full 5 seconds through
    // resetPeekTimer(). A renewed peek emits nothing, as the controls already show.
    _state = LiveUiState::peek;
    // The handle dies with the controller, which cancels the timer: no guard needed.
    if (!_peekHeld) {
        _peekTimer = _timers.startOneShot(kPeekDuration, [this] {
            _peekTimer.reset();
            if (_state == LiveUiState::peek) enterFocusMode();
        });
    }
    if (!wasPeek) changed();
}

void LiveUiController::holdPeek(bool held) {
    if (_peekHeld == held) return;
    _peekHeld = held;
    if (held) {
        _peekTimer.reset();
    } else {
        resetPeekTimer();
    }
}

void LiveUiController::resetPeekTimer() {
    if (_hooks.touch) _hooks.touch();
    if (_state == LiveUiState::peek) triggerPeek();
}

void LiveUiController::enterFocusMode() {
    _peekTimer.reset();
    const bool fromNormal = _state == LiveUiState::normal;
    if (_state == LiveUiState::focus) return;
    _state = LiveUiState::focus;
    if (fromNormal && _hooks.immersive) _hooks.immersive(true);
    changed();
}

void LiveUiController::exitFocusMode() {
    _peekTimer.reset();
    const bool wasNormal = _state == LiveUiState::normal;
    const bool wasShown = _controlsVisible;
    _state = LiveUiState::normal;
    _controlsVisible = true;
    if (!wasNormal && _hooks.immersive) _hooks.immersive(false);
    if (!wasNormal || !wasShown) changed();
}

void LiveUiController::toggleFocus() {
    if (_state == LiveUiState::normal) {
        enterFocusMode();
    } else {
        exitFocusMode();
    }
}

void LiveUiController::onScrollUpdate(double delta, double offset) {
    if (_state != LiveUiState::normal || delta == 0) return;
    // Between the two rules the flag stays as it is, which prevents flicker: a delta of 4 hides at
    // offset 25 but does nothing at 15. A delta of 2 at offset 8 shows the controls.
    if (delta > 3 && offset > 20) {
        if (_controlsVisible) {
            _controlsVisible = false;
            changed();
        }
    } else if (delta < -3 || offset <= 10) {
        if (!_controlsVisible) {
            _controlsVisible = true;
            changed();
        }
    }
}

void LiveUiController::changed() { _changed.emit(); }

}  // namespace bramet
