/*
 * Holds back the first close of the followed window while a play session is open, stops that
 * session, and closes the window again once the stop is done or 3 seconds have passed.
 */
#include "features/stats/application/play_session_exit_guard.hpp"

#include <glibmm/main.h>

#include "features/stats/application/play_session_tracker.hpp"

namespace bramet {

namespace {
// A store that does not answer must not keep the window open.
constexpr unsigned kLongestWaitMs = 3000;
}  // namespace

PlaySessionExitGuard::PlaySessionExitGuard(TrackerLookup tracker)
    : _tracker(std::move(tracker)) {}

void PlaySessionExitGuard::attach(Gtk::Window& window) {
    if (_window == &window) return;
    // Dropped first, so the window followed before no longer reaches `onDelete`.
    _connections.clear();
    _window = &window;
    _connections += window.signal_delete_event().connect(sigc::mem_fun(*this, &PlaySessionExitGuard::onDelete), false);
}

bool PlaySessionExitGuard::onDelete(GdkEventAny*) {
    auto tracker = _tracker ? _tracker() : nullptr;
    // `_closing` is already set when `close()` below raises the delete event again, so that one
    // passes.
    if (_closing || !tracker || !tracker->open()) return false;
    _closing = true;
    auto stopped = tracker->stop();
    // `alive` is copied because the timer can fire after the guard is gone; `this` is touched only
    // while it reads true.
    auto close = [alive = _alive, this] {
        if (!*alive || !_window) return;
        _window->close();
    };
    if (stopped.done()) return false;
    stopped.onDone(close);
    Glib::signal_timeout().connect_once(close, kLongestWaitMs);
    return true;
}

const Provider<PlaySessionExitGuard> playSessionExitGuardProvider{
    "playSessionExitGuard", [](ProviderScope& scope) {
        // The scope holds the guard, so it outlives it.
        return std::make_shared<PlaySessionExitGuard>(
            [&scope] { return scope.peek(playSessionTrackerProvider); });
    }};

}  // namespace bramet
