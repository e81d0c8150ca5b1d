#pragma once

// GtkOverlay gives a layer at least the height it needs at its narrowest
// width, where wrapping text takes more lines: at the width the layer really
// gets, its content is shorter and stands at the bottom of a taller layer
// window. The empty part above takes clicks meant for what lies under it,
// and in a pass-through layer GDK finds the window under the pointer as if
// the content stood at the layer's top, so a click on the content's button
// hits its background instead. Main thread only.

#include <gdkmm/rectangle.h>
#include <gtkmm/widget.h>

#include <algorithm>

namespace bramet {

// Cuts `allocation`, a bottom-aligned layer's place as GtkOverlay gave it,
// to the layer's height at the allocation's width, on the same bottom edge.
inline void fitLayerToItsHeight(Gtk::Widget& layer, Gdk::Rectangle& allocation) {
    int minimum = 0, natural = 0;
    layer.get_preferred_height_for_width(allocation.get_width(), minimum, natural);
    const int height = std::min(allocation.get_height(), std::max(minimum, natural));
    allocation.set_y(allocation.get_y() + allocation.get_height() - height);
    allocation.set_height(height);
}

}  // namespace bramet
