#pragma once

// PaintLayer: a drawing area that paints into its parent's window instead of
// a window of its own. A drawing area's own window takes every pointer event
// over its whole size, even inside an overlay child marked pass-through (that
// only lets events through to windows underneath when no child window of the
// layer is hit), so a fade or shadow floating over a list would swallow the
// clicks meant for the rows it tints. Main thread only.

#include <gtkmm/drawingarea.h>

namespace bramet {

class PaintLayer : public Gtk::DrawingArea {
public:
    PaintLayer() { set_has_window(false); }
};

}  // namespace bramet
