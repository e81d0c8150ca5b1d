#pragma once

// A TimerSource on a hand-moved clock: advance() fires, in due order, every
// timer whose time has come. Timers started by a firing callback count from
// the moment it fired.

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "core/providers/timer_source.hpp"

namespace bramet::test {

class FakeTimerSource final : public TimerSource {
public:
    std::unique_ptr<TimerHandle> startOneShot(std::chrono::milliseconds delay,
                                              std::function<void()> callback) override {
        auto timer = std::make_shared<Timer>();
        timer->due = _now + delay;
        timer->callback = std::move(callback);
        timer->order = _nextOrder++;
        _timers.push_back(timer);
        return std::make_unique<Handle>(timer);
    }

    void advance(std::chrono::milliseconds by) {
        auto target = _now + by;
        for (;;) {
            std::shared_ptr<Timer> next;
            for (auto& t : _timers) {
                if (t->done || t->due > target) continue;
                if (!next || t->due < next->due || (t->due == next->due && t->order < next->order)) next = t;
            }
            if (!next) break;
            _now = next->due;
            next->done = true;
            next->callback();
        }
        _now = target;
        std::erase_if(_timers, [](const auto& t) { return t->done; });
    }

    // Whether a timer neither fired nor cancelled is due `delay` from now:
    // one started just now with that delay.
    bool pendingDueIn(std::chrono::milliseconds delay) const {
        return std::any_of(_timers.begin(), _timers.end(),
                           [&](const auto& t) { return !t->done && t->due == _now + delay; });
    }

    // Timers started and neither fired nor cancelled.
    std::size_t pending() const {
        return static_cast<std::size_t>(std::count_if(_timers.begin(), _timers.end(),
                                                      [](const auto& t) { return !t->done; }));
    }

private:
    struct Timer {
        std::chrono::milliseconds due{};
        std::function<void()> callback;
        long order = 0;
        bool done = false;
    };
    class Handle final : public TimerHandle {
    public:
        explicit Handle(std::shared_ptr<Timer> timer) : _timer(std::move(timer)) {}
        ~Handle() override { cancel(); }
        void cancel() override { _timer->done = true; }

    private:
        std::shared_ptr<Timer> _timer;
    };

    std::chrono::milliseconds _now{0};
    long _nextOrder = 0;
    std::vector<std::shared_ptr<Timer>> _timers;
};

}  // namespace bramet::test
