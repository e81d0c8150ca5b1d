/*
 * Times how long ChordProParser takes to turn the whole bench song into a document; the text is
 * read before the loop so that only parsing counts.
 */
#include <benchmark/benchmark.h>

#include <string>

#include "bench_data.hpp"
#include "features/songs/domain/parsers/chordpro_parser.hpp"

namespace {

void BM_ChordProParse(benchmark::State& state) {
    const std::string song = bramet::bench::benchSongText();
    if (song.empty()) {
        state.SkipWithError("bench-song.cho not found");
        return;
    }
    for (auto _ : state) {
        auto document = bramet::ChordProParser::parse(song);
        benchmark::DoNotOptimize(document);
    }
}
BENCHMARK(BM_ChordProParse)->Unit(benchmark::kMicrosecond);

}  // namespace
