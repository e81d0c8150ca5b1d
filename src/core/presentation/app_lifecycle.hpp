#pragma once

// Whether the app is in front: fed by the window's focus and iconify.
// Holders that pause (autoscroll, the metronome, screen-awake) watch it.
// Main thread only.

#include "core/providers/subscriptions.hpp"
#include <vector>

#include <gtkmm/window.h>

#include "core/providers/observable.hpp"
#include "core/providers/provider_scope.hpp"

namespace bramet {

enum class AppLifecycleState {
    resumed,   // the window has the focus
    inactive,  // shown, another window has the focus
    hidden,    // iconified
};

class AppLifecycle {
public:
    AppLifecycle() = default;
    ~AppLifecycle();
    AppLifecycle(const AppLifecycle&) = delete;
    AppLifecycle& operator=(const AppLifecycle&) = delete;

    Observable<AppLifecycleState>& state() { return _state; }

    // Follows `window` (replacing any window followed before).
    void attach(Gtk::Window& window);

    // What the window's events report; public for tests.
    void focusChanged(bool focused);
    void iconifiedChanged(bool iconified);

private:
    void update();

    Observable<AppLifecycleState> _state{AppLifecycleState::resumed};
    Gtk::Window* _window = nullptr;
    bool _focused = true;
    bool _iconified = false;
    Subscriptions _connections;
};

inline const Provider<AppLifecycle> appLifecycleProvider{
    "appLifecycle", [](ProviderScope&) { return std::make_shared<AppLifecycle>(); }};

}  // namespace bramet
