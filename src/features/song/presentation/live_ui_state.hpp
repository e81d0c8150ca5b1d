#pragma once

// The control state of a page that shows a song to play from (the song
// screen, live mode): normal (floating controls toggled by a tap), focus
// (controls hidden, window full screen) and peek (controls shown for a while
// over focus). Plain C++: time comes from an injected clock and timers, so
// the 300 ms tap window and the 5 s peek run on a fake in tests.
// Main thread only.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <sigc++/signal.h>

#include "core/providers/timer_source.hpp"

namespace bramet {

enum class LiveUiState { normal, focus, peek };

class LiveUiController {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    static constexpr std::chrono::milliseconds kDoubleTapWindow{300};
    static constexpr std::chrono::milliseconds kPeekDuration{5000};

    struct Hooks {
        // Every tap and interaction (the play session's "still here").
        std::function<void()> touch;
        // True on entering focus, false on leaving it for normal.
        std::function<void(bool)> immersive;
    };

    LiveUiController(TimerSource& timers, Clock clock, Hooks hooks = {});

    LiveUiState state() const { return _state; }
    // The normal state's own flag (a tap flips it).
    bool controlsVisible() const { return _controlsVisible; }
    // Whether the floating controls show now: hidden in focus, shown in peek;
    // in normal hidden while a text version autoscrolls, else the flag.
    bool controlsShown() const;

    void setAutoscrolling(bool autoscrolling);
    void setTextContent(bool text);

    // A single tap on the sheet. Two taps less than 300 ms apart return to
    // normal with the controls shown.
    void handleSingleTap();
    void triggerPeek();
    // A page change, a jump or a guest change: the header shows again in
    // normal; focus and peek stay.
    void showControls();
    // Any interaction: a peek starts its 5 seconds over.
    void resetPeekTimer();
    // While held (the player types in a search field) a peek does not end.
    void holdPeek(bool held);
    void enterFocusMode();
    void exitFocusMode();
    // F11: focus from normal, normal from focus or peek.
    void toggleFocus();
    // A vertical scroll of `delta` px that left the view at `offset`:
    // down past 20 px hides, up or near the top shows (normal state only).
    void onScrollUpdate(double delta, double offset);

    // Every change of what controlsShown() or state() answer.
    sigc::signal<void()>& signalChanged() { return _changed; }

private:
    void changed();

    TimerSource& _timers;
    Clock _clock;
    Hooks _hooks;
    LiveUiState _state = LiveUiState::normal;
    bool _controlsVisible = true;
    bool _autoscrolling = false;
    bool _text = true;
    bool _peekHeld = false;
    std::optional<std::chrono::steady_clock::time_point> _lastTapAt;
    std::unique_ptr<TimerHandle> _peekTimer;
    sigc::signal<void()> _changed;
};

}  // namespace bramet
