// The library database at the size of a large songbook: 10,000 songs with one
// text version each, written in one transaction and read back.

#include <benchmark/benchmark.h>

#include <memory>

#include "bench_data.hpp"
#include "core/data/database/app_database.hpp"
#include "support/test_paths.hpp"

namespace bramet {
namespace {

constexpr int kSongs = 10'000;

void insertLibrary(AppDatabase& db, const std::string& text) {
    auto now = DateTime::nowLocal();
    db.transaction([&](DatabaseSession& s) {
          for (int i = 0; i < kSongs; ++i) {
              auto n = std::to_string(i);
              auto songId = s.insert(db.songsTable(),
                                     SongsTableCompanion::insert("song-" + n, "Song " + n, now, now,
                                                                 {.artist = std::string("Artist ") + std::to_string(i % 300)}));
              s.insert(db.scoresTable(),
                       ScoresTableCompanion::insert("version-" + n, songId, ScoreContentType::text, now, now,
                                                    {.musicalKey = std::string("G"), .bpm = std::int64_t{96}})
                           .copyWith({.textRawChordPro = text, .searchText = std::string("song ") + n}));
          }
      }).get();
}

void BM_InsertTenThousandSongsWithOneVersionEach(benchmark::State& state) {
    const std::string text = bench::benchSongText();
    std::unique_ptr<AppDatabase> db;
    std::unique_ptr<test::TempDir> folder;
    for (auto _ : state) {
        state.PauseTiming();
        db.reset();
        folder = std::make_unique<test::TempDir>();
        db = std::make_unique<AppDatabase>(openDatabaseConnection(folder->path()));
        db->run([](DatabaseSession&) {}).get();  // open and create outside the timing
        state.ResumeTiming();
        insertLibrary(*db, text);
    }
    db.reset();
    state.SetItemsProcessed(state.iterations() * kSongs);
}
BENCHMARK(BM_InsertTenThousandSongsWithOneVersionEach)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_ReadBackTenThousandSongsWithTheirVersions(benchmark::State& state) {
    test::TempDir folder;
    AppDatabase db(openDatabaseConnection(folder.path()));
    insertLibrary(db, bench::benchSongText());
    for (auto _ : state) {
        auto rows = db.run([&](DatabaseSession& s) {
                          return std::pair(s.selectAll(db.songsTable()), s.selectAll(db.scoresTable()));
                      }).get();
        if (rows.first.size() != kSongs || rows.second.size() != kSongs) state.SkipWithError("missing rows");
        benchmark::DoNotOptimize(rows);
    }
    state.SetItemsProcessed(state.iterations() * kSongs);
}
BENCHMARK(BM_ReadBackTenThousandSongsWithTheirVersions)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace bramet
