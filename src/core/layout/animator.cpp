/*
 * Turns frame times into one eased value: start() sets up the run through startManual(), each
 * widget frame then enters tickAt(), and finish() closes the run with the final callbacks. The
 * paths share _running, _tickId and _widget, which stop() clears before a new run sets its own.
 */
#include "core/layout/animator.hpp"

#include <algorithm>

#include <gtkmm/settings.h>

namespace bramet {

Animator::Animator(std::chrono::milliseconds duration, curves::Curve curve)
    : _duration(duration), _curve(std::move(curve)) {}

Animator::~Animator() { stop(); }

bool Animator::animationsEnabled() {
    auto settings = Gtk::Settings::get_default();
    return !settings || settings->property_gtk_enable_animations().get_value();
}

void Animator::startManual(std::function<void(double)> onTick, std::function<void()> onDone) {
    stop();
    _onTick = std::move(onTick);
    _onDone = std::move(onDone);
    _startUs.reset();
    _value = 0;
    _running = true;
}

void Animator::start(Gtk::Widget& widget, std::function<void(double)> onTick, std::function<void()> onDone) {
    startManual(std::move(onTick), std::move(onDone));
    if (!animationsEnabled() || _duration.count() <= 0) {
        // Both callbacks run before start() returns here, and no tick callback is registered.
        finish();
        return;
    }
    _widget = &widget;
    _tickId = gtk_widget_add_tick_callback(
        GTK_WIDGET(widget.gobj()),
        [](GtkWidget*, GdkFrameClock* clock, gpointer self) -> gboolean {
            // Not touched after tickAt: onDone may destroy the animator.
            return static_cast<Animator*>(self)->tickAt(gdk_frame_clock_get_frame_time(clock)) ? G_SOURCE_CONTINUE
                                                                                                 : G_SOURCE_REMOVE;
        },
        this, nullptr);
}

void Animator::stop() {
    // A manual run has neither id nor widget, so there is nothing to remove.
    if (_tickId && _widget) gtk_widget_remove_tick_callback(GTK_WIDGET(_widget->gobj()), _tickId);
    _tickId = 0;
    _widget = nullptr;
    _running = false;
}

bool Animator::tickAt(std::int64_t frameTimeUs) {
    if (!_running) return false;
    if (!_startUs) _startUs = frameTimeUs;
    double total = static_cast<double>(std::chrono::duration_cast<std::chrono::microseconds>(_duration).count());
    // With 250 ms, a frame 125000 us after the first gives 0.5. A late frame is capped at 1.
    double fraction = total <= 0 ? 1.0 : std::clamp(static_cast<double>(frameTimeUs - *_startUs) / total, 0.0, 1.0);
    if (fraction >= 1.0) {
        // The frame clock drops the callback when this returns false.
        _tickId = 0;
        // Cleared before finish(), since onDone may start a new run whose widget must not be wiped
        // afterwards.
        _widget = nullptr;
        finish();
        return false;
    }
    _value = _curve(fraction);
    if (_onTick) _onTick(_value);
    return true;
}

void Animator::finish() {
    _value = 1.0;
    _running = false;
    // Local copies stay valid if a callback replaces the members or destroys the animator.
    auto onTick = _onTick;
    auto onDone = std::move(_onDone);
    _onDone = nullptr;
    if (onTick) onTick(1.0);
    if (onDone) onDone();
}

}  // namespace bramet
