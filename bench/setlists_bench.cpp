// The setlist store over 10,000 songs and 500 setlists of 30 entries (a
// break every 10), built in one transaction the way make_library writes
// them: the setlists stream, one setlist's entries with their texts, the
// totals aggregate, duplicating a setlist of 200 entries, the name search,
// and the set generator over the whole library with its panel's sums.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/data/database/app_database.hpp"
#include "core/data/database/date_time_codec.hpp"
#include "features/setlists/data/sqlite_setlist_repository.hpp"
#include "features/setlists/domain/generator_choice.hpp"
#include "features/setlists/domain/setlist_generator.hpp"
#include "features/setlists/presentation/utils/generation_job.hpp"
#include "support/test_paths.hpp"

namespace bramet {
namespace {

// Fills one temporary database and one in-memory score list, which the cases below share through
// library(). The store cases send a function to the database and wait for its result, so each
// timing covers the hand-over as well as the query. The generator and panel cases never touch the
// database and work on the score list alone. Since the library is built once, a case that writes
// has to undo its change, as the duplication case does.
struct SetlistLibrary {
    // Declared before the database, so it is destroyed after it: the connection closes before its
    // folder goes.
    test::TempDir dir;
    std::unique_ptr<AppDatabase> db;
    std::vector<std::string> setlistUuids;
    std::string bigSetlist;
    std::vector<Score> scores;

    SetlistLibrary() {
        db = std::make_unique<AppDatabase>(openDatabaseConnection(dir.path()));
        const std::string stamp = dateTimeToSql(DateTime::nowUtc());
        // A fixed seed gives the same durations and the same choice of songs on each run, so
        // results can be compared.
        std::mt19937 rng(7);
        std::vector<std::string> versions;
        db->transaction([&](DatabaseSession& s) {
              for (int i = 0; i < 10'000; ++i) {
                  const std::string n = std::to_string(i);
                  s.execute("INSERT INTO songs (uuid, title, artist, created_at, updated_at) VALUES (?, ?, ?, ?, ?)",
                            {"song" + n, "Song number " + n, "Artist " + std::to_string(i % 700), stamp, stamp});
                  const auto song = s.lastInsertRowId();
                  s.execute("INSERT INTO scores (uuid, song_id, content_type, text_raw_chord_pro, duration_sec, "
                            "created_at, updated_at) VALUES (?, ?, 'text', ?, ?, ?, ?)",
                            {"v" + n, song, "{title: Song " + n + "}\n[G]Words [C]and [D]more words\n",
                             std::int64_t{150 + static_cast<int>(rng() % 211)}, stamp, stamp});
                  versions.push_back("v" + n);
              }
              const auto now = DateTime::nowLocal();
              for (int l = 0; l < 500; ++l) {
                  std::vector<std::vector<std::string>> sets(3);
                  // Integer division picks the set: entries 0 to 9 go to the first, 10 to 19 to
                  // the second, 20 to 29 to the third. A song may be drawn more than once.
                  for (int e = 0; e < 30; ++e) sets[e / 10].push_back(versions[rng() % versions.size()]);
                  auto made = SqliteSetlistRepository::createWithSetsIn(
                      s, "Setlist " + std::to_string(l) + (l % 7 == 0 ? " \u00c9t\u00e9" : ""),
                      {.tags = {l % 3 == 0 ? "Jazz" : "Rock"}}, sets, 900, now);
                  setlistUuids.push_back(made.uuid);
              }
              std::vector<std::vector<std::string>> big(1);
              for (int e = 0; e < 200; ++e) big[0].push_back(versions[rng() % versions.size()]);
              // Kept apart from setlistUuids, so the store holds 501 setlists while that list has
              // 500.
              bigSetlist = SqliteSetlistRepository::createWithSetsIn(s, "Big", {}, big, 900, now).uuid;
          })
            .get();
        for (const auto& v : versions) {
            // These durations are new draws and differ from the ones stored under the same uuid.
            // Each score gets one, which the generator case relies on.
            scores.push_back(Score(Score::Fields{.uuid = v, .title = v, .durationSec = 150 + static_cast<int>(rng() % 211)}));
        }
    }
};

SetlistLibrary& library() {
    // Built by whichever case asks first, outside its timed loop.
    static SetlistLibrary lib;
    return lib;
}

void BM_WatchSetlists(benchmark::State& state) {
    auto& lib = library();
    for (auto _ : state) {
        auto list = lib.db->run([](DatabaseSession& s) { return SqliteSetlistRepository::readSetlists(s); }).get();
        benchmark::DoNotOptimize(list);
    }
}
BENCHMARK(BM_WatchSetlists)->Unit(benchmark::kMillisecond);

void BM_SetlistEntriesWithContent(benchmark::State& state) {
    auto& lib = library();
    // A setlist from the middle of the list, with the usual 30 entries.
    const auto uuid = lib.setlistUuids[250];
    for (auto _ : state) {
        auto items = lib.db->run([&](DatabaseSession& s) { return SqliteSetlistRepository::readItems(s, uuid); }).get();
        benchmark::DoNotOptimize(items);
    }
}
BENCHMARK(BM_SetlistEntriesWithContent)->Unit(benchmark::kMillisecond);

void BM_SetlistTotalsAggregate(benchmark::State& state) {
    auto& lib = library();
    for (auto _ : state) {
        auto all = lib.db->run([](DatabaseSession& s) { return SqliteSetlistRepository::readSummaries(s); }).get();
        benchmark::DoNotOptimize(all);
    }
}
BENCHMARK(BM_SetlistTotalsAggregate)->Unit(benchmark::kMillisecond);

void BM_DuplicateSetlistOf200(benchmark::State& state) {
    auto& lib = library();
    for (auto _ : state) {
        auto copy = lib.db
                        ->run([&](DatabaseSession& s) {
                            return SqliteSetlistRepository::duplicateIn(s, lib.bigSetlist, DateTime::nowLocal());
                        })
                        .get();
        // The copy is deleted off the clock. Otherwise each pass would leave one more setlist for
        // the later cases to read.
        state.PauseTiming();
        lib.db->run([&](DatabaseSession& s) { SqliteSetlistRepository::deleteIn(s, copy.uuid, DateTime::nowLocal()); })
            .get();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DuplicateSetlistOf200)->Unit(benchmark::kMillisecond);

void BM_SearchSetlists(benchmark::State& state) {
    auto& lib = library();
    for (auto _ : state) {
        // The query is in lower case while the stored word starts with a capital accented letter,
        // so plain ASCII case folding would not match them.
        auto found = lib.db->run([](DatabaseSession& s) { return SqliteSetlistRepository::searchIn(s, "\u00e9t\u00e9"); }).get();
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_SearchSetlists)->Unit(benchmark::kMillisecond);

void BM_GenerateThreeSetsFrom10000(benchmark::State& state) {
    auto& lib = library();
    std::vector<GeneratorSong> songs;
    // The duration is read without a check, which holds only because the constructor gives every
    // score one.
    for (const auto& s : lib.scores) songs.push_back({s.uuid(), *s.durationSec()});
    for (auto _ : state) {
        // 2700 seconds are 45 minutes, the same request as in the main loop case below.
        auto result = generateSets(songs, 3, 2700);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_GenerateThreeSetsFrom10000)->Unit(benchmark::kMillisecond);

// The sheet's road from Generate to the sets back on the main loop over
// 10,000 songs, 3 x 45 min: the time, and the longest the main loop went
// without running while the generator worked (a 1 ms ticker tells).
void BM_GenerateOffTheMainLoopLongestGap(benchmark::State& state) {
    auto& lib = library();
    using Clock = std::chrono::steady_clock;
    double longestMs = 0;
    double longestPrepMs = 0;
    for (auto _ : state) {
        Clock::time_point last = Clock::now();
        double longest = 0;
        // The ticker writes through a pointer to a local of this pass, so it has to be removed
        // before the pass ends.
        const guint ticker = g_timeout_add(1, +[](gpointer data) -> gboolean {
            auto* last = static_cast<Clock::time_point*>(data);
            *last = Clock::now();
            return G_SOURCE_CONTINUE;
        }, &last);
        bool done = false;
        // What the sheet does on the main loop before the worker takes over.
        GeneratorChoice choice = GeneratorChoice{}.copyWith({.sets = 3, .minutes = 45});
        auto pool = choice.generatorInput(lib.scores);
        // No main loop turn has happened since the ticker was added, so this is the whole time the
        // preparation held the loop. It is also the starting value for the longest gap.
        longest = std::chrono::duration<double, std::milli>(Clock::now() - last).count();
        longestPrepMs = std::max(longestPrepMs, longest);
        generateSetsOffMainLoop(std::move(pool), choice.sets, choice.minutes * 60,
                                [&done](Outcome<GeneratorResult> result) {
                                    benchmark::DoNotOptimize(result);
                                    done = true;
                                });
        while (!done) {
            // May block until a source is ready; the ticker sees to it that one soon is.
            g_main_context_iteration(nullptr, TRUE);
            longest = std::max(longest, std::chrono::duration<double, std::milli>(Clock::now() - last).count());
        }
        g_source_remove(ticker);
        longestMs = std::max(longestMs, longest);
    }
    // Both counters are the worst over all passes, not averages. The second can't exceed the
    // first, because each pass starts its longest gap from the preparation time.
    state.counters["longest_main_loop_gap_ms"] = longestMs;
    state.counters["of_it_before_the_worker_ms"] = longestPrepMs;
}
BENCHMARK(BM_GenerateOffTheMainLoopLongestGap)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GeneratorPanelSums(benchmark::State& state) {
    auto& lib = library();
    GeneratorChoice choice;
    int step = 0;
    for (auto _ : state) {
        // Steps through 15, 20 and so on to 105 minutes, then 10, so each pass asks for a length
        // other than the one before.
        choice = choice.copyWith({.minutes = 10 + (++step % 20) * 5});
        auto overview = overviewOf(choice, lib.scores);
        benchmark::DoNotOptimize(overview);
    }
}
BENCHMARK(BM_GeneratorPanelSums)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bramet
