/*
 * Measures text widths and font ascent and descent on one reused layout, in pixels. Both results
 * are cached without the font families in the request, so a change of families or installed fonts
 * must go through setFamilies() or fontsChanged(), which empty both caches.
 */
#include "features/viewer/presentation/paint/pango_text_measurer.hpp"

#include <pango/pangocairo.h>

namespace bramet {

PangoTextMeasurer::PangoTextMeasurer(FontFamilies families) : _families(std::move(families)) {
    _context = pango_font_map_create_context(pango_cairo_font_map_get_default());
    prepareSheetContext(_context);
    _layout = pango_layout_new(_context);
}

PangoTextMeasurer::~PangoTextMeasurer() {
    g_object_unref(_layout);
    g_object_unref(_context);
}

double PangoTextMeasurer::width(std::string_view text, const SheetTextStyle& style) {
    return _widths.get(text, style, [this](std::string_view t, const SheetTextStyle& s) {
        setSheetText(_layout, t, s, _families);
        PangoRectangle logical;
        // The logical width, unlike the ink width, includes the space around the glyphs; 5120
        // Pango units are 5 pixels.
        pango_layout_get_extents(_layout, nullptr, &logical);
        return static_cast<double>(logical.width) / PANGO_SCALE;
    });
}

FontExtents PangoTextMeasurer::extents(const SheetTextStyle& style) {
    // These are the four style fields sheetFont() reads. Letter spacing and underline do not alter
    // the font's metrics, so styles that differ only there share an entry.
    auto key = std::tuple{style.size, style.weight, style.italic, static_cast<int>(style.family)};
    if (auto it = _extents.find(key); it != _extents.end()) return it->second;
    PangoFontDescription* desc = sheetFont(style, _families);
    PangoFontMetrics* metrics = pango_context_get_metrics(_context, desc, nullptr);
    FontExtents e{static_cast<double>(pango_font_metrics_get_ascent(metrics)) / PANGO_SCALE,
                  static_cast<double>(pango_font_metrics_get_descent(metrics)) / PANGO_SCALE};
    pango_font_metrics_unref(metrics);
    pango_font_description_free(desc);
    _extents.emplace(key, e);
    return e;
}

void PangoTextMeasurer::fontsChanged() {
    _widths.clear();
    _extents.clear();
    // The reused layout keeps its own shaping result, which must be dropped along with the caches.
    pango_layout_context_changed(_layout);
}

void PangoTextMeasurer::setFamilies(FontFamilies families) {
    // Setting the same families again keeps the measured values.
    if (families == _families) return;
    _families = std::move(families);
    fontsChanged();
}

}  // namespace bramet
