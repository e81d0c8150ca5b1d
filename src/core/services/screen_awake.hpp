#pragma once

// Keeps the screen from blanking while any part of the app needs it (a song
// on screen, the editor, live mode, a long import or restore). Owners hold
// and release; the lock is on exactly while at least one owner holds it.
// Holds are a set of owners compared by identity, not a counter, and the
// set, not the platform call, is the truth: a failed platform call is
// ignored and the next first hold or last release tries again.
// Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/presentation/app_lifecycle.hpp"
#include "core/providers/provider_scope.hpp"
#include "core/providers/subscriptions.hpp"
#include "core/utils/task.hpp"

typedef struct _GDBusConnection GDBusConnection;

namespace Gtk {
class Widget;
}

namespace bramet {

class ScreenAwake {
public:
    // Switches the platform's lock; may fail, never awaited.
    using Toggle = std::function<Task<>(bool enable)>;

    explicit ScreenAwake(Toggle toggle) : _toggle(std::move(toggle)) {}

    void hold(const void* owner);
    void release(const void* owner);
    bool isHeld() const { return !_holders.empty(); }
    // Expires with this object: a hold that may outlive it checks first.
    std::weak_ptr<const int> life() const { return _life; }

private:
    void apply(bool enable);

    Toggle _toggle;
    std::vector<const void*> _holders;  // in the order they came
    std::shared_ptr<const int> _life = std::make_shared<const int>(0);
};

// The session's idle and suspend inhibit, asked of the GNOME session manager
// (or else the desktop portal) on `bus` without waiting for the answer, so the
// main loop never blocks on it.
ScreenAwake::Toggle sessionInhibitToggle(GDBusConnection* bus, std::string appId);
// The same on the session bus of the application whose window `widget` sits
// in; fails when the widget is in no application window.
ScreenAwake::Toggle sessionInhibitToggle(Gtk::Widget& widget);

extern const Provider<ScreenAwake> screenAwakeProvider;

// A screen's hold: taken at construction and while the app is in front,
// released when it goes to the background and at destruction.
class ScreenAwakeWhileShown {
public:
    ScreenAwakeWhileShown(ScreenAwake& awake, AppLifecycle& lifecycle);
    ~ScreenAwakeWhileShown();
    ScreenAwakeWhileShown(const ScreenAwakeWhileShown&) = delete;
    ScreenAwakeWhileShown& operator=(const ScreenAwakeWhileShown&) = delete;

private:
    // A screen can be destroyed after the scope that owned the lock (a page
    // released by GTK after its window went): then there is nothing to release.
    ScreenAwake& _awake;
    std::weak_ptr<const int> _awakeLife;
    Subscriptions _connections;
};

}  // namespace bramet
