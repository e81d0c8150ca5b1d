/*
 * Draws icons in two ways: as glyphs of the symbol font, which shapes an icon's name into one
 * picture, and as cairo paths on a 24 by 24 grid. The label widget keeps a name and a size, and
 * its setters pass through one refresh that rebuilds attributes, text and requested size together.
 * The two painters keep nothing between calls and wrap their changes of colour, scale and operator
 * in a save and restore, so the caller's drawing settings come back.
 */
#include "core/theme/app_icon.hpp"

#include <pango/pangocairo.h>
#include <pangomm/attributes.h>

#include "core/theme/cairo_color.hpp"

#include <cmath>
#include <numbers>

namespace bramet {

namespace {

// The caller owns the result and must free it. Absolute sizes are in Pango units and ignore the
// screen's font resolution: 24 becomes 24 * 1024 = 24576.
PangoFontDescription* iconFont(double size) {
    PangoFontDescription* font = pango_font_description_new();
    pango_font_description_set_family(font, kMaterialSymbolsFamily);
    pango_font_description_set_absolute_size(font, size * PANGO_SCALE);
    return font;
}

}  // namespace

// The setters skip equal values, so the first refresh has to happen here, once both members are
// set.
AppIcon::AppIcon(std::string_view name, double size) : _name(name), _size(size) {
    get_style_context()->add_class("app-icon");
    set_halign(Gtk::ALIGN_CENTER);
    set_valign(Gtk::ALIGN_CENTER);
    refresh();
}

void AppIcon::setIcon(std::string_view name) {
    if (name == _name) return;
    _name = name;
    refresh();
}

void AppIcon::setSize(double size) {
    if (size == _size) return;
    _size = size;
    refresh();
}

void AppIcon::refresh() {
    // Attributes rather than CSS: the window's font family must not reach the icon.
    Pango::AttrList attributes;
    auto family = Pango::Attribute::create_attr_family(kMaterialSymbolsFamily);
    attributes.insert(family);
    // Rounded to whole Pango units, not whole pixels, so a size of 18.5 is kept exactly as 18944.
    auto size = Pango::Attribute::create_attr_size_absolute(static_cast<int>(std::lround(_size * PANGO_SCALE)));
    attributes.insert(size);
    set_attributes(attributes);
    set_text(_name);
    // Rounded up, so that a size of 18.5 asks for 19 pixels and the glyph is not cut. This is a
    // minimum; a larger allocation centres the icon.
    set_size_request(static_cast<int>(std::ceil(_size)), static_cast<int>(std::ceil(_size)));
}

void paintAppIcon(cairo_t* cr, std::string_view name, double x, double y, double size, color::Argb argb) {
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font = iconFont(size);
    pango_layout_set_font_description(layout, font);
    // The length is passed because a string view need not end in a null byte.
    pango_layout_set_text(layout, name.data(), static_cast<int>(name.size()));
    int width = 0, height = 0;
    pango_layout_get_pixel_size(layout, &width, &height);
    cairo_save(cr);
    setSourceArgb(cr, argb);
    // Half of the spare room goes on each side: a glyph 20 wide in a square of 24 at x = 10 starts
    // at 12. A layout larger than the square gives a negative offset and spills evenly.
    cairo_move_to(cr, x + (size - width) / 2.0, y + (size - height) / 2.0);
    pango_cairo_show_layout(cr, layout);
    cairo_restore(cr);
    pango_font_description_free(font);
    g_object_unref(layout);
}

void paintBrametIcon(cairo_t* cr, BrametIcon icon, double x, double y, double size, color::Argb argb) {
    cairo_save(cr);
    cairo_translate(cr, x, y);
    // From here on all coordinates, line widths and font sizes are in grid units; at size 48 a
    // line of width 2 comes out 4 wide.
    cairo_scale(cr, size / 24.0, size / 24.0);
    setSourceArgb(cr, argb);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    switch (icon) {
        case BrametIcon::guitar:
        case BrametIcon::bass: {
            const bool bass = icon == BrametIcon::bass;
            // Body: two rounded lobes, lower one larger.
            cairo_new_path(cr);
            // An arc is joined by a line to any current point, so the path is emptied first. Each
            // fill empties it again, which keeps the two lobes separate.
            cairo_arc(cr, 9.0, 16.0, 5.5, 0, 2 * std::numbers::pi);
            cairo_fill(cr);
            cairo_arc(cr, 12.0, 12.0, 3.8, 0, 2 * std::numbers::pi);
            cairo_fill(cr);
            // Sound hole.
            cairo_set_source_rgba(cr, 0, 0, 0, 0);
            // CLEAR makes the disc transparent whatever the source is. Operator and colour must
            // both be put back before the neck, or it would erase too.
            cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
            cairo_arc(cr, 10.0, 14.5, 1.6, 0, 2 * std::numbers::pi);
            cairo_fill(cr);
            cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
            setSourceArgb(cr, argb);
            // Neck up and to the right; the bass has a longer one.
            cairo_set_line_width(cr, 2.2);
            cairo_move_to(cr, 12.5, 11.5);
            cairo_line_to(cr, bass ? 21.0 : 19.0, bass ? 3.0 : 5.0);
            cairo_stroke(cr);
            // Head.
            cairo_set_line_width(cr, 3.2);
            // The head starts half a unit back along the neck's own diagonal (x + y = 24), so the
            // two strokes overlap without a gap.
            cairo_move_to(cr, bass ? 20.5 : 18.5, bass ? 3.5 : 5.5);
            cairo_line_to(cr, bass ? 22.5 : 20.5, bass ? 1.5 : 3.5);
            cairo_stroke(cr);
            break;
        }
        case BrametIcon::metronome: {
            // A trapezoid body with a pendulum arm.
            cairo_set_line_width(cr, 2.0);
            cairo_move_to(cr, 9.0, 3.0);
            cairo_line_to(cr, 15.0, 3.0);
            cairo_line_to(cr, 19.5, 21.0);
            cairo_line_to(cr, 4.5, 21.0);
            cairo_close_path(cr);
            cairo_stroke(cr);
            cairo_move_to(cr, 6.0, 16.0);
            cairo_line_to(cr, 18.0, 16.0);
            cairo_stroke(cr);
            cairo_move_to(cr, 12.0, 16.0);
            cairo_line_to(cr, 18.5, 6.0);
            cairo_stroke(cr);
            // The weight sits on the arm: at height 9.5 the line from (12, 16) to (18.5, 6) passes
            // x = 16.2.
            cairo_arc(cr, 16.2, 9.5, 1.6, 0, 2 * std::numbers::pi);
            cairo_fill(cr);
            break;
        }
        case BrametIcon::back10: {
            // A counter-clockwise arrow round "10".
            cairo_set_line_width(cr, 2.0);
            // From the top, the long way round to just above the right side.
            cairo_arc_negative(cr, 12.0, 13.0, 8.0, -std::numbers::pi / 2.0, -2.0 * std::numbers::pi + 0.35);
            // With y pointing down, falling angles turn counter-clockwise on screen. The arc
            // starts at (12, 5) and sweeps about 250 degrees.
            cairo_stroke(cr);
            // The arrowhead's base is centred on the arc's start at (12, 5) and its tip points
            // left, the way the arc sets off.
            cairo_move_to(cr, 12.0, 2.0);
            cairo_line_to(cr, 8.5, 5.0);
            cairo_line_to(cr, 12.0, 8.0);
            cairo_close_path(cr);
            cairo_fill(cr);
            PangoLayout* layout = pango_cairo_create_layout(cr);
            PangoFontDescription* font = pango_font_description_from_string("Sans Bold");
            pango_font_description_set_absolute_size(font, 7.5 * PANGO_SCALE);
            pango_layout_set_font_description(layout, font);
            pango_layout_set_text(layout, "10", 2);
            int w = 0, h = 0;
            pango_layout_get_pixel_size(layout, &w, &h);
            cairo_move_to(cr, 12.0 - w / 2.0, 13.0 - h / 2.0);
            pango_cairo_show_layout(cr, layout);
            pango_font_description_free(font);
            g_object_unref(layout);
            break;
        }
    }
    cairo_restore(cr);
}

}  // namespace bramet
