// Ink on ChordPro sheets: the sheet's layout with its ink marks beside the
// same layout without (the measuring passes), painting the ink of the part in
// view of a 300-line sheet holding 1,000 strokes, and the character nearest a
// point on a 200-line sheet. Nothing is cached between frames, so each
// iteration finds runs and origins anew as a paint does.

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>

#include "bench_data.hpp"
#include "features/viewer/presentation/annotations/text_annotation_layer.hpp"
#include "features/viewer/presentation/annotations/text_line_geometry.hpp"
#include "features/songs/domain/parsers/chordpro_parser.hpp"
#include "features/songs/domain/utils/reading/visible_score_lines.hpp"
#include "features/viewer/presentation/layout/sheet_layout.hpp"
#include "features/viewer/presentation/paint/pango_text_measurer.hpp"
#include "features/viewer/presentation/paint/sheet_text_cache.hpp"

namespace bramet::bench {
namespace {

std::vector<VisibleScoreLine> songLines(int repeat) {
    std::string text;
    for (int i = 0; i < repeat; ++i) text += benchSongText() + "\n";
    return VisibleScoreLines::of(ChordProParser::parse(text), false);
}

DisplayList layOut(const std::vector<VisibleScoreLine>& lines, PangoTextMeasurer& measurer, ChordNameCache& names,
                   int columns, bool marks) {
    SheetScope scope;
    ViewerSettings settings;
    LineContext ctx{measurer, names, scope};
    ctx.annotationMarks = marks;
    return layoutSheet(SheetLayoutInput{&lines, &settings, columns, 40}, 1248, ctx);
}

void BM_SheetLayoutTwoColumnsWarmWithInkMarks(benchmark::State& state) {
    auto lines = songLines(1);
    PangoTextMeasurer measurer;
    ChordNameCache names;
    const bool marks = state.range(0) != 0;
    layOut(lines, measurer, names, 2, marks);
    for (auto _ : state) benchmark::DoNotOptimize(layOut(lines, measurer, names, 2, marks));
}
BENCHMARK(BM_SheetLayoutTwoColumnsWarmWithInkMarks)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A sheet of at least `count` marked lines.
DisplayList markedSheet(int count, PangoTextMeasurer& measurer, ChordNameCache& names,
                        std::vector<VisibleScoreLine>& lines) {
    DisplayList list;
    for (int repeat = 1;; ++repeat) {
        lines = songLines(repeat);
        list = layOut(lines, measurer, names, 1, true);
        if (static_cast<int>(list.lineMarkers().size()) >= count) return list;
    }
}

void BM_TextInkPaintInView(benchmark::State& state) {
    PangoTextMeasurer measurer;
    ChordNameCache names;
    std::vector<VisibleScoreLine> lines;
    auto list = markedSheet(300, measurer, names, lines);
    // 1,000 loops of 24 points spread over the lines, each on a character.
    StrokeList strokes;
    const auto& markers = list.lineMarkers();
    for (int s = 0; s < 1000; ++s) {
        const auto& m = markers[static_cast<std::size_t>(s * 7) % markers.size()];
        std::vector<float> p;
        for (int i = 0; i < 24; ++i) {
            const float a = 6.2832f * i / 24;
            p.push_back(1.5f * std::cos(a));
            p.push_back(0.5f * std::sin(a));
        }
        strokes.push_back(makeStroke(AnnotationTool::pen, 0xFFE53935, 0.16, TextLineAnchor{m.lineIndex, s % 12},
                                     std::move(p)));
    }
    SheetTextCache texts;
    FontFamilies families;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1280, 720);
    cairo_t* cr = cairo_create(surface);
    const double top = list.height() / 2;
    for (auto _ : state) {
        cairo_save(cr);
        cairo_translate(cr, 0, -top);
        paintTextAnnotations(cr, list, strokes, Rect{0, top, 1280, 720}, texts, families);
        cairo_restore(cr);
        cairo_surface_flush(surface);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}
BENCHMARK(BM_TextInkPaintInView)->Unit(benchmark::kMillisecond);

void BM_TextInkCharNear(benchmark::State& state) {
    PangoTextMeasurer measurer;
    ChordNameCache names;
    std::vector<VisibleScoreLine> lines;
    auto list = markedSheet(200, measurer, names, lines);
    SheetTextCache texts;
    FontFamilies families;
    std::size_t i = 0;
    for (auto _ : state) {
        const auto& m = list.lineMarkers()[(i++ * 13) % list.lineMarkers().size()];
        TextLineGeometry geometry(list, m, texts, families);
        benchmark::DoNotOptimize(geometry.charNear(120, m.rect.height - 8));
    }
}
BENCHMARK(BM_TextInkCharNear)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bramet::bench
