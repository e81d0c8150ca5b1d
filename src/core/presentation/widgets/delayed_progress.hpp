#pragma once

// DelayedProgress: an empty box that shows a spinner only after 300 ms, so a
// load that finishes sooner never flashes one. Removing the widget cancels
// the timer. Main thread only.

#include <gtkmm/box.h>

#include <chrono>
#include <memory>

#include "core/providers/timer_source.hpp"

namespace bramet {

class ProgressRing;

class DelayedProgress : public Gtk::Box {
public:
    explicit DelayedProgress(TimerSource& timers, std::chrono::milliseconds delay = std::chrono::milliseconds(300));
    bool indicatorShown() const { return _shown; }

private:
    std::unique_ptr<TimerHandle> _timer;  // destroyed with the widget: the timer is cancelled
    ProgressRing* _spinner = nullptr;
    bool _shown = false;
};

}  // namespace bramet
