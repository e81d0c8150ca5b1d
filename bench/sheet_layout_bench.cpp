// The ChordPro sheet: laying a song out with Pango in two columns, and
// painting one 720-pixel clip of it, for a song of normal length and one
// twenty times as long (the clip must cost the same).

#include <benchmark/benchmark.h>

#include <cairo.h>

#include "bench_data.hpp"
#include "features/songs/domain/parsers/chordpro_parser.hpp"
#include "features/songs/domain/utils/reading/visible_score_lines.hpp"
#include "features/viewer/presentation/layout/sheet_layout.hpp"
#include "features/viewer/presentation/layout/tab_block_cache.hpp"
#include "features/viewer/presentation/paint/pango_text_measurer.hpp"
#include "features/viewer/presentation/paint/sheet_painter.hpp"

namespace bramet::bench {
namespace {

std::vector<VisibleScoreLine> benchLines(int repeat) {
    std::string text;
    for (int i = 0; i < repeat; ++i) text += benchSongText() + "\n";
    return VisibleScoreLines::of(ChordProParser::parse(text), false);
}

DisplayList layOut(const std::vector<VisibleScoreLine>& lines, PangoTextMeasurer& measurer, ChordNameCache& names,
                   int columns, TabBlockCache* tabBlocks = nullptr) {
    SheetScope scope;
    ViewerSettings settings;
    LineContext ctx{measurer, names, scope};
    ctx.tabBlocks = tabBlocks;
    return layoutSheet(SheetLayoutInput{&lines, &settings, columns, 40}, 1248, ctx);
}

// Warm: widths and chord names come from the run's caches.
void BM_SheetLayoutTwoColumnsWarm(benchmark::State& state) {
    auto lines = benchLines(1);
    PangoTextMeasurer measurer;
    ChordNameCache names;
    layOut(lines, measurer, names, 2);
    for (auto _ : state) benchmark::DoNotOptimize(layOut(lines, measurer, names, 2));
}
BENCHMARK(BM_SheetLayoutTwoColumnsWarm)->Unit(benchmark::kMillisecond);

// Cold: every width measured by Pango again.
void BM_SheetLayoutTwoColumnsCold(benchmark::State& state) {
    auto lines = benchLines(1);
    PangoTextMeasurer measurer;
    for (auto _ : state) {
        measurer.fontsChanged();
        ChordNameCache names;
        benchmark::DoNotOptimize(layOut(lines, measurer, names, 2));
    }
}
BENCHMARK(BM_SheetLayoutTwoColumnsCold)->Unit(benchmark::kMillisecond);

void BM_SheetPaintClip(benchmark::State& state) {
    auto lines = benchLines(static_cast<int>(state.range(0)));
    PangoTextMeasurer measurer;
    ChordNameCache names;
    auto list = layOut(lines, measurer, names, 1);
    auto palette = SheetPalette::light();
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1280, 720);
    cairo_t* cr = cairo_create(surface);
    double top = list.height() / 2;
    SheetTextCache texts;  // as the canvas keeps it between paints
    for (auto _ : state) {
        cairo_save(cr);
        cairo_translate(cr, 0, -top);
        paintSheet(list, cr, palette, Rect{0, top, 1280, 720}, &texts);
        cairo_restore(cr);
        cairo_surface_flush(surface);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}
BENCHMARK(BM_SheetPaintClip)->Arg(1)->Arg(20)->Unit(benchmark::kMillisecond);

// Hostile sizes: one line of N chord+word pairs, and a tab of N columns. The
// cost per piece must not grow with N (a frame per thousand pieces at most),
// on every resize, transposition and fit trial.
void BM_SheetLayoutLongChordLine(benchmark::State& state) {
    std::string line;
    for (int i = 0; i < state.range(0); ++i) line += i % 2 ? "[G]word " : "[C]la ";
    const auto lines = VisibleScoreLines::of(ChordProParser::parse("{title: Long}\n" + line + "\n"), false);
    PangoTextMeasurer measurer;
    ChordNameCache names;
    layOut(lines, measurer, names, 1);
    for (auto _ : state) benchmark::DoNotOptimize(layOut(lines, measurer, names, 1));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SheetLayoutLongChordLine)->RangeMultiplier(2)->Range(2000, 16000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_SheetLayoutWideTab(benchmark::State& state) {
    std::string text = "{title: Wide}\n{start_of_tab}\n";
    for (const char* string : {"e", "B", "G", "D", "A", "E"}) {
        std::string row = std::string(string) + "|";
        while (static_cast<long>(row.size()) < state.range(0)) row += "-3-5-|";
        text += row + "\n";
    }
    text += "{end_of_tab}\n";
    const auto lines = VisibleScoreLines::of(ChordProParser::parse(text), false);
    PangoTextMeasurer measurer;
    ChordNameCache names;
    TabBlockCache tabBlocks;  // as the canvas keeps it between layouts
    layOut(lines, measurer, names, 1, &tabBlocks);
    for (auto _ : state) benchmark::DoNotOptimize(layOut(lines, measurer, names, 1, &tabBlocks));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SheetLayoutWideTab)->RangeMultiplier(2)->Range(8000, 64000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
}  // namespace bramet::bench
