#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>

#include "features/scores/domain/parsers/chordpro_parser.hpp"

namespace {

std::string readBenchSong() {
    std::ifstream in(std::string(BRAMET_BENCH_DATA) + "/bench-song.cho", std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void BM_ChordProParse(benchmark::State& state) {
    const std::string song = readBenchSong();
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
