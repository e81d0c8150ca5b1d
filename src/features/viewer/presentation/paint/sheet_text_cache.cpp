/*
 * Keeps shaped Pango layouts by text, style and families, so a repeated text is shaped once. The
 * cache owns the layouts; callers borrow them.
 */
#include "features/viewer/presentation/paint/sheet_text_cache.hpp"

#include <pango/pangocairo.h>

#include "features/viewer/presentation/paint/pango_text.hpp"

namespace bramet {

std::size_t SheetTextCache::KeyHash::operator()(const Key& k) const {
    // The monospace family is left out, so keys differing only there share a hash and are left to
    // the key comparison.
    return std::hash<std::string>{}(k.text) ^ (k.style.hash() * 31) ^ (std::hash<std::string>{}(k.families.text) * 7);
}

SheetTextCache::SheetTextCache() {
    _context = pango_font_map_create_context(pango_cairo_font_map_get_default());
    prepareSheetContext(_context);
}

SheetTextCache::~SheetTextCache() {
    clear();
    g_object_unref(_context);
}

void SheetTextCache::clear() {
    for (auto& [key, layout] : _layouts) g_object_unref(layout);
    _layouts.clear();
}

PangoLayout* SheetTextCache::layout(std::string_view text, const SheetTextStyle& style, const FontFamilies& families) {
    Key key{std::string(text), style, families};
    if (auto it = _layouts.find(key); it != _layouts.end()) return it->second;
    // Emptying happens before the new layout is made and invalidates pointers returned earlier.
    // With a limit of 100, the cache can hold 101 layouts before the next miss clears it.
    if (_layouts.size() > limit) clear();
    PangoLayout* layout = pango_layout_new(_context);
    setSheetText(layout, text, style, families);
    _layouts.emplace(std::move(key), layout);
    return layout;
}

}  // namespace bramet
