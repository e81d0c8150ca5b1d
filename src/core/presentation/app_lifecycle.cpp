/*
 * Turns focus and iconify events of one window into a single observable state. Both event paths
 * store their flag and meet in update, which derives the state from the two flags together.
 */
#include "core/presentation/app_lifecycle.hpp"

namespace bramet {

AppLifecycle::~AppLifecycle() {
    _connections.clear();
}

void AppLifecycle::attach(Gtk::Window& window) {
    // Attaching the same window again would otherwise only rebuild the connections.
    if (_window == &window) return;
    _connections.clear();
    _window = &window;
    _connections.add(window.signal_focus_in_event().connect(
        [this](GdkEventFocus*) {
            focusChanged(true);
            return false;
        },
        false));
    _connections.add(window.signal_focus_out_event().connect(
        [this](GdkEventFocus*) {
            focusChanged(false);
            return false;
        },
        false));
    _connections.add(window.signal_window_state_event().connect(
        [this](GdkEventWindowState* event) {
            iconifiedChanged(event->new_window_state & GDK_WINDOW_STATE_ICONIFIED);
            return false;
        },
        false));
    // The pointer is forgotten along with the connections, so the window can be attached again
    // later.
    _connections.add(window.signal_unrealize().connect([this] {
        _connections.clear();
        _window = nullptr;
    }));
    // A window not yet realized counts as focused, so start-up begins as resumed.
    focusChanged(window.has_toplevel_focus() || !window.get_realized());
}

void AppLifecycle::focusChanged(bool focused) {
    _focused = focused;
    update();
}

void AppLifecycle::iconifiedChanged(bool iconified) {
    _iconified = iconified;
    update();
}

void AppLifecycle::update() {
    // Iconified wins over focus.
    _state.set(_iconified  ? AppLifecycleState::hidden
               : _focused ? AppLifecycleState::resumed
                          : AppLifecycleState::inactive);
}

}  // namespace bramet
