// One keystroke of the library search over 10,000 songs, after the pause:
// the song and setlist searches together on the database worker, the
// artists from the library list in memory, and the snippets of a first
// screen of rows (their texts read as the rows are built).

#include <benchmark/benchmark.h>
#include <glib.h>

#include <memory>
#include <string>

#include "bench_await.hpp"
#include "bench_library.hpp"
#include "core/data/database/app_database.hpp"
#include "features/scores/data/sqlite_score_repository.hpp"
#include "features/scores/domain/utils/library/library_artists.hpp"
#include "features/search/presentation/search_providers.hpp"
#include "features/setlists/data/sqlite_setlist_repository.hpp"
#include "support/test_paths.hpp"

namespace bramet {
namespace {

struct SearchLibrary {
    test::TempDir dir;
    std::unique_ptr<AppDatabase> db;
    std::unique_ptr<SqliteScoreRepository> scores;
    std::unique_ptr<SqliteSetlistRepository> setlists;
    std::vector<Score> all;

    SearchLibrary() {
        db = std::make_unique<AppDatabase>(openDatabaseConnection(dir.path()));
        bench::insertLibrary(*db, "{title: Song}\n[G]Walking down the road [D]again with you\nThe love we sing tonight\n");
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
        benchmark::DoNotOptimize(found.size());
    }
}

void BM_SearchKeystrokeOneLetter(benchmark::State& state) { keystroke(state, "s"); }
BENCHMARK(BM_SearchKeystrokeOneLetter)->Unit(benchmark::kMillisecond);

void BM_SearchKeystrokeFiveLetters(benchmark::State& state) { keystroke(state, "again"); }
BENCHMARK(BM_SearchKeystrokeFiveLetters)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bramet
