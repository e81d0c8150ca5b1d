/*
 * Shapes text through a single Pango layout that measuring, drawing and ink lookup share. Each of
 * those calls first has layoutFor load its font, spacing and text, so a result must be read before
 * the next call replaces it. Unspaced widths are shaped at one reference size and scaled from a
 * map; drawing and ink extents go back to the layout each time. The const methods change this
 * shared state, so two threads must not use one object at once.
 */
#include "features/print/data/services/print_text.hpp"

#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <cstring>
#include <stdexcept>

namespace bramet {

PrintText::PrintText(std::shared_ptr<const PrintFonts> fonts) : _fonts(std::move(fonts)) {
    // The cast to a fontconfig map below needs the FreeType kind of font map; the call gives null
    // where cairo has no such backend.
    _map = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
    if (!_map) throw std::runtime_error("no font map for printing");
    pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(_map), _fonts->config());
    _context = pango_font_map_create_context(_map);
    // Unhinted metrics: the advances are the font's own, at any size.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    pango_cairo_context_set_font_options(_context, options);
    cairo_font_options_destroy(options);
    pango_cairo_context_set_resolution(_context, 72);
    // Rounded positions would break the proportion between advance and size that width() scales
    // by.
    pango_context_set_round_glyph_positions(_context, FALSE);
    _layout = pango_layout_new(_context);
    pango_layout_set_single_paragraph_mode(_layout, TRUE);
}

PrintText::~PrintText() {
    g_object_unref(_layout);
    g_object_unref(_context);
    g_object_unref(_map);
}

// Returns the member layout itself: callers must not unref it, and the next call overwrites its
// contents.
PangoLayout* PrintText::layoutFor(std::string_view text, SheetFont font, double size, double letterSpacing) const {
    PangoFontDescription* desc = pango_font_description_new();
    pango_font_description_set_family(desc, PrintFonts::family(font));
    pango_font_description_set_weight(desc, PrintFonts::bold(font) ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(desc, PrintFonts::italic(font) ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    // An absolute size is in device units and ignores the context's resolution. Pango counts 1024
    // to the unit, so size 10 is passed as 10240.
    pango_font_description_set_absolute_size(desc, size * PANGO_SCALE);
    pango_layout_set_font_description(_layout, desc);
    pango_font_description_free(desc);
    PangoAttrList* attrs = pango_attr_list_new();
    if (letterSpacing != 0) pango_attr_list_insert(attrs, pango_attr_letter_spacing_new(static_cast<int>(letterSpacing * PANGO_SCALE)));
    // Set even when the list is empty, which clears the spacing left by an earlier call.
    pango_layout_set_attributes(_layout, attrs);
    pango_attr_list_unref(attrs);
    // The length is passed because a string_view need not end in a null byte.
    pango_layout_set_text(_layout, text.data(), static_cast<int>(text.size()));
    return _layout;
}

double PrintText::width(std::string_view text, SheetFont font, double size, double letterSpacing) const {
    if (text.empty()) return 0;
    // Unhinted advances grow in proportion to the size, so a text is shaped
    // once per face at a reference size and scaled: the fit search's many
    // attempts at other sizes cost a table lookup. Spaced texts (a few
    // labels) are measured as they stand.
    constexpr double kReference = 64;
    const bool scaled = letterSpacing == 0;
    std::string key;
    key.reserve(text.size() + 24);
    // The key starts with the face. An unspaced text leaves its size out, so that one entry serves
    // every size; a spaced one adds the raw bytes of size and spacing.
    key.push_back(static_cast<char>('0' + static_cast<int>(font)));
    if (!scaled) {
        key.append(reinterpret_cast<const char*>(&size), sizeof size);
        key.append(reinterpret_cast<const char*>(&letterSpacing), sizeof letterSpacing);
    }
    key.append(text);
    auto it = _widths.find(key);
    if (it == _widths.end()) {
        PangoLayout* layout = layoutFor(text, font, scaled ? kReference : size, letterSpacing);
        PangoRectangle logical;
        pango_layout_get_extents(layout, nullptr, &logical);
        it = _widths.emplace(std::move(key), static_cast<double>(logical.width) / PANGO_SCALE).first;
    }
    // An unspaced text 128 wide at the reference 64 is 128 * 12 / 64 = 24 wide at size 12.
    return scaled ? it->second * size / kReference : it->second;
}

void PrintText::show(cairo_t* cr, std::string_view text, SheetFont font, double size, double letterSpacing, double x,
                     double y) const {
    if (text.empty()) return;
    // Takes over the target's transformation and font options; the layout is then told, so that it
    // drops lines shaped for an earlier state.
    pango_cairo_update_context(cr, _context);
    PangoLayout* layout = layoutFor(text, font, size, letterSpacing);
    pango_layout_context_changed(layout);
    PangoLayoutLine* line = pango_layout_get_line_readonly(layout, 0);
    if (!line) return;
    // Pango draws a single line from its baseline, not from its top left corner, so y needs no
    // ascent added.
    cairo_move_to(cr, x, y);
    pango_cairo_show_layout_line(cr, line);
    // Drops the current point, so the next shape does not start from the text.
    cairo_new_path(cr);
}

// The left offset is negative when the first glyph reaches left of its origin.
std::pair<double, double> PrintText::ink(std::string_view text, SheetFont font, double size) const {
    if (text.empty()) return {0, 0};
    PangoLayout* layout = layoutFor(text, font, size, 0);
    PangoRectangle inkRect;
    pango_layout_get_extents(layout, &inkRect, nullptr);
    return {static_cast<double>(inkRect.x) / PANGO_SCALE, static_cast<double>(inkRect.width) / PANGO_SCALE};
}

}  // namespace bramet
