#pragma once

// GTK set-up and event helpers of the shell's GUI tests.

#include <gdk/gdk.h>
#include <gtest/gtest.h>
#include <gtkmm/main.h>
#include <gtkmm/settings.h>

#include "support/main_loop_pump.hpp"

namespace bramet::test {

// Skips the test without a display; animations off so stacks switch at once.
inline bool initGtkForTest() {
    if (!gtk_init_check(nullptr, nullptr)) return false;
    Gtk::Main::init_gtkmm_internals();
    Gtk::Settings::get_default()->property_gtk_enable_animations() = false;
    return true;
}

// Runs what is pending on the main loop.
inline void pumpIdle() {
    while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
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
