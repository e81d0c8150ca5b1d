#pragma once

// What the sheet benchmarks lay out and paint with: Pango measuring, the
// chord-name cache, a default scope and a 1280 × 720 image to paint on; the
// bench song as a version, laid out with its header as the viewer does.

#include <cairo.h>

#include <chrono>

#include "bench_data.hpp"
#include "features/viewer/presentation/layout/chordpro_sheet_layout.hpp"
#include "features/viewer/presentation/layout/line_context.hpp"
#include "features/viewer/presentation/paint/pango_text_measurer.hpp"
#include "features/viewer/presentation/paint/sheet_painter.hpp"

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

inline Score benchSongScore() {
    auto t = std::chrono::system_clock::time_point{};
    return Score({.uuid = "bench", .title = "Bench Song", .artist = "Bramet", .musicalKey = "G",
                  .content = TextContent{benchSongText()}, .createdAt = t, .updatedAt = t});
}

inline DisplayList layOutSheet(const Score& score, const SheetComposition& sheet, LineContext& ctx, double width,
                               int columns) {
    ChordProSheetInput in;
    in.composition = &sheet;
    in.header = headerInputOf(score, sheet, {}, ViewerHeaderStyle::full, ctx.scope.density.compactHeader, true, 80,
                              SectionLanguage::english);
    in.padding = {16, 80, 16, 100};
    in.columns = columns;
    return layoutChordProSheet(in, width, ctx);
}

}  // namespace bramet::bench
