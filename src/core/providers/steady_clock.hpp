#pragma once

// The monotonic clock the song screen times taps with, in the provider
// scope so that tests put a hand-moved one in its place. Main thread only.

#include <chrono>
#include <functional>
#include <memory>

#include "core/providers/provider_scope.hpp"

namespace bramet {

struct SteadyClock {
    std::function<std::chrono::steady_clock::time_point()> now = [] { return std::chrono::steady_clock::now(); };
};

inline const Provider<SteadyClock> steadyClockProvider{
    "steadyClock", [](ProviderScope&) { return std::make_shared<SteadyClock>(); }};

}  // namespace bramet
