/*
 * Wraps a widget in an event box whose gesture turns a secondary button press into a callback.
 */
#include "core/presentation/widgets/right_click_as_long_press.hpp"

namespace bramet {

RightClickAsLongPress::RightClickAsLongPress(Gtk::Widget& child, std::function<void()> onLongPress)
    : _onLongPress(std::move(onLongPress)) {
    // Without a visible window the box only takes input and paints no background of its own around
    // the child.
    set_visible_window(false);
    add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
    add(child);
    _secondary = Gtk::GestureMultiPress::create(*this);
    _secondary->set_button(GDK_BUTTON_SECONDARY);
    // Bubble phase: a child that handles its own right click keeps it.
    _secondary->set_propagation_phase(Gtk::PHASE_BUBBLE);
    _secondary->signal_pressed().connect([this](int presses, double, double) {
        // A double click arrives as presses 1 and then 2; only the first runs the action.
        if (presses == 1 && _onLongPress) _onLongPress();
    });
}

Gtk::Widget& rightClickAsLongPress(Gtk::Widget& child, std::function<void()> onLongPress) {
    if (!onLongPress) return child;
    return *Gtk::make_managed<RightClickAsLongPress>(child, std::move(onLongPress));
}

}  // namespace bramet
