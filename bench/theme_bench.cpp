// Theme costs: the four themes of the root from new inputs, and the CSS text
// of one theme (the part of a switch the app does before GTK loads it).

#include <benchmark/benchmark.h>

#include "core/theme/theme_css.hpp"
#include "core/theme/theme_selection.hpp"

namespace bramet {
namespace {

void BM_FourThemesFromNewInputs(benchmark::State& state) {
    unsigned step = 0;
    for (auto _ : state) {
        // A fresh seed each round, so no theme comes from the cache.
        AppearanceInputs inputs;
        inputs.palette = AppColorPalette::system;
        inputs.systemAccent = 0xFF000000u | ((0x3584E4u + step * 7919u) & 0xFFFFFFu);
        ++step;
        const ThemeSelection selection = selectThemes(inputs);
        for (const ThemeInputs* each :
             {&selection.light, &selection.dark, &selection.highContrastLight, &selection.highContrastDark}) {
            benchmark::DoNotOptimize(AppTheme::theme(*each));
        }
    }
}
BENCHMARK(BM_FourThemesFromNewInputs)->Unit(benchmark::kMillisecond);

void BM_ThemeCssRender(benchmark::State& state) {
    const auto theme = AppTheme::theme(ThemeInputs{});
    for (auto _ : state) benchmark::DoNotOptimize(ThemeCss::render(*theme));
}
BENCHMARK(BM_ThemeCssRender)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bramet
