#pragma once

// GTK for the benchmarks that draw widgets: set up once; false without a display.

#include <gtk/gtk.h>
#include <gtkmm/main.h>

namespace bramet::bench {

inline bool gtkReady() {
    static const bool ok = [] {
        Gtk::Main::init_gtkmm_internals();
        return static_cast<bool>(gtk_init_check(nullptr, nullptr));
    }();
    return ok;
}

// Runs every main-loop source that is ready now, without waiting.
inline void drainMainLoop() {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

}  // namespace bramet::bench
