// A long song printed: the fit search's layout runs and the whole PDF, as the
// render worker does them (a 3-page song with tab and 12 diagrams).

#include <benchmark/benchmark.h>

#include "core/utils/asset_bundle.hpp"
#include "features/print/data/services/print_text.hpp"
#include "features/print/data/services/song_sheet_pdf.hpp"
#include "features/print/domain/services/sheet_layout_engine.hpp"
#include "features/print/domain/services/song_sheet_builder.hpp"

namespace bramet {
namespace {

// Composes a synthetic song and times the stages of printing it: building the sheet, laying it
// out, and rendering the PDF with and without the fit search. The layout and PDF benchmarks build
// their sheet once before the loop, so that step stays out of their figures, and they share one
// set of fonts.
std::string longSongText() {
    std::string text = "{c: Intro}\n[G] [D] [Em] [C]\n";
    const char* chords[] = {"G", "D", "Em", "C", "Am", "Bm", "F", "E7", "A", "Dsus4", "Cmaj7", "G/B"};
    for (int verse = 0; verse < 8; ++verse) {
        text += "{c: Verse " + std::to_string(verse + 1) + "}\n";
        for (int line = 0; line < 8; ++line) {
            text += "[" + std::string(chords[(verse + line) % 12]) + "]The harbour lights are shi[" +
                    chords[(verse + line + 3) % 12] + "]ning on the water tonight\n";
        }
        text += "\n";
        // Verses 0, 3 and 6 are followed by a tab block, three in all.
        if (verse % 3 == 0) {
            text += "[Am]      [C]\n{sot}\ne|-----0-----|---3---|\nB|---1---1---|---0---|\nG|-2-------2-|---0---|\n"
                    "D|-----------|---0---|\nA|-----------|---2---|\nE|-----------|---3---|\n{eot}\n";
        }
        text += "{soc}\n[C]Home, [G]home, the [D]lights are [G]home\n{eoc}\n\n";
    }
    return text;
}

SongSheet longSong() {
    const std::string text = longSongText();
    SongSheetInput in;
    in.title = "Harbour Lights";
    in.artist = "Dock Band";
    in.musicalKey = "G";
    in.bpm = 96;
    in.content = text;
    in.reading.instrument = InstrumentMode::keyboard;
    // Every chord name gets the same keys, whatever the voicing, so no chord goes without a
    // diagram.
    in.diagrams = [](const std::string& name, const std::optional<ChordVoicing>&) -> std::optional<SheetDiagram> {
        return PianoSheetDiagram{name, {0, 4, 7}, 2, std::nullopt};
    };
    return SongSheetBuilder::build(in, SheetLabels{});
}

std::shared_ptr<const PrintFonts> fonts() {
    // Loaded on the first call only; later calls share the same fonts.
    static auto loaded = PrintFonts::load(FileAssetBundle().assetsDir() / "fonts");
    return loaded;
}

// The part of a render that runs on the main thread.
void BM_PrintBuildSheetOnMainThread(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(longSong());
}
BENCHMARK(BM_PrintBuildSheetOnMainThread)->Unit(benchmark::kMillisecond);

void BM_PrintLayoutFitSearch(benchmark::State& state) {
    const SongSheet sheet = longSong();
    for (auto _ : state) {
        // A new PrintText for each pass, so no layout starts with state left in it by the one
        // before.
        PrintText text(fonts());
        benchmark::DoNotOptimize(SheetLayoutEngine(text).layout(sheet, PrintOptions{}));
    }
}
BENCHMARK(BM_PrintLayoutFitSearch)->Unit(benchmark::kMillisecond);

void BM_PrintSongPdf(benchmark::State& state) {
    const SongSheet sheet = longSong();
    // The free fit at a set size leaves the search out; the gap to the next benchmark shows what
    // searching adds.
    const PrintOptions options = PrintOptions{}.copyWith({.fontSize = 12, .fit = PrintFit::free});
    for (auto _ : state) benchmark::DoNotOptimize(SongSheetPdf::render(sheet, options, fonts()));
}
BENCHMARK(BM_PrintSongPdf)->Unit(benchmark::kMillisecond);

void BM_PrintSongPdfWithFitSearch(benchmark::State& state) {
    const SongSheet sheet = longSong();
    for (auto _ : state) benchmark::DoNotOptimize(SongSheetPdf::render(sheet, PrintOptions{}, fonts()));
}
BENCHMARK(BM_PrintSongPdfWithFitSearch)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bramet
