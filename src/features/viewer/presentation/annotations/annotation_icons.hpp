#pragma once

// The ink tools' icons as cairo paths, in a 24 x 24 box at the origin: the
// pen and highlighter glyphs of the app's own icon set (U+E808, U+E809) and
// the eraser. Any thread that owns the context.

#include <cairo.h>

#include <cstdint>

namespace bramet {

void paintPenGlyph(cairo_t* cr, std::uint32_t argb);
void paintHighlighterGlyph(cairo_t* cr, std::uint32_t argb);
void paintEraserIcon(cairo_t* cr, std::uint32_t argb);

}  // namespace bramet
