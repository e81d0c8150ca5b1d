// The whole ChordPro sheet: a key change from the settings to the painted
// clip, and the fit search at 1280 × 720 (every trial laid out with Pango).

#include <benchmark/benchmark.h>

#include <cairo.h>

#include "bench_canvas.hpp"
#include "bench_data.hpp"
#include "features/scores/domain/utils/reading/fit_plan.hpp"
#include "features/scores/presentation/viewer/layout/chordpro_sheet_layout.hpp"
#include "features/scores/presentation/viewer/paint/pango_text_measurer.hpp"
#include "features/scores/presentation/viewer/paint/sheet_painter.hpp"

namespace bramet::bench {
namespace {

Score benchScore() {
    auto t = std::chrono::system_clock::time_point{};
    return Score({.uuid = "bench", .title = "Bench Song", .artist = "Bramet", .musicalKey = "G",
                  .content = TextContent{benchSongText()}, .createdAt = t, .updatedAt = t});
}

DisplayList laidOut(const Score& score, const SheetComposition& sheet, LineContext& ctx, double width, int columns) {
    ChordProSheetInput in;
    in.composition = &sheet;
    in.header = headerInputOf(score, sheet, {}, ViewerHeaderStyle::full, ctx.scope.density.compactHeader, true, 80,
                              SectionLanguage::english);
    in.padding = {16, 80, 16, 100};
    in.columns = columns;
    return layoutChordProSheet(in, width, ctx);
}

// A transposition step: the sheet derived again, laid out and its clip painted.
void BM_KeyChangeToPaintedClip(benchmark::State& state) {
    auto score = benchScore();
    BenchCanvas canvas;
    SheetTextCache texts;
    int step = 0;
    for (auto _ : state) {
        ViewerSettings settings = ViewerSettings{}.copyWith({.transposeOffset = step++ % 12});
        auto sheet = composeSheet(score, settings, {});
        auto list = laidOut(score, sheet, canvas.ctx, 1280, 1);
        paintSheet(list, canvas.cr, canvas.palette, Rect{0, 0, 1280, 720}, &texts);
        cairo_surface_flush(canvas.surface);
    }
}
BENCHMARK(BM_KeyChangeToPaintedClip)->Unit(benchmark::kMillisecond);

// The search of fit to screen from font size 16, warm caches.
void BM_FitSearch1280x720(benchmark::State& state) {
    auto score = benchScore();
    PangoTextMeasurer measurer;
    ChordNameCache names;
    auto sheet = composeSheet(score, ViewerSettings{}, {});
    auto measure = [&](const FitLayout& layout, int size) {
        auto trial = sheet;
        trial.lineSettings = trial.lineSettings.copyWith({.fontSize = size / 2.0});
        SheetScope scope;
        scope.density = layout.tight ? ViewerDensity::tight() : ViewerDensity::regular();
        LineContext ctx{measurer, names, scope};
        return laidOut(score, trial, ctx, 1280, layout.columns).height();
    };
    FitPlan plan(true, 32, 20);
    plan.run(measure, 720);
    for (auto _ : state) benchmark::DoNotOptimize(plan.run(measure, 720));
}
BENCHMARK(BM_FitSearch1280x720)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bramet::bench
