#pragma once

// GTK set-up and event helpers of the shell's GUI tests.

#include <cairo.h>
#include <gdk/gdk.h>
#include <gtest/gtest.h>
#include <gtkmm/container.h>
#include <gtkmm/main.h>
#include <gtkmm/offscreenwindow.h>
#include <gtkmm/settings.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/main_loop_pump.hpp"

#include "core/utils/main_thread_io.hpp"

namespace bramet::test {

// Skips the test without a display; animations off so stacks switch at once.
inline bool initGtkForTest() {
    if (!gtk_init_check(nullptr, nullptr)) return false;
    Gtk::Main::init_gtkmm_internals();
    Gtk::Settings::get_default()->property_gtk_enable_animations() = false;
    markMainThread();
    setBlockingIoListener([](std::string_view what) {
        ADD_FAILURE() << "blocking work on the GTK main thread: " << what;
    });
    return true;
}

// The first widget of type T named `name` in the tree under `root`, or null.
template <typename T>
T* findNamedWidget(Gtk::Widget& root, const std::string& name) {
    if (root.get_name() == name) {
        if (auto* t = dynamic_cast<T*>(&root)) return t;
    }
    if (auto* container = dynamic_cast<Gtk::Container*>(&root)) {
        for (auto* child : container->get_children()) {
            if (auto* found = findNamedWidget<T>(*child, name)) return found;
        }
    }
    return nullptr;
}

// Runs what is pending on the main loop.
inline void pumpIdle() {
    while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
}

// Runs what is pending, then the window's layout. GTK lays a window out on
// its next frame clock tick, which may still be ahead when the loop has
// nothing pending: a widget just shown keeps its 1x1 allocation until then,
// and a click on it in the meantime is one no person could make.
inline void settleLayout(Gtk::Window& window) {
    pumpIdle();
    window.check_resize();
    pumpIdle();
}

// Draws a window (off-screen or shown) at its device scale into
// <build>/screenshots/<folder>/<name>[@<scale>x].png, for a person to look at.
inline void writeWindowPng(Gtk::Window& window, const std::string& folder, const std::string& name) {
    // A theme switch leaves a layout pending: do it before drawing.
    settleLayout(window);
    int w = window.get_allocated_width(), h = window.get_allocated_height();
    int scale = window.get_scale_factor();
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w * scale, h * scale);
    cairo_surface_set_device_scale(surface, scale, scale);
    cairo_t* cr = cairo_create(surface);
    gtk_widget_draw(GTK_WIDGET(window.gobj()), cr);
    cairo_destroy(cr);
    const char* binary = std::getenv("BRAMET_BINARY_DIR");
    auto dir = std::filesystem::path(binary ? binary : ".") / "screenshots" / folder;
    std::filesystem::create_directories(dir);
    auto file = dir / (name + (scale > 1 ? "@" + std::to_string(scale) + "x" : std::string()) + ".png");
    EXPECT_EQ(cairo_surface_write_to_png(surface, file.c_str()), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(surface);
}

inline GdkEventKey keyEvent(guint keyval, guint state = 0, guint16 keycode = 9) {
    GdkEventKey e{};
    e.type = GDK_KEY_PRESS;
    e.keyval = keyval;
    e.state = state;
    e.hardware_keycode = keycode;
    return e;
}

}  // namespace bramet::test
