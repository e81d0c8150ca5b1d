// Chord shape lookups after the first load: the viewer asks for every chord of
// the strip and sheet on each rebuild, so one lookup must take microseconds.

#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/utils/asset_bundle.hpp"
#include "features/songs/domain/models/chord_diagram/chord_choices.hpp"
#include "features/songs/domain/services/chord_diagram_repository.hpp"
#include "features/songs/domain/utils/chords/chord_parser.hpp"

namespace {

using namespace bramet;

// The static is filled on the first call and then shared by the benchmarks that call this before
// their loops, so reading the assets is not part of their timing. Both instruments are loaded here
// because lookups for either may follow.
const ChordDiagramRepository& loadedRepository() {
    static const auto repository = [] {
        auto loaded = std::make_unique<ChordDiagramRepository>(std::make_shared<FileAssetBundle>());
        loaded->load(FrettedInstrument::guitar);
        loaded->load(FrettedInstrument::ukulele);
        return loaded;
    }();
    return *repository;
}

// Parsed once and kept, so the loops time lookups and not the parser. The list mixes plain, slash
// and altered chords.
const std::vector<MusicalChord>& songChords() {
    static const std::vector<MusicalChord> chords = [] {
        std::vector<MusicalChord> parsed;
        for (const char* symbol : {"G", "D/F#", "Em7", "Cmaj7", "Am", "D7sus4", "Bb13", "F#m7b5", "C#dim7", "E7#9"}) {
            parsed.push_back(ChordParser::parse(symbol));
        }
        return parsed;
    }();
    return chords;
}

void BM_ChordLookup(benchmark::State& state) {
    const auto& repository = loadedRepository();
    const auto& chords = songChords();
    // Argument 0 selects the guitar and 1 the ukulele, the two runs registered below.
    const auto instrument = state.range(0) == 0 ? FrettedInstrument::guitar : FrettedInstrument::ukulele;
    std::size_t i = 0;
    for (auto _ : state) {
        // Walks the ten chords in turn, so the time is an average over them: the eleventh pass has
        // i = 10 and 10 % 10 = 0, which is G again.
        auto match = repository.lookup(instrument, chords[i++ % chords.size()]);
        benchmark::DoNotOptimize(match);
    }
}
BENCHMARK(BM_ChordLookup)->Arg(0)->Arg(1);

void BM_ChordChoiceVoicing(benchmark::State& state) {
    const auto& repository = loadedRepository();
    const auto& chords = songChords();
    // G has both a chosen position and a custom shape, Aminor a position alone, and chords such as
    // E7#9 neither, so the average covers chords with and without a saved choice.
    const ChordChoices choices{.positions = {{"G", 2}, {"Aminor", 1}},
                               .shapes = {{"G", {CustomChordShape{"id", "G", "guitar", "3 5 5 4 3 3",
                                                                  "1 3 4 2 1 1", {}}}}}};
    std::size_t i = 0;
    for (auto _ : state) {
        auto voicing = choices.voicingFor(repository, FrettedInstrument::guitar, chords[i++ % chords.size()],
                                          std::nullopt);
        benchmark::DoNotOptimize(voicing);
    }
}
BENCHMARK(BM_ChordChoiceVoicing);

void BM_ChordAssetLoad(benchmark::State& state) {
    auto assets = std::make_shared<FileAssetBundle>();
    for (auto _ : state) {
        // A fresh repository on each pass makes load() start with nothing held from the pass
        // before; the asset bundle is shared.
        ChordDiagramRepository repository(assets);
        repository.load(FrettedInstrument::guitar);
        benchmark::DoNotOptimize(repository);
    }
}
BENCHMARK(BM_ChordAssetLoad)->Unit(benchmark::kMillisecond);

}  // namespace
