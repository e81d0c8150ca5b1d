#pragma once

// Keeps the last song of a run: when the window is asked to close while a
// play session is open, the close waits until the session is stopped and
// stored (or a few seconds at most), then goes on. Main thread only.

#include <gtkmm/window.h>

#include <functional>
#include <memory>

#include "core/providers/provider_scope.hpp"
#include "core/providers/subscriptions.hpp"

namespace bramet {

class PlaySessionTracker;

class PlaySessionExitGuard {
public:
    // The tracker if one was made (by a screen that plays); read at the close.
    using TrackerLookup = std::function<std::shared_ptr<PlaySessionTracker>()>;
    explicit PlaySessionExitGuard(TrackerLookup tracker);
    // Follows `window` (replacing any window followed before).
    void attach(Gtk::Window& window);

private:
    bool onDelete(GdkEventAny*);

    TrackerLookup _tracker;
    Gtk::Window* _window = nullptr;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    bool _closing = false;
    Subscriptions _connections;

public:
    ~PlaySessionExitGuard() { *_alive = false; }
};

extern const Provider<PlaySessionExitGuard> playSessionExitGuardProvider;

}  // namespace bramet
