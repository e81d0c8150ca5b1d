#pragma once

// The app's keyboard outside text fields: one key handler on the window, run
// ahead of GTK's own handling. Handlers see a key held down once, until it is
// released; a handler that takes a key for good (a pedal) can ask for the
// auto-repeats and the release too, so none of them reaches GTK. Esc goes
// back one page; screens add their own shortcuts, live only while the screen
// is the one in front. Main thread only.

#include "core/providers/subscriptions.hpp"
#include <functional>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include <gdk/gdk.h>
#include <gtkmm/widget.h>
#include <gtkmm/window.h>
#include <sigc++/trackable.h>

#include "core/providers/provider_scope.hpp"
#include "core/router/router.hpp"

namespace bramet {

class Page;

enum class KeyPhase { down, repeat, up };

// The window's key handler. Handlers run in the order they were added; the
// first that answers true ends the event.
class WindowKeys {
public:
    using Handler = std::function<bool(const GdkEventKey& event)>;
    using PhaseHandler = std::function<bool(const GdkEventKey& event, KeyPhase phase)>;

    WindowKeys() = default;
    WindowKeys(const WindowKeys&) = delete;
    WindowKeys& operator=(const WindowKeys&) = delete;
    ~WindowKeys();

    // Listens to `window` (replacing any window listened to before).
    void attach(Gtk::Window& window);
    Gtk::Window* window() const { return _window; }

    // Handlers run in the order they were added, until one takes the key;
    // one added first runs before all others (an open panel that Esc closes
    // before the page goes back).
    int add(Handler handler);
    int addFirst(Handler handler);
    // A handler that also sees the auto-repeats and the release of every
    // key, each with its phase; the others see key-downs only.
    int addAllPhases(PhaseHandler handler);
    void remove(int id);

    // What the window's key events run; public for tests' synthesized events.
    // True when a handler took the event (GTK then never sees it).
    bool press(const GdkEventKey& event);
    bool release(const GdkEventKey& event);

private:
    struct Entry {
        int id;
        PhaseHandler handler;
        bool allPhases;
    };
    bool dispatch(const GdkEventKey& event, KeyPhase phase);

    Gtk::Window* _window = nullptr;
    Subscriptions _connections;
    std::vector<Entry> _handlers;
    std::set<guint16> _down;
    int _nextId = 1;
};

inline const Provider<WindowKeys> windowKeysProvider{"windowKeys",
                                                      [](ProviderScope&) { return std::make_shared<WindowKeys>(); }};

// True while the keyboard focus of `window` is in an editable text.
bool isTypingText(Gtk::Window* window);

// The pages that enclose `widget`, innermost first.
std::vector<Page*> enclosingRoutes(Gtk::Widget& widget);

// A widget whose contents close on Esc by themselves (a menu, a sheet):
// Esc with the focus inside it does not go back a page.
void markAsPopup(Gtk::Widget& widget);
bool isInsidePopup(Gtk::Widget* widget);

// Esc goes back one page (the router's back guards first), whatever has the
// focus, unless a popup has it or holds a modal grab. Ctrl, Alt or Shift
// with Esc do nothing.
class DesktopEscapeToPop {
public:
    DesktopEscapeToPop(WindowKeys& keys, Router& router);
    ~DesktopEscapeToPop();
    DesktopEscapeToPop(const DesktopEscapeToPop&) = delete;
    DesktopEscapeToPop& operator=(const DesktopEscapeToPop&) = delete;

private:
    bool onKey(const GdkEventKey& event);

    WindowKeys& _keys;
    Router& _router;
    int _id;
};

// One shortcut: a key with exactly these modifiers (Ctrl, Shift, Alt, Meta).
struct KeyBinding {
    guint keyval;
    GdkModifierType modifiers;
    std::function<void()> callback;
};

// A screen's own shortcuts. They fire only while every page enclosing the
// screen is the top of its navigator and no popup holds a grab; a binding
// without Ctrl leaves the key to a text field being typed in. Owned by the
// screen (a member, or attachDesktopShortcuts).
class DesktopShortcuts {
public:
    DesktopShortcuts(Gtk::Widget& screen, WindowKeys& keys, Router& router, std::vector<KeyBinding> bindings);
    ~DesktopShortcuts();
    DesktopShortcuts(const DesktopShortcuts&) = delete;
    DesktopShortcuts& operator=(const DesktopShortcuts&) = delete;

private:
    bool onKey(const GdkEventKey& event);

    Gtk::Widget& _screen;
    WindowKeys& _keys;
    Router& _router;
    std::vector<KeyBinding> _bindings;
    int _id;
};

// Gives `screen` shortcuts that live as long as it does.
void attachDesktopShortcuts(Gtk::Widget& screen, WindowKeys& keys, Router& router, std::vector<KeyBinding> bindings);

}  // namespace bramet
