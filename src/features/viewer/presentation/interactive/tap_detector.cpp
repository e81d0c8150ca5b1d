/*
 * Two GTK gestures feed pressed, released and longPressed, which sort the input into tap kinds for
 * one callback. A press stores its count and position, and the release is judged against them.
 * With double taps on, the release only starts a timer, and a second press before it ends turns
 * the pair into a double tap.
 */
#include "features/viewer/presentation/interactive/tap_detector.hpp"

#include <gdk/gdk.h>

#include <cmath>

namespace bramet {

namespace {
// GTK's own double-click time and a finger's wobble.
constexpr std::chrono::milliseconds kDoubleTapWindow{250};
constexpr double kSlop = 8;
}  // namespace

TapDetector::TapDetector(Gtk::Widget& widget, TimerSource& timers, std::function<void(TapKind)> onTap)
    : _timers(timers), _onTap(std::move(onTap)) {
    widget.add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::TOUCH_MASK);
    _press = Gtk::GestureMultiPress::create(widget);
    // Button 0 makes the gesture listen to every button; its default is the primary one, and
    // secondary clicks would not arrive.
    _press->set_button(0);
    _press->set_propagation_phase(Gtk::PHASE_BUBBLE);
    _press->signal_pressed().connect([this](int n, double x, double y) {
        pressed(n, x, y, _press->get_current_button());
    });
    _press->signal_released().connect([this](int, double x, double y) {
        released(x, y, _press->get_current_button());
    });
    _long = Gtk::GestureLongPress::create(widget);
    _long->set_touch_only(true);
    _long->set_propagation_phase(Gtk::PHASE_BUBBLE);
    _long->signal_pressed().connect([this](double, double) { longPressed(); });
}

TapDetector::~TapDetector() { *_alive = false; }

void TapDetector::setDoubleTapEnabled(bool enabled) {
    _doubleEnabled = enabled;
    // A single tap still waiting for its window is dropped here, not reported.
    if (!enabled) _pendingSingle.reset();
}

void TapDetector::pressed(int count, double x, double y, unsigned button) {
    _count = count;
    _x = x;
    _y = y;
    _longFired = false;
    if (button == GDK_BUTTON_SECONDARY) {
        _onTap(TapKind::secondary);
        return;
    }
    // The count alone is not enough: once the timer has run out the first tap is already reported,
    // so this press starts a new tap.
    if (count >= 2 && _doubleEnabled && _pendingSingle) {
        _pendingSingle.reset();
        _count = 0;  // the release of the second press is no tap
        _onTap(TapKind::doubleTap);
    }
}

void TapDetector::released(double x, double y, unsigned button) {
    // These were reported before the release: the secondary click and the double tap at the press,
    // the long press while held.
    if (button == GDK_BUTTON_SECONDARY || _count == 0 || _longFired) return;
    // Moving 5 across and 5 down is about 7.1 and still a tap; 6 and 6 is about 8.5 and a drag.
    if (std::hypot(x - _x, y - _y) > kSlop) return;  // a drag
    if (!_doubleEnabled) {
        _onTap(TapKind::single);
        return;
    }
    std::weak_ptr<bool> alive = _alive;
    _pendingSingle = _timers.startOneShot(kDoubleTapWindow, [this, alive] {
        if (!alive.lock()) return;
        _pendingSingle.reset();
        _onTap(TapKind::single);
    });
}

void TapDetector::longPressed() {
    _longFired = true;
    _pendingSingle.reset();
    _onTap(TapKind::longPress);
}

}  // namespace bramet
