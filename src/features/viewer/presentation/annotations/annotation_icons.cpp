/*
 * Paints the three tool pictures in a single colour, stroking outlines and filling the solid
 * parts. Each painter moves and turns the frame so that its shapes keep simple coordinates, and
 * restores the context at the end, so the caller's transform, colour and line settings survive.
 */
#include "features/viewer/presentation/annotations/annotation_icons.hpp"

#include <numbers>

namespace bramet {

namespace {

void setArgb(cairo_t* cr, std::uint32_t argb) {
    cairo_set_source_rgba(cr, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
                          ((argb >> 24) & 0xFF) / 255.0);
}

// With right set to false the two right corners stay square. The new sub-path keeps cairo from
// joining the first arc to an earlier point; after that each arc draws the straight edge leading
// to it.
void roundedRect(cairo_t* cr, double x0, double y0, double x1, double y1, double r, bool right = true) {
    const double pi = std::numbers::pi;
    cairo_new_sub_path(cr);
    if (right) {
        cairo_arc(cr, x1 - r, y0 + r, r, -pi / 2, 0);
        cairo_arc(cr, x1 - r, y1 - r, r, 0, pi / 2);
    } else {
        cairo_line_to(cr, x1, y0);
        cairo_line_to(cr, x1, y1);
    }
    cairo_arc(cr, x0 + r, y1 - r, r, pi / 2, pi);
    cairo_arc(cr, x0 + r, y0 + r, r, pi, 3 * pi / 2);
    cairo_close_path(cr);
}

}  // namespace

void paintPenGlyph(cairo_t* cr, std::uint32_t argb) {
    // A pen laid from the lower left to the upper right, its nib at the lower left.
    cairo_save(cr);
    setArgb(cr, argb);
    cairo_translate(cr, 12, 12);
    // After this turn negative x points to the lower left: the nib's tip at (-10, 0) lands near
    // (4.9, 19.1) in the box.
    cairo_rotate(cr, -std::numbers::pi / 4);
    cairo_set_line_width(cr, 2);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_rectangle(cr, -4, -2.5, 13, 5);
    cairo_stroke(cr);
    cairo_move_to(cr, -4, -2.5);
    cairo_line_to(cr, -10, 0);
    cairo_line_to(cr, -4, 2.5);
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_restore(cr);
}

void paintHighlighterGlyph(cairo_t* cr, std::uint32_t argb) {
    // A marker with a broad chisel tip over a line of ink.
    cairo_save(cr);
    setArgb(cr, argb);
    cairo_set_line_width(cr, 2);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_save(cr);
    cairo_translate(cr, 13, 10);
    cairo_rotate(cr, -std::numbers::pi / 4);
    cairo_rectangle(cr, -2, -4, 10, 8);
    cairo_stroke(cr);
    cairo_move_to(cr, -2, -4);
    cairo_line_to(cr, -7, -2.5);
    cairo_line_to(cr, -7, 2.5);
    cairo_line_to(cr, -2, 4);
    cairo_close_path(cr);
    cairo_fill(cr);
    // Drops the tilt, so the line of ink lies level in box coordinates.
    cairo_restore(cr);
    cairo_rectangle(cr, 2, 19, 12, 3);
    cairo_fill(cr);
    cairo_restore(cr);
}

void paintEraserIcon(cairo_t* cr, std::uint32_t argb) {
    cairo_save(cr);
    setArgb(cr, argb);
    cairo_translate(cr, 12, 11);
    cairo_rotate(cr, -std::numbers::pi / 4);
    cairo_set_line_width(cr, 2);
    roundedRect(cr, -10, -5, 10, 5, 2.5);
    cairo_stroke(cr);
    // The tip: the left end filled.
    cairo_new_path(cr);
    roundedRect(cr, -10, -5, -2, 5, 2.5, false);
    cairo_fill(cr);
    // Undoes the tilt but keeps the shifted origin: the line runs from (9, 21) to (21, 21).
    cairo_rotate(cr, std::numbers::pi / 4);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_move_to(cr, -3, 10);
    cairo_line_to(cr, 9, 10);
    cairo_stroke(cr);
    cairo_restore(cr);
}

}  // namespace bramet
