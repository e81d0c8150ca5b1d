#pragma once

// One animation from 0 to 1 over a duration, on the widget's frame clock:
// each frame calls `onTick` with the curve applied to the elapsed fraction,
// then `onDone` once. With animations off (gtk-enable-animations false) it
// jumps to 1 at once. A restart or stop() drops the running one (stop gives
// no onDone). Tests step it by frame times with tickAt(). Main thread only.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

#include <gtkmm/widget.h>

#include "core/layout/curves.hpp"

namespace bramet {

class Animator {
public:
    Animator(std::chrono::milliseconds duration, curves::Curve curve);
    ~Animator();
    Animator(const Animator&) = delete;
    Animator& operator=(const Animator&) = delete;

    // Starts on `widget`'s frame clock.
    void start(Gtk::Widget& widget, std::function<void(double)> onTick, std::function<void()> onDone = {});
    // Starts without a widget: frames come only through tickAt() (tests).
    void startManual(std::function<void(double)> onTick, std::function<void()> onDone = {});
    void stop();

    bool running() const { return _running; }
    double value() const { return _value; }

    // One frame at `frameTimeUs` (microseconds); the first frame is time 0.
    // Returns whether the animation goes on.
    bool tickAt(std::int64_t frameTimeUs);

    static bool animationsEnabled();

private:
    void finish();

    std::chrono::milliseconds _duration;
    curves::Curve _curve;
    std::function<void(double)> _onTick;
    std::function<void()> _onDone;
    std::optional<std::int64_t> _startUs;
    double _value = 0;
    bool _running = false;
    Gtk::Widget* _widget = nullptr;
    guint _tickId = 0;
};

}  // namespace bramet
