#pragma once

// Fake timers with a clock that reads the time each timer fires at: time is
// moved one millisecond at a time, so a callback asking for "now" gets the
// moment it was due.

#include <chrono>

#include "support/fake_timer_source.hpp"

namespace bramet::test {

struct SteppedTimers {
    FakeTimerSource timers;
    std::chrono::milliseconds now{0};

    void advance(std::chrono::milliseconds by) {
        for (auto i = by.count(); i > 0; --i) {
            now += std::chrono::milliseconds(1);
            timers.advance(std::chrono::milliseconds(1));
        }
    }
    std::size_t pending() const { return timers.pending(); }
};

}  // namespace bramet::test
