#include "support/x_input.hpp"

// Before Xlib: its "None" macro breaks gtest's own type named so (and gtkmm's names).
#include <gtest/gtest.h>

#include "support/gtk_test_support.hpp"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>
#include <glib.h>
#include <gtk/gtk.h>

#include <chrono>
#include <optional>
#include <thread>

namespace bramet::test {

namespace {

Display* xDisplay() {
    GdkDisplay* display = gdk_display_get_default();
    if (!display || !GDK_IS_X11_DISPLAY(display)) return nullptr;
    return gdk_x11_display_get_xdisplay(display);
}

void turnLoop() {
    while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
}

// Waits (turning the loop) until the server has mapped the toplevel: a click
// sent before that would land on the root window.
bool waitUntilViewable(GtkWidget* toplevel) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < until) {
        turnLoop();
        GdkWindow* window = gtk_widget_get_window(toplevel);
        if (window && gdk_window_is_viewable(window) && gtk_widget_get_mapped(toplevel)) return true;
        g_usleep(2000);
    }
    return false;
}

void sleepTurning(int ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
        turnLoop();
        g_usleep(2000);
    }
    turnLoop();
}

// The keyval's keycode on the server's map and whether Shift must be held
// for it; for a symbol the map lacks, a spare keycode is given that symbol.
struct KeyStroke {
    KeyCode code = 0;
    bool shift = false;
};

KeyStroke strokeFor(Display* display, KeySym sym) {
    KeyCode code = XKeysymToKeycode(display, sym);
    if (code != 0) {
        const bool shift = XkbKeycodeToKeysym(display, code, 0, 0) != sym &&
                           XkbKeycodeToKeysym(display, code, 0, 1) == sym;
        return {code, shift};
    }
    int minCode = 0, maxCode = 0;
    XDisplayKeycodes(display, &minCode, &maxCode);
    for (int c = maxCode; c >= minCode; --c) {
        if (XkbKeycodeToKeysym(display, static_cast<KeyCode>(c), 0, 0) != NoSymbol) continue;
        KeySym syms[2] = {sym, sym};
        XChangeKeyboardMapping(display, c, 2, syms, 1);
        XSync(display, False);
        // GDK reads the new map from the notify that precedes the key events.
        turnLoop();
        return {static_cast<KeyCode>(c), false};
    }
    return {};
}

void sendModifiers(Display* display, guint modifiers, bool press) {
    const std::pair<guint, KeySym> keys[] = {
        {GDK_CONTROL_MASK, XK_Control_L}, {GDK_SHIFT_MASK, XK_Shift_L}, {GDK_MOD1_MASK, XK_Alt_L}};
    for (const auto& [mask, sym] : keys) {
        if (modifiers & mask) XTestFakeKeyEvent(display, XKeysymToKeycode(display, sym), press, CurrentTime);
    }
}

}  // namespace

void flushInput() {
    Display* display = xDisplay();
    for (int round = 0; round < 3; ++round) {
        if (display) XSync(display, False);
        turnLoop();
    }
}

ScreenPoint screenPointOf(Gtk::Widget& widget, double x, double y) {
    GtkWidget* self = widget.gobj();
    GtkWidget* toplevel = gtk_widget_get_toplevel(self);
    if (!gtk_widget_is_toplevel(toplevel) || !GTK_IS_WINDOW(toplevel)) {
        ADD_FAILURE() << "the widget is not in a window";
        return {};
    }
    if (!waitUntilViewable(toplevel)) {
        ADD_FAILURE() << "the widget's window was never shown on the screen";
        return {};
    }
    turnLoop();
    gtk_container_check_resize(GTK_CONTAINER(toplevel));
    turnLoop();
    int tx = 0, ty = 0;
    if (!gtk_widget_translate_coordinates(self, toplevel, static_cast<int>(x), static_cast<int>(y), &tx, &ty)) {
        ADD_FAILURE() << "the widget has no place in its window (not realized)";
        return {};
    }
    int ox = 0, oy = 0;
    gdk_window_get_origin(gtk_widget_get_window(toplevel), &ox, &oy);
    return {ox + tx, oy + ty};
}

ScreenPoint screenCentreOf(Gtk::Widget& widget) {
    // Lay out first, so a widget shown a moment ago has its real size.
    GtkWidget* toplevel = gtk_widget_get_toplevel(widget.gobj());
    if (GTK_IS_WINDOW(toplevel) && waitUntilViewable(toplevel)) gtk_container_check_resize(GTK_CONTAINER(toplevel));
    turnLoop();
    return screenPointOf(widget, widget.get_allocated_width() / 2.0, widget.get_allocated_height() / 2.0);
}

namespace {

// Where the widget stands on the screen and how big it is; none while it
// is not mapped in a shown window.
struct Placement {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const Placement&, const Placement&) = default;
};

std::optional<Placement> placementOf(GtkWidget* widget) {
    GtkWidget* toplevel = gtk_widget_get_toplevel(widget);
    if (!GTK_IS_WINDOW(toplevel) || !gtk_widget_get_mapped(widget)) return std::nullopt;
    GdkWindow* window = gtk_widget_get_window(toplevel);
    if (!window || !gdk_window_is_viewable(window)) return std::nullopt;
    int tx = 0, ty = 0;
    if (!gtk_widget_translate_coordinates(widget, toplevel, 0, 0, &tx, &ty)) return std::nullopt;
    int ox = 0, oy = 0;
    gdk_window_get_origin(window, &ox, &oy);
    return Placement{ox + tx, oy + ty, gtk_widget_get_allocated_width(widget), gtk_widget_get_allocated_height(widget)};
}

void layOut(GtkWidget* widget) {
    turnLoop();
    GtkWidget* toplevel = gtk_widget_get_toplevel(widget);
    if (GTK_IS_WINDOW(toplevel)) gtk_container_check_resize(GTK_CONTAINER(toplevel));
    turnLoop();
}

// Waits, turning the loop, until the widget is mapped and holds still: the
// same place and size across two frames of its window's clock, or for a
// while in which no frame came at all (nothing on the window moves). A
// sheet still rising, a page sliding in, a row still being laid out: a
// click sent before they stop lands where the widget is not any more.
// False when it never showed in time; a widget that keeps moving (content
// scrolling by itself) is taken as it is after a while.
// Set when the widget a wait is turning the loop for is destroyed: a page
// rebuilt meanwhile takes its old buttons with it, and gtkmm deletes their
// C++ side, so nothing may touch them after the wait.
struct DestroyWatch {
    explicit DestroyWatch(GtkWidget* widget) : _widget(widget) {
        g_object_ref(_widget);
        _handler = g_signal_connect(_widget, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer flag) {
                                        *static_cast<bool*>(flag) = true;
                                    }),
                                    &_destroyed);
    }
    ~DestroyWatch() {
        g_signal_handler_disconnect(_widget, _handler);
        g_object_unref(_widget);
    }
    DestroyWatch(const DestroyWatch&) = delete;
    DestroyWatch& operator=(const DestroyWatch&) = delete;
    bool destroyed() const { return _destroyed; }

private:
    GtkWidget* _widget;
    gulong _handler = 0;
    bool _destroyed = false;
};

enum class Settled { yes, neverShown, destroyed };




Settled settleOf(GtkWidget* widget) {
    const DestroyWatch watch(widget);
    constexpr auto kQuiet = std::chrono::milliseconds(50);
    const auto start = std::chrono::steady_clock::now();
    // A widget hidden itself (or under a hidden parent) is not about to show.
    const auto mappedBy = start + (gtk_widget_is_visible(widget) ? std::chrono::milliseconds(5000)
                                                                 : std::chrono::milliseconds(300));
    const auto stillBy = start + std::chrono::seconds(2);
    std::optional<Placement> last;
    gint64 lastFrame = -1;
    int framesStill = 0;
    auto quietSince = start;
    while (true) {
        layOut(widget);
        // Taken out of its window and held only by the wait: a rebuilt
        // layer dropped it, as good as destroyed.
        if (watch.destroyed() || (!gtk_widget_get_parent(widget) && !GTK_IS_WINDOW(widget))) {
            return Settled::destroyed;
        }
        const auto now = std::chrono::steady_clock::now();
        const auto placement = placementOf(widget);
        GdkFrameClock* clock = gtk_widget_get_frame_clock(widget);
        const gint64 frame = clock ? gdk_frame_clock_get_frame_counter(clock) : 0;
        if (!placement || placement != last) {
            last = placement;
            lastFrame = frame;
            framesStill = 0;
            quietSince = now;
        } else if (frame != lastFrame) {
            lastFrame = frame;
            ++framesStill;
            quietSince = now;
        }
        if (placement && (framesStill >= 2 || now - quietSince >= kQuiet)) return Settled::yes;
        if (!placement && now >= mappedBy) return Settled::neverShown;
        if (placement && now >= stillBy) return Settled::yes;
        g_usleep(2000);
    }
}

// True when a click at `at` reaches `widget`: the window under the point
// belongs to the widget, to one inside it, or to one it lies in (a widget
// without a window of its own). A sheet's scrim, a menu or a bar over it
// covers it.
bool reachesAt(GtkWidget* widget, ScreenPoint at) {
    GdkDisplay* display = gdk_display_get_default();
    GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (!pointer) return true;
    movePointerTo(at);
    GdkWindow* under = gdk_device_get_window_at_position(pointer, nullptr, nullptr);
    if (!under) return false;
    gpointer data = nullptr;
    gdk_window_get_user_data(under, &data);
    auto* owner = static_cast<GtkWidget*>(data);
    if (!owner) return false;
    return owner == widget || gtk_widget_is_ancestor(owner, widget) || gtk_widget_is_ancestor(widget, owner);
}

// Waits until the point of the widget is not covered by something over it
// (a sheet's scrim fading out, a bar sliding away). A click a test means to
// land on a covered widget goes there after a while, as before.
// False when the widget was destroyed meanwhile.
bool waitUntilReachable(GtkWidget* widget, double x, double y) {
    const DestroyWatch watch(widget);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < until && !watch.destroyed()) {
        int tx = 0, ty = 0;
        GtkWidget* toplevel = gtk_widget_get_toplevel(widget);
        GdkWindow* window = GTK_IS_WINDOW(toplevel) ? gtk_widget_get_window(toplevel) : nullptr;
        if (!window || !gtk_widget_translate_coordinates(widget, toplevel, static_cast<int>(x), static_cast<int>(y),
                                                         &tx, &ty)) {
            return !watch.destroyed();
        }
        int ox = 0, oy = 0;
        gdk_window_get_origin(window, &ox, &oy);
        if (reachesAt(widget, {ox + tx, oy + ty})) return true;
        g_usleep(5000);
        if (settleOf(widget) == Settled::destroyed) return false;
    }
    return !watch.destroyed();
}

bool placeable(Gtk::Widget& widget) {
    switch (settleOf(widget.gobj())) {
        case Settled::yes:
            return true;
        case Settled::neverShown:
            ADD_FAILURE() << "the widget '" << widget.get_name() << "' is not on the screen (unmapped)";
            return false;
        case Settled::destroyed:
            ADD_FAILURE() << "the widget was destroyed while it settled (its page was rebuilt)";
            return false;
    }
    return false;
}

bool readyAtCentre(Gtk::Widget& widget) {
    if (!placeable(widget)) return false;
    if (!waitUntilReachable(widget.gobj(), widget.get_allocated_width() / 2.0, widget.get_allocated_height() / 2.0)) {
        ADD_FAILURE() << "the widget was destroyed before it could be reached (its page was rebuilt)";
        return false;
    }
    return true;
}

}  // namespace

bool settles(Gtk::Widget& widget) { return settleOf(widget.gobj()) == Settled::yes; }

void movePointerTo(ScreenPoint point) {
    Display* display = xDisplay();
    if (!display) return;
    XTestFakeMotionEvent(display, -1, point.x, point.y, CurrentTime);
    flushInput();
}

namespace {

// The widget has settled: waits until (x, y) of it is not covered, then clicks there.
bool clickSettledAt(Gtk::Widget& widget, double x, double y, unsigned button) {
    Display* display = xDisplay();
    if (!display) {
        ADD_FAILURE() << "no X display";
        return false;
    }
    if (!waitUntilReachable(widget.gobj(), x, y)) {
        ADD_FAILURE() << "the widget was destroyed before it could be reached (its page was rebuilt)";
        return false;
    }
    const ScreenPoint at = screenPointOf(widget, x, y);
    if (testing::Test::HasFailure()) return false;
    movePointerTo(at);
    XTestFakeButtonEvent(display, button, True, CurrentTime);
    XTestFakeButtonEvent(display, button, False, CurrentTime);
    flushInput();
    return true;
}

bool pressSettledAt(Gtk::Widget& widget, double x, double y, unsigned button) {
    Display* display = xDisplay();
    if (!display) return false;
    if (!waitUntilReachable(widget.gobj(), x, y)) {
        ADD_FAILURE() << "the widget was destroyed before it could be reached (its page was rebuilt)";
        return false;
    }
    const ScreenPoint at = screenPointOf(widget, x, y);
    if (testing::Test::HasFailure()) return false;
    movePointerTo(at);
    XTestFakeButtonEvent(display, button, True, CurrentTime);
    flushInput();
    return true;
}

}  // namespace

bool clickAt(Gtk::Widget& widget, double x, double y, unsigned button) {
    if (!placeable(widget)) return false;
    return clickSettledAt(widget, x, y, button);
}

bool clickAt(Gtk::Widget& widget, unsigned button) {
    if (!placeable(widget)) return false;
    return clickSettledAt(widget, widget.get_allocated_width() / 2.0, widget.get_allocated_height() / 2.0, button);
}

bool doubleClickAt(Gtk::Widget& widget, unsigned button) {
    Display* display = xDisplay();
    if (!display || !readyAtCentre(widget)) return false;
    movePointerTo(screenCentreOf(widget));
    for (int i = 0; i < 2; ++i) {
        XTestFakeButtonEvent(display, button, True, CurrentTime);
        XTestFakeButtonEvent(display, button, False, CurrentTime);
    }
    flushInput();
    return true;
}

bool pressAt(Gtk::Widget& widget, double x, double y, unsigned button) {
    if (!placeable(widget)) return false;
    return pressSettledAt(widget, x, y, button);
}

bool pressAt(Gtk::Widget& widget, unsigned button) {
    if (!placeable(widget)) return false;
    return pressSettledAt(widget, widget.get_allocated_width() / 2.0, widget.get_allocated_height() / 2.0, button);
}

void releaseButton(unsigned button) {
    Display* display = xDisplay();
    if (!display) return;
    XTestFakeButtonEvent(display, button, False, CurrentTime);
    flushInput();
}

bool longPressAt(Gtk::Widget& widget, int holdMs, unsigned button) {
    if (!pressAt(widget, button)) return false;
    sleepTurning(holdMs);
    releaseButton(button);
    return true;
}

void dragFromTo(ScreenPoint from, ScreenPoint to, int steps, int pauseMs, unsigned button) {
    Display* display = xDisplay();
    if (!display) return;
    if (steps < 1) steps = 1;
    movePointerTo(from);
    XTestFakeButtonEvent(display, button, True, CurrentTime);
    flushInput();
    for (int i = 1; i <= steps; ++i) {
        const int x = from.x + (to.x - from.x) * i / steps;
        const int y = from.y + (to.y - from.y) * i / steps;
        XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
        flushInput();
        if (pauseMs > 0) sleepTurning(pauseMs);
    }
    XTestFakeButtonEvent(display, button, False, CurrentTime);
    flushInput();
}

bool dragFromTo(Gtk::Widget& from, Gtk::Widget& to, int steps, int pauseMs) {
    if (!readyAtCentre(from) || !placeable(to)) return false;
    const ScreenPoint a = screenCentreOf(from);
    const ScreenPoint b = screenCentreOf(to);
    if (testing::Test::HasFailure()) return false;
    dragFromTo(a, b, steps, pauseMs);
    return true;
}

bool scrollAt(Gtk::Widget& widget, int clicks) {
    Display* display = xDisplay();
    if (!display || !readyAtCentre(widget)) return false;
    movePointerTo(screenCentreOf(widget));
    const unsigned button = clicks > 0 ? 5 : 4;
    for (int i = 0; i < (clicks > 0 ? clicks : -clicks); ++i) {
        XTestFakeButtonEvent(display, button, True, CurrentTime);
        XTestFakeButtonEvent(display, button, False, CurrentTime);
        flushInput();
    }
    return true;
}

void scrollHere(int clicks) {
    Display* display = xDisplay();
    if (!display) {
        ADD_FAILURE() << "no X display to scroll on";
        return;
    }
    const unsigned button = clicks > 0 ? 5 : 4;
    for (int i = 0; i < (clicks > 0 ? clicks : -clicks); ++i) {
        XTestFakeButtonEvent(display, button, True, CurrentTime);
        XTestFakeButtonEvent(display, button, False, CurrentTime);
        flushInput();
    }
}

void focusWindowOf(Gtk::Widget& widget) {
    Display* display = xDisplay();
    GtkWidget* toplevel = gtk_widget_get_toplevel(widget.gobj());
    if (!display || !GTK_IS_WINDOW(toplevel) || !waitUntilViewable(toplevel)) {
        ADD_FAILURE() << "no shown window to give the keyboard to";
        return;
    }
    XSetInputFocus(display, GDK_WINDOW_XID(gtk_widget_get_window(toplevel)), RevertToPointerRoot, CurrentTime);
    flushInput();
    // GTK marks the window active on the focus-in that follows.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!gtk_window_has_toplevel_focus(GTK_WINDOW(toplevel)) && std::chrono::steady_clock::now() < until) {
        g_usleep(2000);
        flushInput();
    }
}

namespace {

// Notes when GDK hands the release of one key to GTK, from its making on.
// On a busy machine the key events of a stroke reach the app well after the
// server has taken them (seen after a change of the keyboard map): a stroke
// is done when its release has been handled. Watches at GDK's hand-over, so
// a release a sheet's key capture takes counts as well.
class KeyReleaseWatch {
public:
    explicit KeyReleaseWatch(KeyCode code);
    ~KeyReleaseWatch();
    KeyReleaseWatch(const KeyReleaseWatch&) = delete;
    KeyReleaseWatch& operator=(const KeyReleaseWatch&) = delete;
    bool seen() const { return _seen; }

private:
    static void onEvent(GdkEvent* event, gpointer self);
    KeyCode _code;
    bool _seen = false;
};

void awaitKeyRelease(const KeyReleaseWatch& watch);

}  // namespace

void pressKey(guint keyval, guint modifiers) {
    Display* display = xDisplay();
    if (!display) return;
    const KeyStroke stroke = strokeFor(display, static_cast<KeySym>(keyval));
    if (stroke.code == 0) {
        ADD_FAILURE() << "no key for keyval " << keyval;
        return;
    }
    const guint held = modifiers | (stroke.shift ? GDK_SHIFT_MASK : 0);
    KeyReleaseWatch watch(stroke.code);
    sendModifiers(display, held, true);
    XTestFakeKeyEvent(display, stroke.code, True, CurrentTime);
    XTestFakeKeyEvent(display, stroke.code, False, CurrentTime);
    sendModifiers(display, held, false);
    flushInput();
    awaitKeyRelease(watch);
}

void typeText(const std::string& text) {
    const char* p = text.c_str();
    const char* end = p + text.size();
    while (p < end) {
        const gunichar c = g_utf8_get_char_validated(p, end - p);
        if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) {
            ADD_FAILURE() << "typeText: not UTF-8";
            return;
        }
        guint keyval = c == '\n' ? GDK_KEY_Return : gdk_unicode_to_keyval(c);
        pressKey(keyval);
        p = g_utf8_next_char(p);
    }
}

bool clickAtNamedSibling(Gtk::Widget& widget, Gtk::Widget& within) {
    const std::string name = widget.get_name();
    Gtk::Widget* target = &widget;
    for (int look = 0; look < 5 && !settles(*target); ++look) {
        target = findNamedWidget<Gtk::Widget>(within, name);
        if (!target) {
            ADD_FAILURE() << name << " went away before it could be clicked";
            return false;
        }
    }
    if (!clickAt(*target)) {
        ADD_FAILURE() << name;
        return false;
    }
    return true;
}

namespace {

KeyReleaseWatch::KeyReleaseWatch(KeyCode code) : _code(code) {
    gdk_event_handler_set(&KeyReleaseWatch::onEvent, this, nullptr);
}

// GTK's own handler again, as gtk_init sets it.
KeyReleaseWatch::~KeyReleaseWatch() {
    gdk_event_handler_set([](GdkEvent* event, gpointer) { gtk_main_do_event(event); }, nullptr, nullptr);
}

void KeyReleaseWatch::onEvent(GdkEvent* event, gpointer self) {
    gtk_main_do_event(event);
    auto* watch = static_cast<KeyReleaseWatch*>(self);
    if (event->type == GDK_KEY_RELEASE && event->key.hardware_keycode == watch->_code) watch->_seen = true;
}

// Turns the loop until GTK has handled the key's release. A release whose
// window went away with the press (a dialog it closed) may never come:
// after a while the stroke counts as done.
void awaitKeyRelease(const KeyReleaseWatch& watch) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!watch.seen() && std::chrono::steady_clock::now() < until) {
        g_usleep(2000);
        flushInput();
    }
    // The modifiers' releases follow the key's.
    flushInput();
}

}  // namespace

}  // namespace bramet::test
