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

}  // namespace bramet::bench
