// Writing the 62-line song as a ChordPro file moved up a whole tone, as the
// zip export does for every text version of the library, and listing its
// used chords for the diagram strip.

#include <benchmark/benchmark.h>

#include <string>

#include "bench_data.hpp"
#include "features/songs/domain/parsers/chordpro_parser.hpp"
#include "features/songs/domain/serializers/chordpro_serializer.hpp"
#include "features/songs/domain/utils/chords/chord_transposer.hpp"
#include "features/songs/domain/utils/chords/used_chords.hpp"

namespace {

void BM_SerializeBenchSongPlus2(benchmark::State& state) {
    const std::string body = bramet::bench::benchSongText();
    for (auto _ : state) {
        benchmark::DoNotOptimize(bramet::ChordProSerializer::serialize(
            "Lantern on the Water", std::string("The Test Band"), std::string("G"), 96, std::nullopt, std::nullopt,
            std::nullopt, {}, body, 2));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(body.size()));
}
BENCHMARK(BM_SerializeBenchSongPlus2);

void BM_TransposeTextBenchSong(benchmark::State& state) {
    const std::string body = bramet::bench::benchSongText();
    for (auto _ : state) benchmark::DoNotOptimize(bramet::ChordTransposer::transposeText(body, 2));
}
BENCHMARK(BM_TransposeTextBenchSong);

void BM_UsedChordsBenchSong(benchmark::State& state) {
    const auto document = bramet::ChordProParser::parse(bramet::bench::benchSongText());
    for (auto _ : state) {
        benchmark::DoNotOptimize(bramet::UsedChords::of(document, bramet::ChordNotation::angloSaxon,
                                                        bramet::PreferredAccidentals::automatic,
                                                        std::string("G"), 2));
    }
}
BENCHMARK(BM_UsedChordsBenchSong);

}  // namespace
