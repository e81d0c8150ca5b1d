#pragma once

// Moves the keyboard focus without scrolling the lists around the widget.
// A viewport scrolls to its newly focused child; a row that was just built
// and has no place yet stands at the top for that moment, so handing it the
// focus back (after a sheet closes, after a rebuild) would throw its list
// back to the top. Main thread only.

#include <gtk/gtk.h>
#include <gtkmm/widget.h>

namespace bramet {

void grabFocusInPlace(GtkWidget* widget);
inline void grabFocusInPlace(Gtk::Widget& widget) { grabFocusInPlace(widget.gobj()); }

}  // namespace bramet
