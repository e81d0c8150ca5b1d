#pragma once

// Colours for the cairo painters of the shared widgets, read by role name
// from the widget's CSS (the theme defines `@primary`, `@surface`, … as
// named colours). Before a theme is loaded GTK's own colours stand in.
// Main thread only.

#include <gdkmm/rgba.h>

#include <string>

namespace Gtk {
class Widget;
}

namespace bramet {

// `role` as the theme names it ("primary", "on_surface", "outline_variant", …).
Gdk::RGBA styleColor(Gtk::Widget& widget, const std::string& role);

}  // namespace bramet
