#include "support/x_input.hpp"

// Before Xlib: its "None" macro breaks gtest's own type named so.
#include <gtest/gtest.h>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>
#include <glib.h>
#include <gtk/gtk.h>

#include <chrono>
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

bool placeable(Gtk::Widget& widget) {
    turnLoop();
    if (!widget.get_mapped()) {
        ADD_FAILURE() << "the widget '" << widget.get_name() << "' is not on the screen (unmapped)";
        return false;
    }
    if (widget.get_allocated_width() <= 1 && widget.get_allocated_height() <= 1) {
        GtkWidget* toplevel = gtk_widget_get_toplevel(widget.gobj());
        if (GTK_IS_CONTAINER(toplevel)) gtk_container_check_resize(GTK_CONTAINER(toplevel));
        turnLoop();
    }
    return true;
}

}  // namespace

void movePointerTo(ScreenPoint point) {
    Display* display = xDisplay();
    if (!display) return;
    XTestFakeMotionEvent(display, -1, point.x, point.y, CurrentTime);
    flushInput();
}

bool clickAt(Gtk::Widget& widget, double x, double y, unsigned button) {
    Display* display = xDisplay();
    if (!display) {
        ADD_FAILURE() << "no X display";
        return false;
    }
    if (!placeable(widget)) return false;
    const ScreenPoint at = screenPointOf(widget, x, y);
    if (testing::Test::HasFailure()) return false;
    movePointerTo(at);
    XTestFakeButtonEvent(display, button, True, CurrentTime);
    XTestFakeButtonEvent(display, button, False, CurrentTime);
    flushInput();
    return true;
}

bool clickAt(Gtk::Widget& widget, unsigned button) {
    if (!placeable(widget)) return false;
    return clickAt(widget, widget.get_allocated_width() / 2.0, widget.get_allocated_height() / 2.0, button);
}

bool doubleClickAt(Gtk::Widget& widget, unsigned button) {
    Display* display = xDisplay();
    if (!display || !placeable(widget)) return false;
    movePointerTo(screenCentreOf(widget));
    for (int i = 0; i < 2; ++i) {
        XTestFakeButtonEvent(display, button, True, CurrentTime);
        XTestFakeButtonEvent(display, button, False, CurrentTime);
    }
    flushInput();
    return true;
}

bool pressAt(Gtk::Widget& widget, double x, double y, unsigned button) {
    Display* display = xDisplay();
    if (!display || !placeable(widget)) return false;
    const ScreenPoint at = screenPointOf(widget, x, y);
    if (testing::Test::HasFailure()) return false;
    movePointerTo(at);
    XTestFakeButtonEvent(display, button, True, CurrentTime);
    flushInput();
    return true;
}

bool pressAt(Gtk::Widget& widget, unsigned button) {
    if (!placeable(widget)) return false;
    return pressAt(widget, widget.get_allocated_width() / 2.0, widget.get_allocated_height() / 2.0, button);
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
    if (!placeable(from) || !placeable(to)) return false;
    const ScreenPoint a = screenCentreOf(from);
    const ScreenPoint b = screenCentreOf(to);
    if (testing::Test::HasFailure()) return false;
    dragFromTo(a, b, steps, pauseMs);
    return true;
}

bool scrollAt(Gtk::Widget& widget, int clicks) {
    Display* display = xDisplay();
    if (!display || !placeable(widget)) return false;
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

void pressKey(guint keyval, guint modifiers) {
    Display* display = xDisplay();
    if (!display) return;
    const KeyStroke stroke = strokeFor(display, static_cast<KeySym>(keyval));
    if (stroke.code == 0) {
        ADD_FAILURE() << "no key for keyval " << keyval;
        return;
    }
    const guint held = modifiers | (stroke.shift ? GDK_SHIFT_MASK : 0);
    sendModifiers(display, held, true);
    XTestFakeKeyEvent(display, stroke.code, True, CurrentTime);
    XTestFakeKeyEvent(display, stroke.code, False, CurrentTime);
    sendModifiers(display, held, false);
    flushInput();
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

}  // namespace bramet::test
