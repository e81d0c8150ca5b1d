#pragma once

// The monotonic time the song page's timed parts read (autoscroll ticks,
// the metronome's stopwatch, tap tempo, a pedal's bounce). Tests put a
// hand-moved clock in its place. Main thread only.

#include <chrono>
#include <functional>
#include <memory>

#include "core/providers/provider_scope.hpp"

namespace bramet {

struct ViewerClock {
    std::function<std::chrono::microseconds()> now = [] {
        return std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::steady_clock::now().time_since_epoch());
    };
};

inline const Provider<ViewerClock> viewerClockProvider{"viewerClock",
                                                       [](ProviderScope&) { return std::make_shared<ViewerClock>(); }};

}  // namespace bramet
