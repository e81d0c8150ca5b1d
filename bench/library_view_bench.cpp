// The library list over 10,000 songs with 15,000 versions: the view (filter,
// sort, grouping, letters) for each sort key and with all three filters, the
// letter jump at 1,000 and 100,000 rows, and one frame of visible rows.

#include <benchmark/benchmark.h>

#include <gtkmm/main.h>

#include <cairomm/context.h>
#include <cairomm/surface.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "core/theme/app_theme.hpp"
#include "features/library/presentation/library_view.hpp"
#include "features/library/presentation/score_row_painter.hpp"

namespace bramet {
namespace {

const char* const kKeys[] = {"C", "G", "D", "A", "E", "Am", "Em", "F", "Bb", "Dm"};

LibraryList makeLibrary(int songs) {
    auto out = std::make_shared<std::vector<Score>>();
    out->reserve(songs);
    const auto t0 = std::chrono::system_clock::time_point{} + std::chrono::hours(24 * 365 * 50);
    for (int i = 0; i < songs; ++i) {
        Score::Fields f;
        f.uuid = "song-" + std::to_string(i);
        // Titles spread over the alphabet, digits and accents included.
        const char first = i % 29 == 0 ? '7' : static_cast<char>('a' + (i * 7) % 26);
        f.title = std::string(1, first) + "song title " + std::to_string(i);
        if (i % 10 != 0) f.artist = "Artist " + std::to_string(i % 700);
        f.versionCount = i % 2 == 0 ? 2 : 1;
        f.versionKeys = {kKeys[i % 10]};
        if (f.versionCount == 2) f.versionKeys.push_back(kKeys[(i + 3) % 10]);
        f.bookletNumber = std::to_string(i % 600) + (i % 5 == 0 ? "a" : "");
        if (i % 4 == 0) f.tagIds = {"tag-" + std::to_string(i % 12)};
        f.createdAt = t0 + std::chrono::minutes(i * 37 % 10'007);
        f.updatedAt = f.createdAt;
        out->push_back(Score(std::move(f)));
    }
    return out;
}

void BM_LibraryViewBySort(benchmark::State& state) {
    static const char* const sorts[] = {"title", "artist", "number", "date"};
    const LibraryList songs = makeLibrary(10'000);
    LibraryViewInputs in{.songs = songs, .sortBy = sorts[state.range(0)], .ascending = state.range(1) != 0};
    state.SetLabel(std::string(sorts[state.range(0)]) + (state.range(1) ? " ascending" : " descending"));
    for (auto _ : state) benchmark::DoNotOptimize(computeLibraryView(in));
}
BENCHMARK(BM_LibraryViewBySort)
    ->ArgsProduct({{0, 1, 2, 3}, {1, 0}})
    ->Unit(benchmark::kMillisecond);

void BM_LibraryViewWithThreeFilters(benchmark::State& state) {
    const LibraryList songs = makeLibrary(10'000);
    const LibraryFilters filters{.keys = {2, 9}, .version = std::string("text"), .tags = {"tag-0", "tag-4", "tag-8"}};
    LibraryViewInputs in{.songs = songs, .sortBy = "title", .ascending = true, .filters = filters};
    std::size_t shown = 0;
    for (auto _ : state) {
        auto view = computeLibraryView(in);
        shown = view.sorted.size();
        benchmark::DoNotOptimize(view);
    }
    state.counters["shown"] = static_cast<double>(shown);
}
BENCHMARK(BM_LibraryViewWithThreeFilters)->Unit(benchmark::kMillisecond);

// The jump reads the letter's row made with the view, then one division:
// the same cost at 1,000 and at 100,000 rows.
void BM_LetterJump(benchmark::State& state) {
    const LibraryView view = computeLibraryView({.songs = makeLibrary(static_cast<int>(state.range(0)))});
    std::size_t letter = 0;
    for (auto _ : state) {
        letter = (letter + 1) % kRailLetters.size();
        const auto row = view.letterRows[railIndexOf(kRailLetters[letter])];
        benchmark::DoNotOptimize(
            letterJumpOffset(view.rowCount() * 76.0, 900, view.rowCount() + 1, row.value_or(0)));
    }
}
BENCHMARK(BM_LetterJump)->Arg(1'000)->Arg(100'000)->Unit(benchmark::kNanosecond);

// The twelve rows a 900-pixel list shows, painted as one frame: the first
// paint of rows never seen (argument 0), and a frame of a scrolling list,
// whose rows find their layouts and covers in the list's paint cache (1).
void BM_PaintVisibleRows(benchmark::State& state) {
    Gtk::Main::init_gtkmm_internals();  // the pango wrappers the painter makes
    const LibraryList songs = makeLibrary(200);
    const auto theme = AppTheme::theme({.brightness = Brightness::light});
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 420, 76);
    auto cr = Cairo::Context::create(surface);
    std::vector<ScoreRowContent> rows;
    for (int i = 0; i < 12; ++i) {
        const Score& song = (*songs)[i];
        ScoreRowContent row;
        row.title = song.title();
        row.artist = song.artist().value_or("Unknown Artist");
        row.coverSeed = song.title();
        row.tags = {Tag{.uuid = "t", .name = "Worship", .colorIndex = i % 12}};
        row.keys = groupVersionKeys({ScoreVersionSummary::of(song)}, ChordNotation::angloSaxon,
                                    PreferredAccidentals::automatic);
        rows.push_back(std::move(row));
    }
    const bool cached = state.range(0) != 0;
    ScoreRowPaintCache cache;
    for (auto _ : state) {
        for (const auto& row : rows) {
            if (cached) {
                ScoreRowPainter::paint(cr, 420, 76, row, *theme, false, cache);
            } else {
                ScoreRowPainter::paint(cr, 420, 76, row, *theme, false);
            }
        }
        surface->flush();
    }
    state.SetLabel(cached ? "scrolling" : "first paint");
}
BENCHMARK(BM_PaintVisibleRows)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bramet
