// Finding a music link in a large shared text, and cleaning many track
// titles: both run on the main thread when a text is dropped on the window.
// Targets: find over 1 MiB under 5 ms; 1,000 titles cleaned under 5 ms.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "features/ug_import/domain/utils/shared_music_link.hpp"

namespace bramet {
namespace {

void BM_FindInOneMebibyte(benchmark::State& state) {
    std::string text;
    const std::string line = "We play Blue Road in G tonight, capo 2, then the chorus twice. ";
    while (text.size() < 1024 * 1024 - 64) text += line;
    text += " https://open.spotify.com/track/4uLU6hMC";
    for (auto _ : state) benchmark::DoNotOptimize(SharedMusicLink::find(text));
}
BENCHMARK(BM_FindInOneMebibyte)->Unit(benchmark::kMillisecond);

void BM_CleanThousandTitles(benchmark::State& state) {
    const std::vector<std::string> samples{"Lantern Street - Remastered 2015", "Lantern Street (2015 Remaster)",
                                           "Blue Road - Live at the Harbor", "Quiet Harbor", "(Live)",
                                           "North Wind [Radio Edit]"};
    std::vector<std::string> titles;
    for (int i = 0; i < 1000; ++i) titles.push_back(samples[i % samples.size()] + " " + std::to_string(i % 7));
    for (auto _ : state) {
        for (const auto& title : titles) benchmark::DoNotOptimize(SharedMusicLink::cleanTitle(title));
    }
}
BENCHMARK(BM_CleanThousandTitles)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bramet
