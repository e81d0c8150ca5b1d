/*
 * Feeds the window's key presses and releases to a list of handlers before GTK hands them to the
 * focused widget. Each press is first sorted into a key-down or an auto-repeat by the set of keys
 * now held; dispatch() then walks the handlers until one answers true, which stops GTK's own
 * handling. The Esc handler and the screens' shortcuts join that list when constructed and leave
 * it when destroyed, so the WindowKeys must outlive them. Both hold back while a modal grab is
 * active.
 */
#include "core/router/keys.hpp"

#include <gtk/gtk.h>

#include "core/router/navigator_view.hpp"

namespace bramet {

namespace {

const char* kPopupData = "bramet-popup";
// Caps Lock, Num Lock and the mouse buttons also set bits in an event's state; masking them off
// keeps them from spoiling the exact comparison of modifiers.
constexpr guint kModifierMask = GDK_CONTROL_MASK | GDK_SHIFT_MASK | GDK_MOD1_MASK | GDK_META_MASK | GDK_SUPER_MASK;

bool modalGrabActive() { return gtk_grab_get_current() != nullptr; }

}  // namespace

WindowKeys::~WindowKeys() {
    _connections.clear();
}

void WindowKeys::attach(Gtk::Window& window) {
    if (_window == &window) return;
    _connections.clear();
    _down.clear();
    _window = &window;
    // Ahead of the default handler, which hands keys to the focused widget.
    _connections.add(window.signal_key_press_event().connect(
        [this](GdkEventKey* event) { return press(*event); }, false));
    _connections.add(window.signal_key_release_event().connect(
        [this](GdkEventKey* event) { return release(*event); }, false));
    // A key released while another window had the focus never reports it.
    _connections.add(window.signal_focus_out_event().connect(
        [this](GdkEventFocus*) {
            _down.clear();
            return false;
        },
        false));
    _connections.add(window.signal_unrealize().connect([this] {
        _connections.clear();
        _window = nullptr;
    }));
}

namespace {

WindowKeys::PhaseHandler downOnly(WindowKeys::Handler handler) {
    return [handler = std::move(handler)](const GdkEventKey& event, KeyPhase) { return handler(event); };
}

}  // namespace

int WindowKeys::add(Handler handler) {
    int id = _nextId++;
    _handlers.push_back({id, downOnly(std::move(handler)), false});
    return id;
}

int WindowKeys::addFirst(Handler handler) {
    int id = _nextId++;
    _handlers.insert(_handlers.begin(), {id, downOnly(std::move(handler)), false});
    return id;
}

int WindowKeys::addAllPhases(PhaseHandler handler) {
    int id = _nextId++;
    _handlers.push_back({id, std::move(handler), true});
    return id;
}

void WindowKeys::remove(int id) {
    std::erase_if(_handlers, [id](const Entry& h) { return h.id == id; });
}

bool WindowKeys::dispatch(const GdkEventKey& event, KeyPhase phase) {
    auto handlers = _handlers;  // a handler may add or remove handlers
    for (const Entry& entry : handlers) {
        if (phase != KeyPhase::down && !entry.allPhases) continue;
        if (entry.handler(event, phase)) return true;
    }
    return false;
}

// Keys are told apart by hardware keycode, since the keyval can change while a key is held: with
// Shift let go first, "A" goes down and "a" comes up, and the entry would stay in the set.
bool WindowKeys::press(const GdkEventKey& event) {
    // An auto-repeat is a second press without a release in between.
    const bool repeat = !_down.insert(event.hardware_keycode).second;
    return dispatch(event, repeat ? KeyPhase::repeat : KeyPhase::down);
}

bool WindowKeys::release(const GdkEventKey& event) {
    _down.erase(event.hardware_keycode);
    return dispatch(event, KeyPhase::up);
}

bool isTypingText(Gtk::Window* window) {
    if (!window) return false;
    // The nearest text widget from the focus upwards decides, so focus in a read-only one counts
    // as not typing.
    for (Gtk::Widget* w = window->get_focus(); w; w = w->get_parent()) {
        GtkWidget* raw = w->gobj();
        if (GTK_IS_EDITABLE(raw)) return gtk_editable_get_editable(GTK_EDITABLE(raw));
        if (GTK_IS_TEXT_VIEW(raw)) return gtk_text_view_get_editable(GTK_TEXT_VIEW(raw));
    }
    return false;
}

std::vector<Page*> enclosingRoutes(Gtk::Widget& widget) {
    std::vector<Page*> out;
    // The search goes on from the page's parent, because enclosing() starts at the widget it is
    // given and would find the same page forever.
    for (Page* page = Page::enclosing(&widget); page; page = Page::enclosing(page->get_parent())) {
        out.push_back(page);
    }
    return out;
}

// The stored address serves as a non-null mark; isInsidePopup() tests it and does not use it as a
// widget.
void markAsPopup(Gtk::Widget& widget) { widget.set_data(kPopupData, &widget); }

bool isInsidePopup(Gtk::Widget* widget) {
    for (auto* w = widget; w; w = w->get_parent()) {
        if (w->get_data(kPopupData)) return true;
    }
    return false;
}

DesktopEscapeToPop::DesktopEscapeToPop(WindowKeys& keys, Router& router)
    : _keys(keys), _router(router), _id(keys.add([this](const GdkEventKey& e) { return onKey(e); })) {}

DesktopEscapeToPop::~DesktopEscapeToPop() { _keys.remove(_id); }

bool DesktopEscapeToPop::onKey(const GdkEventKey& event) {
    if (event.keyval != GDK_KEY_Escape) return false;
    if (event.state & (GDK_CONTROL_MASK | GDK_MOD1_MASK | GDK_SHIFT_MASK)) return false;
    // Menus, dialogs and sheets close on Esc by themselves.
    if (modalGrabActive()) return false;
    Gtk::Window* window = _keys.window();
    if (window && isInsidePopup(window->get_focus())) return false;
    _router.back();
    return true;
}

DesktopShortcuts::DesktopShortcuts(Gtk::Widget& screen, WindowKeys& keys, Router& router,
                                   std::vector<KeyBinding> bindings)
    : _screen(screen),
      _keys(keys),
      _router(router),
      _bindings(std::move(bindings)),
      _id(keys.add([this](const GdkEventKey& e) { return onKey(e); })) {}

DesktopShortcuts::~DesktopShortcuts() { _keys.remove(_id); }

bool DesktopShortcuts::onKey(const GdkEventKey& event) {
    // A widget outside any window is its own toplevel without being a toplevel window, so a
    // detached screen's shortcuts stay silent.
    if (!_screen.get_toplevel() || !_screen.get_toplevel()->get_is_toplevel()) return false;
    if (modalGrabActive()) return false;
    auto routes = enclosingRoutes(_screen);
    if (routes.empty()) return false;
    // One covered page anywhere up the chain is enough to silence the screen, even when its own
    // page is the top of an inner navigator.
    for (Page* page : routes) {
        if (!_router.isTopOfItsNavigator(page->pageKey())) return false;
    }
    guint pressed = event.state & kModifierMask;
    // Lower-casing both sides lets Ctrl+Shift+S, which arrives as "S", match a binding written
    // with "s", provided the binding names both Ctrl and Shift.
    guint key = gdk_keyval_to_lower(event.keyval);
    for (const auto& binding : _bindings) {
        if (gdk_keyval_to_lower(binding.keyval) != key) continue;
        if (pressed != (static_cast<guint>(binding.modifiers) & kModifierMask)) continue;
        // Function keys type nothing: they stay the screen's while a field has the focus.
        const bool functionKey = key >= GDK_KEY_F1 && key <= GDK_KEY_F35;
        if (!(binding.modifiers & GDK_CONTROL_MASK) && !functionKey && isTypingText(_keys.window())) return false;
        binding.callback();
        return true;
    }
    return false;
}

void attachDesktopShortcuts(Gtk::Widget& screen, WindowKeys& keys, Router& router, std::vector<KeyBinding> bindings) {
    // The screen's data slot owns the object and deletes it with the screen; a second call on the
    // same screen deletes the earlier set.
    auto* shortcuts = new DesktopShortcuts(screen, keys, router, std::move(bindings));
    screen.set_data("bramet-shortcuts", shortcuts, [](void* p) { delete static_cast<DesktopShortcuts*>(p); });
}

}  // namespace bramet
