/*
 * Turns a long press, a right click, the Menu key or Shift+F10 into one callback, and keeps a held
 * press from also counting as a tap. The hold gesture sets _held, on_clicked() reads and clears it
 * through takeHeld(), and a new press clears it too.
 */
#include "features/collections/presentation/long_press_button.hpp"

#include <gdk/gdkkeysyms.h>

namespace bramet {

LongPressGestures::LongPressGestures(Gtk::Widget& widget, std::function<void()> onLongPress)
    : _onLongPress(std::move(onLongPress)) {
    _hold = Gtk::GestureLongPress::create(widget);
    _hold->set_propagation_phase(Gtk::PHASE_CAPTURE);
    // A long press whose release went to a sheet it opened must not swallow
    // the next tap: every new press starts clean.
    _hold->signal_begin().connect([this](GdkEventSequence*) { _held = false; });
    _hold->signal_pressed().connect([this](double, double) {
        _held = true;
        run();
    });
    _secondary = Gtk::GestureMultiPress::create(widget);
    _secondary->set_button(GDK_BUTTON_SECONDARY);
    // _held stays unset here: GTK's button emits clicked only for the primary button, so there is
    // no tap to suppress.
    _secondary->signal_pressed().connect([this](int, double, double) { run(); });
}

void LongPressGestures::run() {
    if (_onLongPress) _onLongPress();
}

bool LongPressGestures::takeHeld() {
    const bool held = _held;
    _held = false;
    return held;
}

bool LongPressGestures::handleKey(const GdkEventKey* event) {
    const bool shift = (event->state & GDK_SHIFT_MASK) != 0;
    if (!_onLongPress || !(event->keyval == GDK_KEY_Menu || (shift && event->keyval == GDK_KEY_F10))) return false;
    run();
    return true;
}

LongPressButton::LongPressButton(std::function<void()> onTap, std::function<void()> onLongPress)
    : _onTap(std::move(onTap)), _gestures(*this, std::move(onLongPress)) {}

void LongPressButton::on_clicked() {
    if (_gestures.takeHeld()) return;
    if (_onTap) _onTap();
}

// The long-press keys are tried first and stop here when handled; other keys reach the button's
// own handling.
bool LongPressButton::on_key_press_event(GdkEventKey* event) {
    return _gestures.handleKey(event) || Gtk::Button::on_key_press_event(event);
}

}  // namespace bramet
