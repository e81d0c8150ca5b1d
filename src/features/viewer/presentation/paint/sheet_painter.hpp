#pragma once

// Draws display lists and primitive lists on a cairo context with
// PangoCairo text. Screen, print and PDF alike; tests draw on image
// surfaces. Main thread only (Pango font maps are not shared across threads).

#include <cairo.h>

#include <vector>

#include "features/viewer/presentation/layout/display_list.hpp"
#include "features/viewer/presentation/paint/sheet_palette.hpp"
#include "features/viewer/presentation/paint/sheet_text_cache.hpp"

namespace bramet {

// Only the entries that reach into `clip` (sheet coordinates) are drawn.
// A canvas passes its text cache so repaints skip shaping.
void paintSheet(const DisplayList& list, cairo_t* cr, const SheetPalette& palette, const Rect& clip,
                SheetTextCache* texts = nullptr);

void paintPrimitives(const std::vector<Primitive>& items, cairo_t* cr, const SheetPalette& palette);
void paintPrimitive(const Primitive& item, cairo_t* cr, const SheetPalette& palette);

}  // namespace bramet
