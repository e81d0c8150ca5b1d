/*
 * Turns a sheet text style into Pango settings. prepareSheetContext() sets up a context once,
 * sheetFont() builds the font description, and setSheetText() puts font, attributes and text on a
 * layout made from such a context.
 */
#include "features/viewer/presentation/paint/pango_text.hpp"

#include <pango/pangocairo.h>

namespace bramet {

void prepareSheetContext(PangoContext* context) {
    cairo_font_options_t* options = cairo_font_options_create();
    // Hinting would snap advances and outlines to the pixel grid; with it off, and glyph positions
    // left unrounded below, widths keep their fractions.
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    pango_cairo_context_set_font_options(context, options);
    cairo_font_options_destroy(options);
    pango_context_set_round_glyph_positions(context, FALSE);
}

// The caller owns the result and must free it with pango_font_description_free().
PangoFontDescription* sheetFont(const SheetTextStyle& style, const FontFamilies& families) {
    PangoFontDescription* desc = pango_font_description_new();
    pango_font_description_set_family(
        desc, style.family == FontFamily::monospace ? families.monospace.c_str() : families.text.c_str());
    // Pango counts in 1/1024 units, so a size of 16 is passed as 16384; absolute means pixels, not
    // points.
    pango_font_description_set_absolute_size(desc, style.size * PANGO_SCALE);
    pango_font_description_set_weight(desc, static_cast<PangoWeight>(style.weight));
    pango_font_description_set_style(desc, style.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    return desc;
}

void setSheetText(PangoLayout* layout, std::string_view text, const SheetTextStyle& style, const FontFamilies& families) {
    PangoFontDescription* desc = sheetFont(style, families);
    pango_layout_set_font_description(layout, desc);
    pango_font_description_free(desc);
    // A new list on each call replaces the old one, so a reused layout keeps nothing of its
    // previous style. Inserted attributes belong to the list and cover the whole text.
    PangoAttrList* attrs = pango_attr_list_new();
    if (style.letterSpacing != 0) {
        pango_attr_list_insert(attrs, pango_attr_letter_spacing_new(static_cast<int>(style.letterSpacing * PANGO_SCALE)));
    }
    if (style.tabularFigures) pango_attr_list_insert(attrs, pango_attr_font_features_new("tnum 1"));
    if (style.underline) pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    if (style.strikethrough) pango_attr_list_insert(attrs, pango_attr_strikethrough_new(TRUE));
    pango_layout_set_attributes(layout, attrs);
    pango_attr_list_unref(attrs);
    pango_layout_set_width(layout, -1);
    pango_layout_set_single_paragraph_mode(layout, TRUE);
    // The length is passed because a string_view need not end in a null byte.
    pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
}

}  // namespace bramet
