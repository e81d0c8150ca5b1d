// Live mode over 10,000 songs and a 50-entry setlist: one debounced search of
// the whole library from the setlist menu (on the database worker, results
// into the library cache), and the keys as played and capos of the menu's
// 50 rows.

#include <benchmark/benchmark.h>
#include <glib.h>

#include <memory>
#include <string>

#include "bench_await.hpp"
#include "bench_library.hpp"
#include "core/data/database/app_database.hpp"
#include "features/songs/presentation/providers/score_memory_cache.hpp"
#include "features/songs/data/sqlite_score_repository.hpp"
#include "features/setlists/domain/live_mode_logic.hpp"
#include "features/setlists/presentation/widgets/live/live_search_card.hpp"
#include "support/test_paths.hpp"

namespace bramet {
namespace {

// Fills one temporary database and keeps a setlist drawn from it, which both benchmarks share. The
// constructor must insert the songs before it reads them back through the repository, because the
// setlist entries are picked from that result. The search benchmark then uses the repository and
// the cache, while the row benchmark reads only the setlist in memory.
struct LiveLibrary {
    test::TempDir dir;
    std::unique_ptr<AppDatabase> db;
    std::shared_ptr<SqliteScoreRepository> scores;
    ScoreMemoryCache cache;
    std::vector<SetlistItem> setlist;

    LiveLibrary() {
        db = std::make_unique<AppDatabase>(openDatabaseConnection(dir.path()));
        bench::insertLibrary(*db, "{title: Song}\n{capo: 2}\n[G]Walking down the road [D]again with you\n");
        scores = std::make_shared<SqliteScoreRepository>(*db);
        auto all = bench::awaitOutcome<std::vector<Score>>([&](auto d) { scores->getAllScores(d); });
        for (int i = 0; i < 50; ++i) {
            SetlistItem item;
            // Entries 9, 19, 29, 39 and 49 become pauses with no score, which leaves 45 songs.
            item.kind = i % 10 == 9 ? SetlistItemKind::pause : SetlistItemKind::song;
            if (item.kind == SetlistItemKind::song) {
                // Each song entry gets a different score: entry 1 takes index 37 and entry 48
                // takes 1776, so at least 1777 scores must come back.
                item.score = all[static_cast<std::size_t>(i * 37)];
                item.scoreUuid = item.score->uuid();
                item.transposition = i % 5;
            }
            setlist.push_back(std::move(item));
        }
    }
};

LiveLibrary& library() {
    // Built on the first call, which each benchmark makes before its timed loop, so filling the
    // library is not measured.
    static LiveLibrary lib;
    return lib;
}

void BM_LiveLibrarySearch(benchmark::State& state) {
    auto& lib = library();
    LiveScoreSearch search(lib.scores, &lib.cache);
    for (auto _ : state) {
        bool done = false;
        std::size_t found = 0;
        search.search("Song 12", [&](Outcome<std::vector<Score>> o) {
            // A failed search leaves found at 0 but still sets done, or the wait below would not
            // end.
            if (o.ok()) found = o.value().size();
            done = true;
        });
        while (!done) g_main_context_iteration(nullptr, TRUE);
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_LiveLibrarySearch)->Unit(benchmark::kMillisecond);

void BM_LiveMenuRowsKeysAndCapos(benchmark::State& state) {
    auto& lib = library();
    for (auto _ : state) {
        int shown = 0;
        for (const auto& item : lib.setlist) {
            if (liveKeyShown(item)) ++shown;
            if (liveCapoShown(item, std::nullopt)) ++shown;
        }
        benchmark::DoNotOptimize(shown);
        // The index is built anew on each pass, so its cost counts along with the rows.
        benchmark::DoNotOptimize(indexByScoreUuid(lib.setlist));
    }
}
BENCHMARK(BM_LiveMenuRowsKeysAndCapos)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bramet
