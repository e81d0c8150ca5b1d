#pragma once

// GTK for the benchmarks that draw widgets: set up once; false without a display.

#include <gtk/gtk.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>

#include <chrono>
#include <functional>
#include <optional>

namespace bramet::bench {

inline bool gtkReady() {
    static const bool ok = [] {
        Gtk::Main::init_gtkmm_internals();
        return static_cast<bool>(gtk_init_check(nullptr, nullptr));
    }();
    return ok;
}

// Runs every main-loop source that is ready now, without waiting.
inline void drainMainLoop() {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

// Times a road on a shown window to the end of the first frame whose
// drawing found `reached` true; frames come from the window's frame clock,
// as on a desktop. One road at a time. Main thread only.
class FrameWatch {
public:
    using Clock = std::chrono::steady_clock;

    explicit FrameWatch(Gtk::Window& window) : _clock(gtk_widget_get_frame_clock(GTK_WIDGET(window.gobj()))) {
        _draw = window.signal_draw().connect(
            [this](const Cairo::RefPtr<Cairo::Context>&) {
                if (_reached && !_drawn && _reached()) _drawn = true;
                return false;
            },
            true);
        if (!_clock) return;
        g_object_ref(_clock);
        _update = g_signal_connect(_clock, "update", G_CALLBACK(onUpdate), this);
        _paint = g_signal_connect(_clock, "after-paint", G_CALLBACK(onPaint), this);
    }
    ~FrameWatch() {
        _draw.disconnect();
        if (!_clock) return;
        g_signal_handler_disconnect(_clock, _update);
        g_signal_handler_disconnect(_clock, _paint);
        g_object_unref(_clock);
    }
    FrameWatch(const FrameWatch&) = delete;
    FrameWatch& operator=(const FrameWatch&) = delete;

    // Watches for `reached` from now on, forgetting the last road.
    void arm(std::function<bool()> reached) {
        _reached = std::move(reached);
        _drawn = false;
        _end.reset();
        _frameStart.reset();
    }
    void disarm() { _reached = nullptr; }
    // The end of the frame that drew it; none until then.
    const std::optional<Clock::time_point>& end() const { return _end; }
    // When the first frame after arming began (its update phase).
    const std::optional<Clock::time_point>& frameStart() const { return _frameStart; }

private:
    static void onUpdate(GdkFrameClock*, gpointer self) {
        auto* watch = static_cast<FrameWatch*>(self);
        if (watch->_reached && !watch->_frameStart) watch->_frameStart = Clock::now();
    }
    static void onPaint(GdkFrameClock*, gpointer self) {
        auto* watch = static_cast<FrameWatch*>(self);
        if (watch->_drawn && !watch->_end) watch->_end = Clock::now();
    }

    GdkFrameClock* _clock;
    sigc::connection _draw;
    gulong _update = 0;
    gulong _paint = 0;
    std::function<bool()> _reached;
    bool _drawn = false;
    std::optional<Clock::time_point> _end;
    std::optional<Clock::time_point> _frameStart;
};

}  // namespace bramet::bench
