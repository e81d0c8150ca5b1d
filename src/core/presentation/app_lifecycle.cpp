#include "core/presentation/app_lifecycle.hpp"

namespace bramet {

AppLifecycle::~AppLifecycle() {
    for (auto& c : _connections) c.disconnect();
}

void AppLifecycle::attach(Gtk::Window& window) {
    if (_window == &window) return;
    for (auto& c : _connections) c.disconnect();
    _connections.clear();
    _window = &window;
    _connections.push_back(window.signal_focus_in_event().connect(
        [this](GdkEventFocus*) {
            focusChanged(true);
            return false;
        },
        false));
    _connections.push_back(window.signal_focus_out_event().connect(
        [this](GdkEventFocus*) {
            focusChanged(false);
            return false;
        },
        false));
    _connections.push_back(window.signal_window_state_event().connect(
        [this](GdkEventWindowState* event) {
            iconifiedChanged(event->new_window_state & GDK_WINDOW_STATE_ICONIFIED);
            return false;
        },
        false));
    _connections.push_back(window.signal_unrealize().connect([this] {
        for (auto& c : _connections) c.disconnect();
        _connections.clear();
        _window = nullptr;
    }));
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
    _state.set(_iconified  ? AppLifecycleState::hidden
               : _focused ? AppLifecycleState::resumed
                          : AppLifecycleState::inactive);
}

}  // namespace bramet
