/*
 * Measures and paints the booklet number pill with Pango and cairo. Both methods build the text
 * layout through the same helper, and paint takes its size from measure, so the space a row
 * reserves matches what is drawn as long as both get the same number and font size.
 */
#include "features/collections/presentation/booklet_badge.hpp"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>

namespace bramet {
namespace {

// Cairo wants each channel from 0 to 1, so every byte is divided by 255; the top byte is the
// alpha.
void setBadgeSource(cairo_t* cr, std::uint32_t argb) {
    cairo_set_source_rgba(cr, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
                          ((argb >> 24) & 0xFF) / 255.0);
}

// Bold, tabular figures, one line.
PangoLayout* layoutFor(cairo_t* cr, const std::string& number, double fontSize) {
    // The caller owns the returned layout and must release it with g_object_unref.
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font = pango_font_description_from_string("Sans Bold");
    // Pango counts font sizes in 1/1024 of a point, so 12 becomes 12288.
    pango_font_description_set_size(font, static_cast<int>(fontSize * PANGO_SCALE));
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);
    PangoAttrList* attrs = pango_attr_list_new();
    // The list takes ownership of the attribute, so only the list is released below; the layout
    // keeps its own reference to that.
    pango_attr_list_insert(attrs, pango_attr_font_features_new("tnum=1"));
    pango_layout_set_attributes(layout, attrs);
    pango_attr_list_unref(attrs);
    pango_layout_set_single_paragraph_mode(layout, TRUE);
    pango_layout_set_text(layout, number.c_str(), -1);
    return layout;
}

// Two half circles of radius h / 2, which cairo joins with straight edges. The width must be at
// least the height, or the halves would cross.
void pillPath(cairo_t* cr, double x, double y, double w, double h) {
    const double r = h / 2;
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, M_PI / 2);
    cairo_arc(cr, x + r, y + r, r, M_PI / 2, 3 * M_PI / 2);
    cairo_close_path(cr);
}

}  // namespace

BookletBadgeSize BookletBadge::measure(cairo_t* cr, const std::string& number, double fontSize) {
    PangoLayout* layout = layoutFor(cr, number, fontSize);
    int w = 0, h = 0;
    pango_layout_get_pixel_size(layout, &w, &h);
    g_object_unref(layout);
    const double inner = w + 2 * kPadX;
    // A text 20 wide and 15 high gives 20 + 18 + 5 = 43 by 15 + 6 + 5 = 26. One 8 wide would give
    // 31 and is raised to the minimum of 34.
    return {std::max(kMinWidth, inner + 2 * kBorder), h + 2 * kPadY + 2 * kBorder};
}

void BookletBadge::paint(cairo_t* cr, double x, double y, const std::string& number, const BookletBadgeColors& colors,
                         double fontSize) {
    const BookletBadgeSize size = measure(cr, number, fontSize);
    cairo_save(cr);
    // The ring is the outer pill; the primary pill sits inside it.
    pillPath(cr, x, y, size.width, size.height);
    setBadgeSource(cr, colors.surfaceContainerLow);
    cairo_fill(cr);
    pillPath(cr, x + kBorder, y + kBorder, size.width - 2 * kBorder, size.height - 2 * kBorder);
    setBadgeSource(cr, colors.primary);
    cairo_fill(cr);

    PangoLayout* layout = layoutFor(cr, number, fontSize);
    int w = 0, h = 0;
    pango_layout_get_pixel_size(layout, &w, &h);
    setBadgeSource(cr, colors.onPrimary);
    // Centring on the outer size keeps a short number in the middle when the minimum width
    // applies.
    cairo_move_to(cr, x + (size.width - w) / 2, y + (size.height - h) / 2);
    pango_cairo_show_layout(cr, layout);
    g_object_unref(layout);
    cairo_restore(cr);
}

}  // namespace bramet
