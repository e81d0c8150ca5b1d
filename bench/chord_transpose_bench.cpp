// Moving every chord of a 62-line song by three semitones, as the viewer does
// on each rebuild after a transposition, and moving its whole text.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_data.hpp"
#include "features/songs/domain/utils/chords/chord_transposer.hpp"

namespace {

// The inner texts of the song's "[...]" groups; a plain scan is enough here.
std::vector<std::string> benchSongChords() {
    const std::string text = bramet::bench::benchSongText();
    std::vector<std::string> chords;
    for (std::size_t open = text.find('['); open != std::string::npos; open = text.find('[', open + 1)) {
        const std::size_t close = text.find(']', open + 1);
        if (close == std::string::npos) break;
        chords.push_back(text.substr(open + 1, close - open - 1));
    }
    return chords;
}

void BM_TransposeBenchSongChords(benchmark::State& state) {
    const std::vector<std::string> chords = benchSongChords();
    if (chords.empty()) {
        state.SkipWithError("bench-song.cho has no chords");
        return;
    }
    for (auto _ : state) {
        for (const auto& chord : chords) {
            benchmark::DoNotOptimize(bramet::ChordTransposer::transposeChord(chord, 3));
        }
    }
    state.counters["chords"] = static_cast<double>(chords.size());
}
BENCHMARK(BM_TransposeBenchSongChords)->Unit(benchmark::kMicrosecond);

// The whole text up a whole tone: bracketed chords and {define} shapes, as
// the share sheet, the export and the key upgrade move a song.
void BM_TransposeBenchSongText(benchmark::State& state) {
    const std::string text = bramet::bench::benchSongText();
    if (text.empty()) {
        state.SkipWithError("bench-song.cho is missing");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(bramet::ChordTransposer::transposeText(text, 2));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_TransposeBenchSongText)->Unit(benchmark::kMicrosecond);

}  // namespace
