// The whole ChordPro sheet: a key change from the settings to the painted
// clip, and the fit search at 1280 × 720 (every trial laid out with Pango).

#include <benchmark/benchmark.h>

#include <cairo.h>

#include "bench_canvas.hpp"
#include "features/songs/domain/utils/reading/fit_plan.hpp"
#include "features/viewer/presentation/paint/pango_text_measurer.hpp"
#include "features/viewer/presentation/paint/sheet_painter.hpp"

namespace bramet::bench {
namespace {

// A transposition step: the sheet derived again, laid out and its clip painted.
void BM_KeyChangeToPaintedClip(benchmark::State& state) {
    auto score = benchSongScore();
    BenchCanvas canvas;
    SheetTextCache texts;
    int step = 0;
    for (auto _ : state) {
        ViewerSettings settings = ViewerSettings{}.copyWith({.transposeOffset = step++ % 12});
        auto sheet = composeSheet(score, settings, {});
        auto list = layOutSheet(score, sheet, canvas.ctx, 1280, 1);
        paintSheet(list, canvas.cr, canvas.palette, Rect{0, 0, 1280, 720}, &texts);
        cairo_surface_flush(canvas.surface);
    }
}
BENCHMARK(BM_KeyChangeToPaintedClip)->Unit(benchmark::kMillisecond);

// The search of fit to screen from font size 16, warm caches.
void BM_FitSearch1280x720(benchmark::State& state) {
    auto score = benchSongScore();
    PangoTextMeasurer measurer;
    ChordNameCache names;
    auto sheet = composeSheet(score, ViewerSettings{}, {});
    auto measure = [&](const FitLayout& layout, int size) {
        auto trial = sheet;
        trial.lineSettings = trial.lineSettings.copyWith({.fontSize = size / 2.0});
        SheetScope scope;
        scope.density = layout.tight ? ViewerDensity::tight() : ViewerDensity::regular();
        LineContext ctx{measurer, names, scope};
        return layOutSheet(score, trial, ctx, 1280, layout.columns).height();
    };
    FitPlan plan(true, 32, 20);
    plan.run(measure, 720);
    for (auto _ : state) benchmark::DoNotOptimize(plan.run(measure, 720));
}
BENCHMARK(BM_FitSearch1280x720)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bramet::bench
