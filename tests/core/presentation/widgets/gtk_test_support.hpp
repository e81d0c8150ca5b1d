#pragma once

// GTK for the widget tests: initialised once (skipped without a display),
// plus synthesized clicks delivered as the window would deliver them. Keys go
// through the X server (support/x_input.hpp).

#include <gdk/gdk.h>
#include <glib.h>
#include <gtk/gtk.h>
#include <gtkmm/main.h>
#include <gtkmm/container.h>
#include <gtkmm/widget.h>
#include <cairomm/context.h>
#include <cairomm/surface.h>

#include <algorithm>
#include <string>

namespace bramet::test {

inline bool gtkAvailable() {
    static const bool ok = [] {
        Gtk::Main::init_gtkmm_internals();
        if (!gtk_init_check(nullptr, nullptr)) return false;
        // Motions jump in tests: frame times are not ours to step.
        g_object_set(gtk_settings_get_default(), "gtk-enable-animations", FALSE, nullptr);
        return true;
    }();
    return ok;
}

#define BRAMET_REQUIRE_GTK() \
    if (!::bramet::test::gtkAvailable()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)"

// Runs every pending main-loop source (draws, idles) without waiting.
inline void pumpPending() {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

// Runs pending sources, then lays out every toplevel now instead of waiting
// for the frame clock's next tick.
inline void settle() {
    pumpPending();
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* l = toplevels; l; l = l->next) {
        if (gtk_widget_get_visible(GTK_WIDGET(l->data))) gtk_container_check_resize(GTK_CONTAINER(l->data));
    }
    g_list_free(toplevels);
    pumpPending();
}

inline GdkDevice* pointerDevice() {
    return gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default()));
}

inline GdkDevice* keyboardDevice() {
    return gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default()));
}

// Xvfb has no window manager to make a window active: tell it so, as the
// X server would, so its focus widget has the focus.
inline void activateWindow(Gtk::Widget& anyWidgetInIt) {
    GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(anyWidgetInIt.gobj()));
    GdkWindow* window = gtk_widget_get_window(toplevel);
    if (!window) return;
    GdkEvent* event = gdk_event_new(GDK_FOCUS_CHANGE);
    event->focus_change.window = GDK_WINDOW(g_object_ref(window));
    event->focus_change.send_event = TRUE;
    event->focus_change.in = TRUE;
    gdk_event_set_device(event, keyboardDevice());
    gtk_main_do_event(event);
    gdk_event_free(event);
}

// The GdkWindow that receives `widget`'s pointer events, and whether
// coordinates in it are the widget's own: an input-only window of its own
// (an event box) or its drawing window, else the parent's window.
inline GdkWindow* pointerWindowOf(Gtk::Widget& widget, bool& local) {
    GtkWidget* w = GTK_WIDGET(widget.gobj());
    GdkWindow* window = gtk_widget_get_window(w);
    local = gtk_widget_get_has_window(w);
    if (local) return window;
    for (GList* l = gdk_window_peek_children(window); l; l = l->next) {
        gpointer owner = nullptr;
        gdk_window_get_user_data(GDK_WINDOW(l->data), &owner);
        if (owner == w && gdk_window_is_visible(GDK_WINDOW(l->data))) {
            local = true;
            return GDK_WINDOW(l->data);
        }
    }
    return window;
}

// The window for a pointer event at (x, y) in `widget`'s coordinates, with
// (x, y) moved into that window's coordinates.
inline GdkWindow* pointerTarget(Gtk::Widget& widget, double& x, double& y) {
    bool local = false;
    GdkWindow* window = pointerWindowOf(widget, local);
    if (!local) {
        GtkAllocation alloc;
        gtk_widget_get_allocation(GTK_WIDGET(widget.gobj()), &alloc);
        x += alloc.x;
        y += alloc.y;
    }
    return window;
}

// A button event at (x, y) in `window`'s coordinates.
inline void sendButtonTo(GdkWindow* window, GdkEventType type, double x, double y, guint button = 1,
                         guint32 time = 0) {
    GdkEvent* event = gdk_event_new(type);
    event->button.window = GDK_WINDOW(g_object_ref(window));
    event->button.send_event = TRUE;
    event->button.time = time;
    event->button.x = x;
    event->button.y = y;
    event->button.button = button;
    event->button.state = type == GDK_BUTTON_RELEASE ? (button == 1 ? GDK_BUTTON1_MASK : GDK_BUTTON3_MASK) : 0;
    gdk_event_set_device(event, pointerDevice());
    gtk_main_do_event(event);
    gdk_event_free(event);
}

// A button event at (x, y) in `widget`'s own coordinates.
inline void sendButton(Gtk::Widget& widget, GdkEventType type, double x, double y, guint button = 1,
                       guint32 time = 0) {
    GdkWindow* window = pointerTarget(widget, x, y);
    sendButtonTo(window, type, x, y, button, time);
}

// The alpha of the pixel at (x, y) of `widget` drawn alone on a clear surface.
inline double alphaAt(Gtk::Widget& widget, int x, int y) {
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, widget.get_allocated_width(),
                                               std::max(1, widget.get_allocated_height()));
    auto cr = Cairo::Context::create(surface);
    gtk_widget_draw(GTK_WIDGET(widget.gobj()), cr->cobj());
    surface->flush();
    const unsigned char* p = surface->get_data() + y * surface->get_stride() + x * 4;
    return p[3] / 255.0;
}

// A wheel or touchpad scroll at (x, y) of `widget`, delivered as the window would.
// `isStop` marks the touchpad's last event, when the fingers lift.
inline void sendScroll(Gtk::Widget& widget, double x, double y, GdkScrollDirection direction, double dx = 0,
                       double dy = 0, GdkModifierType state = GdkModifierType(0), bool isStop = false) {
    GdkWindow* window = pointerTarget(widget, x, y);
    GdkEvent* event = gdk_event_new(GDK_SCROLL);
    event->scroll.window = GDK_WINDOW(g_object_ref(window));
    event->scroll.send_event = TRUE;
    event->scroll.x = x;
    event->scroll.y = y;
    event->scroll.direction = direction;
    event->scroll.delta_x = dx;
    event->scroll.delta_y = dy;
    event->scroll.state = state;
    event->scroll.is_stop = isStop;
    gdk_event_set_device(event, pointerDevice());
    gtk_main_do_event(event);
    gdk_event_free(event);
}

// A pointer motion with the first button held, at (x, y) in `widget`'s coordinates.
inline void sendDragMotion(Gtk::Widget& widget, double x, double y, guint32 time) {
    GdkWindow* window = pointerTarget(widget, x, y);
    GdkEvent* event = gdk_event_new(GDK_MOTION_NOTIFY);
    event->motion.window = GDK_WINDOW(g_object_ref(window));
    event->motion.x = x;
    event->motion.y = y;
    event->motion.time = time;
    event->motion.state = GDK_BUTTON1_MASK;
    event->motion.send_event = TRUE;
    gdk_event_set_device(event, pointerDevice());
    gtk_main_do_event(event);
    gdk_event_free(event);
}

// The first widget named `name` in `root`'s tree (depth first), or none.
inline Gtk::Widget* findByName(Gtk::Widget& root, const std::string& name) {
    if (root.get_name() == name) return &root;
    auto* container = dynamic_cast<Gtk::Container*>(&root);
    if (!container) return nullptr;
    for (auto* child : container->get_children()) {
        if (auto* found = findByName(*child, name)) return found;
    }
    return nullptr;
}

inline void click(Gtk::Widget& widget, double x, double y, guint button = 1, guint32 time = 100) {
    sendButton(widget, GDK_BUTTON_PRESS, x, y, button, time);
    sendButton(widget, GDK_BUTTON_RELEASE, x, y, button, time + 20);
}

}  // namespace bramet::test
