// The library search over 10,000 songs, one song in ten holding the searched
// words in its lyrics:
// - one keystroke after the pause: the song and setlist searches together on
//   the database worker, the artists from the library list in memory, and the
//   snippets of a first screen of rows (their texts read as the rows are built);
// - the same through the screen's results holder, from the moment the pause
//   ends to the results with the first screen's texts read (worker included);
// - the main thread's part of the first screen: ten rows matched and painted.

#include <benchmark/benchmark.h>
#include <glib.h>
#include <gtkmm/main.h>

#include <memory>
#include <string>

#include "bench_await.hpp"
#include "bench_library.hpp"
#include "core/data/database/app_database.hpp"
#include "core/providers/app_providers.hpp"
#include "core/theme/app_theme.hpp"
#include "features/songs/data/score_repository.hpp"
#include "features/songs/data/sqlite_score_repository.hpp"
#include "features/songs/domain/utils/library/library_artists.hpp"
#include "features/songs/presentation/library_providers.hpp"
#include "features/songs/presentation/score_list_controller.hpp"
#include "features/search/presentation/search_providers.hpp"
#include "features/search/presentation/search_row_painter.hpp"
#include "features/setlists/data/sqlite_setlist_repository.hpp"
#include "features/setlists/presentation/providers/setlists_provider.hpp"
#include "support/fake_timer_source.hpp"
#include "support/offline_cover_art.hpp"
#include "support/test_paths.hpp"

namespace bramet {
namespace {

using namespace std::chrono_literals;

constexpr const char* kLyrics =
    "{title: Song}\n[G]Walking down the road [D]again with you\nThe love we sing tonight\n";

// The stored search text of a song with those lyrics, and of one without.
void giveSearchTexts(AppDatabase& db) {
    db.run([](DatabaseSession& s) {
          s.execute(
              "UPDATE scores SET search_text = search_text || ' walking down the road again with you the love we "
              "sing tonight' WHERE id % 10 = 0");
      }).get();
}

struct SearchLibrary {
    test::TempDir dir;
    std::unique_ptr<AppDatabase> db;
    std::unique_ptr<SqliteScoreRepository> scores;
    std::unique_ptr<SqliteSetlistRepository> setlists;
    std::vector<Score> all;

    SearchLibrary() {
        db = std::make_unique<AppDatabase>(openDatabaseConnection(dir.path()));
        bench::insertLibrary(*db, kLyrics);
        giveSearchTexts(*db);
        scores = std::make_unique<SqliteScoreRepository>(*db);
        setlists = std::make_unique<SqliteSetlistRepository>(*db);
        all = bench::awaitOutcome<std::vector<Score>>([&](auto d) { scores->getAllScores(d); });
    }
};

SearchLibrary& library() {
    static SearchLibrary lib;
    return lib;
}

void keystroke(benchmark::State& state, const std::string& query) {
    auto& lib = library();
    std::size_t shown = 0;
    for (auto _ : state) {
        int left = 2;
        std::vector<Score> found;
        lib.scores->searchScores(query, [&](Outcome<std::vector<Score>> o) {
            if (o.ok()) found = std::move(o.value());
            --left;
        });
        lib.setlists->searchSetlists(query, [&](Outcome<std::vector<Setlist>>) { --left; });
        while (left > 0) g_main_context_iteration(nullptr, TRUE);
        SearchResults results;
        results.query = query;
        results.artists = artistsMatching(lib.all, query);
        // The first screen: about ten rows, each read whole and matched once.
        for (std::size_t i = 0; i < found.size() && i < 10; ++i) {
            auto whole = bench::awaitOutcome<std::optional<Score>>(
                [&](auto d) { lib.scores->getScoreById(found[i].uuid(), d); });
            if (whole) benchmark::DoNotOptimize(results.textMatchFor(*whole));
        }
        shown = found.size();
    }
    state.counters["songs"] = static_cast<double>(shown);
}

void BM_SearchKeystrokeOneLetter(benchmark::State& state) { keystroke(state, "s"); }
BENCHMARK(BM_SearchKeystrokeOneLetter)->Unit(benchmark::kMillisecond);

void BM_SearchKeystrokeFiveLetters(benchmark::State& state) { keystroke(state, "again"); }
BENCHMARK(BM_SearchKeystrokeFiveLetters)->Unit(benchmark::kMillisecond);

// The screen's own path: the results holder of a visit over the app's
// providers, on a hand-moved clock so the pause costs nothing.
struct ScreenLibrary {
    test::TempDir dir;
    std::shared_ptr<AppDatabase> db;
    std::shared_ptr<test::FakeTimerSource> timers = std::make_shared<test::FakeTimerSource>();
    std::unique_ptr<ProviderScope> scope;
    std::unique_ptr<SearchResultsController> results;

    ScreenLibrary() {
        db = std::make_shared<AppDatabase>(openDatabaseConnection(dir.path()));
        bench::insertLibrary(*db, kLyrics);
        giveSearchTexts(*db);
        scope = std::make_unique<ProviderScope>(std::vector<ProviderOverride>{
            appDatabaseProvider.overrideWithValue(db), test::offlineCoverArt(),
            timerSourceProvider.overrideWithValue(timers)});
        auto& list = scope->get(scoreListControllerProvider);
        while (!list.value().value()) g_main_context_iteration(nullptr, TRUE);
        results = std::make_unique<SearchResultsController>(SearchResultsController::Parts{
            scope->get(searchQueryProvider), scope->get(scoreRepositoryProvider),
            scope->get(setlistRepositoryProvider), list, *timers, nullptr});
    }
};

ScreenLibrary& screen() {
    static ScreenLibrary lib;
    return lib;
}

void resultsOnScreen(benchmark::State& state, const std::string& query) {
    auto& lib = screen();
    auto& typed = lib.scope->get(searchQueryProvider);
    auto& repository = lib.scope->get(scoreRepositoryProvider);
    std::size_t shown = 0;
    for (auto _ : state) {
        state.PauseTiming();
        typed.set("");
        typed.set(query);
        lib.timers->advance(SearchResultsController::kDebounce - 1ms);
        state.ResumeTiming();
        lib.timers->advance(1ms);  // the pause ends: the search starts
        while (lib.results->state().get().isLoading()) g_main_context_iteration(nullptr, TRUE);
        const SearchResults& found = *lib.results->state().get().value();
        // The first screen's rows ask for their texts together, as a first paint does.
        const std::size_t rows = std::min<std::size_t>(found.scores.size(), 10);
        std::size_t left = rows;
        for (std::size_t i = 0; i < rows; ++i)
            repository.getScoreById(found.scores[i].uuid(), [&](Outcome<std::optional<Score>> o) {
                if (o.ok() && o.value()) benchmark::DoNotOptimize(found.textMatchFor(*o.value()));
                --left;
            });
        while (left > 0) g_main_context_iteration(nullptr, TRUE);
        shown = found.scores.size();
    }
    state.counters["songs"] = static_cast<double>(shown);
}

void BM_SearchResultsOnScreenOneLetter(benchmark::State& state) { resultsOnScreen(state, "s"); }
BENCHMARK(BM_SearchResultsOnScreenOneLetter)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SearchResultsOnScreenFiveLetters(benchmark::State& state) { resultsOnScreen(state, "again"); }
BENCHMARK(BM_SearchResultsOnScreenFiveLetters)->Unit(benchmark::kMillisecond)->UseRealTime();

// Main thread: the first screen of ten rows with their texts at hand, each
// matched once for a new results value and painted with its quoted line.
void BM_SearchFirstScreenRows(benchmark::State& state) {
    Gtk::Main::init_gtkmm_internals();  // the pango wrappers the painter makes
    auto& lib = library();
    std::vector<Score> rows;  // whole records, as the rows read them
    for (std::size_t i = 0; rows.size() < 10 && i < lib.all.size(); i += 10) {
        auto whole = bench::awaitOutcome<std::optional<Score>>(
            [&](auto d) { lib.scores->getScoreById(lib.all[i].uuid(), d); });
        if (whole) rows.push_back(std::move(*whole));
    }
    const auto theme = AppTheme::theme({.brightness = Brightness::light});
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 420, static_cast<int>(SearchRowPainter::kRowExtent));
    auto cr = Cairo::Context::create(surface);
    std::size_t quoted = 0;
    for (auto _ : state) {
        ScoreRowPaintCache cache;  // rows never painted before
        quoted = 0;
        SearchResults results;
        results.query = "again";
        for (const Score& song : rows) {
            ScoreRowContent row;
            row.title = song.title();
            row.artist = song.artist().value_or("Unknown Artist");
            row.coverSeed = song.title();
            row.highlight = results.query;
            const auto match = results.textMatchFor(song);
            quoted += match.has_value();
            SearchRowPainter::paint(cr, 420, row, match, *theme, false, cache);
        }
        surface->flush();
    }
    state.counters["quoted"] = static_cast<double>(quoted);
}
BENCHMARK(BM_SearchFirstScreenRows)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bramet
