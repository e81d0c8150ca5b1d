// The chord diagram strip: 24 guitar chords looked up, laid out and painted
// with the canvas's text cache (one frame's work when a choice changes), and
// the diagram sheet's lookup of one chord once the data is loaded.

#include <benchmark/benchmark.h>

#include "bench_canvas.hpp"
#include "core/utils/asset_bundle.hpp"
#include "features/songs/domain/services/chord_diagram_repository.hpp"
#include "features/songs/domain/utils/chords/chord_parser.hpp"
#include "features/viewer/presentation/diagrams/chord_tiles.hpp"
#include "features/viewer/presentation/layout/chord_strip_layout.hpp"

namespace bramet::bench {
namespace {

const std::vector<std::string>& chords24() {
    static const std::vector<std::string> chords{"C",   "Am",   "F",     "G",   "Dm",  "Em",  "E7",   "A7",
                                                 "D",   "Bm",   "F#m",   "C#m", "Bb",  "Eb",  "Ab",   "Cmaj7",
                                                 "G/B", "Am/G", "Dsus4", "E",   "A",   "B7",  "Fmaj7", "Gm"};
    return chords;
}

std::shared_ptr<ChordDiagramRepository> loadedGuitar() {
    auto repository = std::make_shared<ChordDiagramRepository>(std::make_shared<FileAssetBundle>());
    repository->load(FrettedInstrument::guitar);
    return repository;
}

void BM_StripOf24GuitarChordsLaidOutAndPainted(benchmark::State& state) {
    auto repository = loadedGuitar();
    BenchCanvas canvas;
    ChordDiagramInputs in{.instrument = InstrumentMode::guitar, .data = repository.get()};
    bool expanded = state.range(0) != 0;
    // As the sheet paints it: texts laid out once and kept by the canvas.
    SheetTextCache texts;
    for (auto _ : state) {
        auto tiles = chordTiles(chords24(), {}, in);
        auto strip = layoutChordStrip(tiles, InstrumentMode::guitar, expanded, false, "Chords", 1248, canvas.ctx);
        DisplayList list;
        list.add(DisplayEntry{{0, 0, strip.width, strip.height}, std::move(strip.items)});
        list.setSize(strip.width, strip.height);
        list.finish();
        paintSheet(list, canvas.cr, canvas.palette, Rect{0, 0, 1280, 720}, &texts);
        cairo_surface_flush(canvas.surface);
    }
}
BENCHMARK(BM_StripOf24GuitarChordsLaidOutAndPainted)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// What the diagram sheet computes before its first frame: the match of the
// chord with the choices and the drawing of the shown position.
void BM_DiagramSheetLookup(benchmark::State& state) {
    auto repository = loadedGuitar();
    ChordChoices choices;
    for (auto _ : state) {
        auto chord = ChordParser::parse("F#m7b5");
        auto match = choices.lookup(*repository, FrettedInstrument::guitar, chord, std::nullopt);
        auto box = fretboardBox(match->voicings.front(), 0, 6, 1.6);
        benchmark::DoNotOptimize(box);
    }
}
BENCHMARK(BM_DiagramSheetLookup)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bramet::bench
