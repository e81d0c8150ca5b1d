#pragma once

// What the sheet benchmarks lay out and paint with: Pango measuring, the
// chord-name cache, a default scope and a 1280 × 720 image to paint on.

#include <cairo.h>

#include "features/scores/presentation/viewer/layout/line_context.hpp"
#include "features/scores/presentation/viewer/paint/pango_text_measurer.hpp"
#include "features/scores/presentation/viewer/paint/sheet_painter.hpp"

namespace bramet::bench {

struct BenchCanvas {
    PangoTextMeasurer measurer;
    ChordNameCache names;
    SheetScope scope;
    LineContext ctx{measurer, names, scope};
    SheetPalette palette = SheetPalette::light();
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1280, 720);
    cairo_t* cr = cairo_create(surface);

    BenchCanvas() = default;
    BenchCanvas(const BenchCanvas&) = delete;
    BenchCanvas& operator=(const BenchCanvas&) = delete;
    ~BenchCanvas() {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
};

}  // namespace bramet::bench
