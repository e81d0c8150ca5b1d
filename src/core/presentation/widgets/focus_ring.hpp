#pragma once

// The keyboard focus ring of list rows: a rounded outline in the theme's
// primary colour just inside the row, the same on painted rows (the library
// list, the search's artist rows) and on rows made of widgets (setlist rows).
// Main thread only.

#include <cairomm/context.h>
#include <gdkmm/rgba.h>

namespace Gtk {
class Widget;
}

namespace bramet {

inline constexpr double kFocusRingWidth = 2.0;
inline constexpr double kFocusRingRadius = 8.0;

// The ring inside the box (x, y, width, height).
void paintFocusRing(const Cairo::RefPtr<Cairo::Context>& cr, const Gdk::RGBA& color, double x, double y,
                    double width, double height);

// Draws the ring over `widget` and its children while it is the window's focus widget, and
// redraws it when the focus comes or goes.
void showFocusRing(Gtk::Widget& widget);

}  // namespace bramet
