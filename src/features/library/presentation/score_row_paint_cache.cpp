/*
 * Hands the row painter ready Pango layouts and placeholder pictures, making one only when neither
 * generation of its map holds the key. A lookup tries the current generation, then the old one,
 * and moves an old hit forward; a miss makes the value and inserts it. Placeholders can also
 * arrive from outside a frame: the static draw step touches no member and builds the same key as
 * the paint step, so a picture kept later is found as if a row had drawn it.
 */
#include "features/library/presentation/score_row_paint_cache.hpp"

#include <pango/pangocairo.h>

#include <cmath>
#include <utility>

namespace bramet {
namespace {

using color::ColorRole;

// The tolerance absorbs rounding error from the matrix products, so 31.9999999 still counts as
// pixel 32.
bool wholePixel(double v) { return std::abs(v - std::round(v)) < 1e-6; }

// The factor from user units to device pixels when the context only scales
// evenly and (x, y) falls on a pixel corner; else 0.
double pixelScaleAt(cairo_t* cr, double x, double y) {
    // The matrix scale and the surface's device scale multiply: a plain context on a surface with
    // device scale 2 gives 2. There x = 16 lands on pixel 32 and passes, while x = 10.25 lands on
    // 20.5 and gives 0, since a copied picture would be resampled and blur.
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    if (m.xy != 0 || m.yx != 0 || m.xx <= 0 || m.xx != m.yy) return 0;
    double sx = 1, sy = 1, ox = 0, oy = 0;
    cairo_surface_t* target = cairo_get_group_target(cr);
    cairo_surface_get_device_scale(target, &sx, &sy);
    cairo_surface_get_device_offset(target, &ox, &oy);
    if (sx != sy) return 0;
    double dx = x, dy = y;
    cairo_user_to_device(cr, &dx, &dy);
    if (!wholePixel(dx * sx + ox) || !wholePixel(dy * sy + oy)) return 0;
    return m.xx * sx;
}

// Rounds up so a fractional size keeps its last partial pixel: 50 at scale 1.25 is 62.5, so 63.
int rowPixelsOf(double size, double scale) { return static_cast<int>(std::ceil(size * scale)); }

// Everything the placeholder reads, so another theme or scale never shows an
// old picture.
std::string rowPlaceholderKey(const CoverArtInputs& inputs, const ThemeData& theme, double scale) {
    // The separator keeps digits at the end of a seed from running into the size that follows.
    std::string key = inputs.seed;
    key += '\x1f';
    key += std::to_string(inputs.size) + ' ' + std::to_string(scale) + ' ' + std::to_string(inputs.cornerRadius) +
           (inputs.border ? "b" : "n") + (theme.isDark() ? "d" : "l") + (theme.readingStyle.ink ? "i" : "c") + ' ' +
           inputs.placeholderIcon + ' ' + std::to_string(inputs.placeholderBackground.value_or(0)) + ' ' +
           std::to_string(inputs.placeholderIconColor.value_or(0)) + ' ' +
           std::to_string(theme[ColorRole::outlineVariant]) + ' ' +
           std::to_string(theme[ColorRole::surfaceContainerHighest]) + ' ' +
           std::to_string(theme[ColorRole::onSurface]);
    return key;
}

Cairo::RefPtr<Cairo::ImageSurface> rowPlaceholderPicture(const CoverArtInputs& inputs, const ThemeData& theme,
                                                         double scale) {
    return coverPictureSurface(inputs.size, scale,
                               [&](cairo_t* into) { paintCoverPlaceholder(into, inputs, theme); });
}

}  // namespace

template <typename Map>
typename Map::mapped_type* ScoreRowPaintCache::find(Map& current, Map& old, const std::string& key) {
    // The value is moved out and erased from the old map before the insert, because a full current
    // map replaces the old one during that insert. The returned pointer is for immediate use; a
    // later insert or lookup can move or drop the entry.
    if (auto it = current.find(key); it != current.end()) return &it->second;
    auto it = old.find(key);
    if (it == old.end()) return nullptr;
    auto value = std::move(it->second);
    old.erase(it);
    insert(current, old, key, std::move(value));
    return &current.find(key)->second;
}

template <typename Map>
void ScoreRowPaintCache::insert(Map& current, Map& old, std::string key, typename Map::mapped_type value) {
    // The capacity bounds one generation, so a map pair holds up to twice as many entries. With
    // 600, the 601st insert turns the full map into the old one, drops what was old, and starts
    // again with one entry.
    if (current.size() >= _capacity) {
        old = std::move(current);
        current.clear();
    }
    current.insert_or_assign(std::move(key), std::move(value));
}

// Runs at the start of each row's painting, so the early return is what keeps the layouts alive.
// The family is not part of the layout key, which is why a change must empty both generations.
void ScoreRowPaintCache::setFontFamily(const std::string& family) {
    if (family == _family) return;
    _family = family;
    _layouts.clear();
    _oldLayouts.clear();
}

Glib::RefPtr<Pango::Layout> ScoreRowPaintCache::layout(const Cairo::RefPtr<Cairo::Context>& cr, const std::string& text,
                                                       double size, bool bold, double maxWidth) {
    // Pango units, 1024 to the pixel: 100 becomes 102400. Zero or a negative width means no limit
    // and no ellipsis.
    const int width = maxWidth > 0 ? static_cast<int>(maxWidth * PANGO_SCALE) : -1;
    std::string key = text;
    key += '\x1f';
    key += std::to_string(size) + (bold ? "b" : "n") + std::to_string(width);
    if (auto* found = find(_layouts, _oldLayouts, key)) {
        // Cheap when nothing changed; a new scale or font options relayout.
        pango_cairo_update_layout(cr->cobj(), (*found)->gobj());
        return *found;
    }
    auto layout = Pango::Layout::create(cr);
    Pango::FontDescription font;
    font.set_family(_family);
    font.set_absolute_size(size * PANGO_SCALE);
    font.set_weight(bold ? Pango::WEIGHT_BOLD : Pango::WEIGHT_NORMAL);
    layout->set_font_description(font);
    layout->set_text(text);
    layout->set_single_paragraph_mode(true);
    if (width > 0) {
        layout->set_width(width);
        layout->set_ellipsize(Pango::ELLIPSIZE_END);
    }
    // The caller shares this object with the cache, so changing its text or attributes would alter
    // later hits too.
    insert(_layouts, _oldLayouts, std::move(key), layout);
    return layout;
}

void ScoreRowPaintCache::paintPlaceholder(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y,
                                          const CoverArtInputs& inputs, const ThemeData& theme) {
    cairo_t* raw = cr->cobj();
    const double scale = pixelScaleAt(raw, x, y);
    const int pixels = rowPixelsOf(inputs.size, scale);
    // A scale of 0 also gives 0 pixels and lands here: the cover is drawn directly, as are
    // pictures over 1024 pixels, which keeps large surfaces out of the cache.
    if (scale <= 0 || pixels <= 0 || pixels > 1024) {
        cairo_save(raw);
        cairo_translate(raw, x, y);
        paintCoverPlaceholder(raw, inputs, theme);
        cairo_restore(raw);
        return;
    }
    std::string key = rowPlaceholderKey(inputs, theme, scale);
    Cairo::RefPtr<Cairo::ImageSurface> picture;
    if (auto* found = find(_covers, _oldCovers, key)) {
        picture = *found;
    } else {
        picture = rowPlaceholderPicture(inputs, theme, scale);
        insert(_covers, _oldCovers, std::move(key), picture);
    }
    cairo_save(raw);
    cairo_set_source_surface(raw, picture->cobj(), x, y);
    cairo_rectangle(raw, x, y, inputs.size, inputs.size);
    cairo_fill(raw);
    cairo_restore(raw);
}

ScoreRowPaintCache::Drawn ScoreRowPaintCache::drawPlaceholder(const CoverArtInputs& inputs, const ThemeData& theme,
                                                               double scale) {
    const int pixels = rowPixelsOf(inputs.size, scale);
    // The same limits as in the painting path; the empty result has no picture, and keeping it
    // does nothing.
    if (scale <= 0 || pixels <= 0 || pixels > 1024) return {};
    return {rowPlaceholderKey(inputs, theme, scale), rowPlaceholderPicture(inputs, theme, scale)};
}

bool ScoreRowPaintCache::drawnAnywhere(const CoverArtInputs& inputs, const ThemeData& theme) {
    // As paintCoverPlaceholder draws a song's cover: generated, unless the ink style shows its icon.
    return inputs.placeholderIcon == "music_note" && !inputs.placeholderBackground && !inputs.placeholderIconColor &&
           !theme.readingStyle.ink;
}

// A picture under a key already in the current generation replaces it. The scale it was drawn for
// must match the one the row's context yields, or its key is not found.
void ScoreRowPaintCache::keepPlaceholder(Drawn drawn) {
    if (!drawn.picture) return;
    insert(_covers, _oldCovers, std::move(drawn.key), std::move(drawn.picture));
}

void ScoreRowPaintCache::clear() {
    _layouts.clear();
    _oldLayouts.clear();
    _covers.clear();
    _oldCovers.clear();
}

}  // namespace bramet
