/*
 * Strokes a rounded outline inside a box and ties it to a widget's draw and focus signals. The
 * handlers stay connected for the widget's life, so each further showFocusRing() call on one
 * widget would add another ring painted over the first.
 */
#include "core/presentation/widgets/focus_ring.hpp"

#include <gtkmm/widget.h>

#include "core/presentation/widgets/style_colors.hpp"
#include "core/theme/cairo_color.hpp"

namespace bramet {

void paintFocusRing(const Cairo::RefPtr<Cairo::Context>& cr, const Gdk::RGBA& color, double x, double y,
                    double width, double height) {
    // A stroke is centred on its path: with width 2 the inset is 2, so the line covers 1 to 3
    // pixels from the edge.
    const double inset = kFocusRingWidth / 2 + 1;
    const double w = width - 2 * inset;
    const double h = height - 2 * inset;
    // A box 4 pixels or less in either direction has no room for a ring.
    if (w <= 0 || h <= 0) return;
    x += inset;
    y += inset;
    cr->save();
    cr->set_source_rgba(color.get_red(), color.get_green(), color.get_blue(), color.get_alpha());
    cr->set_line_width(kFocusRingWidth);
    roundedRectPath(cr->cobj(), x, y, w, h, kFocusRingRadius);
    cr->stroke();
    cr->restore();
}

void showFocusRing(Gtk::Widget& widget) {
    widget.add_events(Gdk::FOCUS_CHANGE_MASK);
    // After the widget's own drawing, so the ring lies over its children.
    widget.signal_draw().connect(
        [&widget](const Cairo::RefPtr<Cairo::Context>& cr) {
            // The window's focus widget, whether or not the window is active (as the list's cursor).
            if (widget.is_focus())
                paintFocusRing(cr, styleColor(widget, "primary"), 0, 0, widget.get_allocated_width(),
                               widget.get_allocated_height());
            // False lets the remaining draw handlers run.
            return false;
        },
        true);
    widget.signal_focus_in_event().connect([&widget](GdkEventFocus*) {
        widget.queue_draw();
        return false;
    });
    widget.signal_focus_out_event().connect([&widget](GdkEventFocus*) {
        widget.queue_draw();
        return false;
    });
}

}  // namespace bramet
