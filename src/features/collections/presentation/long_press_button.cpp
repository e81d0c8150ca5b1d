#include "features/collections/presentation/long_press_button.hpp"

#include <gdk/gdkkeysyms.h>

namespace bramet {

LongPressButton::LongPressButton(std::function<void()> onTap, std::function<void()> onLongPress)
    : _onTap(std::move(onTap)), _onLongPress(std::move(onLongPress)) {
    _hold = Gtk::GestureLongPress::create(*this);
    _hold->set_propagation_phase(Gtk::PHASE_CAPTURE);
    // A long press whose release went to a sheet it opened must not swallow
    // the next tap: every new press starts clean.
    _hold->signal_begin().connect([this](GdkEventSequence*) { _held = false; });
    _hold->signal_pressed().connect([this](double, double) {
        _held = true;
        longPress();
    });
    _secondary = Gtk::GestureMultiPress::create(*this);
    _secondary->set_button(GDK_BUTTON_SECONDARY);
    _secondary->signal_pressed().connect([this](int, double, double) { longPress(); });
}

void LongPressButton::longPress() {
    if (_onLongPress) _onLongPress();
}

void LongPressButton::on_clicked() {
    // The release that ends a long press is not a tap.
    if (_held) {
        _held = false;
        return;
    }
    if (_onTap) _onTap();
}

bool LongPressButton::on_key_press_event(GdkEventKey* event) {
    const bool shift = (event->state & GDK_SHIFT_MASK) != 0;
    if (event->keyval == GDK_KEY_Menu || (shift && event->keyval == GDK_KEY_F10)) {
        longPress();
        return true;
    }
    return Gtk::Button::on_key_press_event(event);
}

}  // namespace bramet
