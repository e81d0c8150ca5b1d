#pragma once

// One-shot timers behind an interface, so holders with delays (the settings
// save, snack bars) run on the GLib loop in the app and on a fake clock in
// tests. Main thread only.

#include <chrono>
#include <functional>
#include <memory>

namespace bramet {

// A started timer. Destroying the handle cancels the timer if it has not
// fired yet; cancelling twice or after it fired does nothing.
class TimerHandle {
public:
    virtual ~TimerHandle() = default;
    virtual void cancel() = 0;
};

class TimerSource {
public:
    virtual ~TimerSource() = default;
    // Calls `callback` once, `delay` from now, unless cancelled first.
    virtual std::unique_ptr<TimerHandle> startOneShot(std::chrono::milliseconds delay,
                                                      std::function<void()> callback) = 0;
};

}  // namespace bramet
