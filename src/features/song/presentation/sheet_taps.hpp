#pragma once

// Tells single taps from double taps on the song sheet. While double taps
// count (the normal state), a tap waits 300 ms for a second one before it
// is reported as single; otherwise every tap is single at once, so two
// quick taps in focus reach the control state as two single taps.
// Plain C++ on injected timers. Main thread only.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "core/providers/timer_source.hpp"

namespace bramet {

class SheetTaps {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    static constexpr std::chrono::milliseconds kWindow{300};

    struct Handlers {
        std::function<bool()> doubleTapEnabled;
        std::function<void()> onSingle;
        std::function<void()> onDouble;
    };

    SheetTaps(TimerSource& timers, Clock clock, Handlers handlers);

    void tap();
    bool waiting() const { return _pending != nullptr; }

private:
    TimerSource& _timers;
    Clock _clock;
    Handlers _handlers;
    std::unique_ptr<TimerHandle> _pending;
    std::optional<std::chrono::steady_clock::time_point> _pendingAt;
};

}  // namespace bramet
