// A big setlist printed as a booklet, as the render worker does it: 40 text
// songs through the fit search and 10 PDF scores of 3 pages laid out,
// written and merged; the same with one song left out (a chooser toggle);
// and the page counts of 50 scores taken when the print screen prepares.

#include <benchmark/benchmark.h>

#include "core/utils/asset_bundle.hpp"
#include "features/print/data/services/booklet_pdf_pages.hpp"
#include "features/print/data/services/song_sheet_pdf.hpp"
#include "features/print/domain/services/song_sheet_builder.hpp"
#include "support/score_pdf.hpp"
#include "support/test_paths.hpp"

namespace bramet {
namespace {

std::shared_ptr<const PrintFonts> fonts() {
    static auto loaded = PrintFonts::load(FileAssetBundle().assetsDir() / "fonts");
    return loaded;
}

const test::TempDir& scoresDir() {
    static test::TempDir dir;
    static bool written = [] {
        for (int i = 0; i < 10; ++i) test::writeScorePdf(dir.path() / ("score" + std::to_string(i) + ".pdf"), 3);
        return true;
    }();
    (void)written;
    return dir;
}

SheetBookletEntry textSong(int n) {
    std::string text;
    for (int verse = 0; verse < 4; ++verse) {
        text += "{c: Verse " + std::to_string(verse + 1) + "}\n";
        for (int line = 0; line < 6; ++line) text += "[G]The harbour lights are [D]shining on the [Em]water to[C]night\n";
        text += "{soc}\n[C]Home, [G]home, the [D]lights are [G]home\n{eoc}\n";
    }
    SongSheetInput in;
    in.title = "Song " + std::to_string(n);
    in.artist = "Dock Band";
    in.musicalKey = "G";
    in.content = text;
    SongSheet sheet = SongSheetBuilder::build(in, SheetLabels{});
    return SheetBookletEntry{sheet.title, sheet.subtitle, std::move(sheet), "song " + std::to_string(n)};
}

Booklet fiftySongs(int leaveOut = -1) {
    Booklet booklet;
    booklet.title = "Festival Weekend";
    for (int i = 0; i < 50; ++i) {
        if (i == leaveOut) continue;
        if (i % 5 == 4) {
            const auto path = scoresDir().path() / ("score" + std::to_string(i / 5) + ".pdf");
            booklet.entries.push_back(PdfBookletEntry{"Score " + std::to_string(i), "Trad.", path.string(), 3});
        } else {
            booklet.entries.push_back(textSong(i));
        }
    }
    booklet.breaks = {{15, "— Break (15 min) —"}, {30, "— Break (15 min) —"}};
    booklet.labels.subtitle = std::to_string(booklet.entries.size()) + " songs";
    return booklet;
}

void renderAndMerge(const Booklet& booklet, std::shared_ptr<BookletSongLayouts> kept = nullptr) {
    RenderedBooklet written = SongSheetPdf::renderBooklet(booklet, PrintOptions{}, fonts(), std::move(kept));
    benchmark::DoNotOptimize(BookletPdfPages::insert(written.bytes(), written.layout().inserts));
}

void BM_BookletFiftySongsLaidOutWrittenAndMerged(benchmark::State& state) {
    const Booklet booklet = fiftySongs();
    for (auto _ : state) renderAndMerge(booklet);
}
BENCHMARK(BM_BookletFiftySongsLaidOutWrittenAndMerged)->Unit(benchmark::kMillisecond);

// A chooser toggle: the booklet rebuilt without one song, then the render
// with the song layouts the screen kept from its first render.
void BM_BookletChooserToggle(benchmark::State& state) {
    auto kept = std::make_shared<BookletSongLayouts>();
    renderAndMerge(fiftySongs(), kept);
    int leaveOut = 0;
    for (auto _ : state) {
        renderAndMerge(fiftySongs(leaveOut), kept);
        leaveOut = (leaveOut + 1) % 50;
    }
}
BENCHMARK(BM_BookletChooserToggle)->Unit(benchmark::kMillisecond);

void BM_BookletCountFiftyScores(benchmark::State& state) {
    const auto path = (scoresDir().path() / "score0.pdf").string();
    for (auto _ : state)
        for (int i = 0; i < 50; ++i) benchmark::DoNotOptimize(BookletPdfPages::countPages(path));
}
BENCHMARK(BM_BookletCountFiftyScores)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bramet
