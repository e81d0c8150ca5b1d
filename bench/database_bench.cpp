// The library database at the size of a large songbook: 10,000 songs with one
// text version each, written in one transaction and read back.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "core/data/database/app_database.hpp"

namespace bramet {
namespace {

constexpr int kSongs = 10'000;

std::string benchSong() {
    std::ifstream in(std::string(BRAMET_BENCH_DATA) + "/bench-song.cho");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class BenchFolder {
public:
    BenchFolder() {
        std::random_device rd;
        _path = std::filesystem::temp_directory_path() / ("bramet-bench-" + std::to_string(rd()));
        std::filesystem::create_directories(_path);
    }
    ~BenchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(_path, ignored);
    }
    const std::filesystem::path& path() const { return _path; }

private:
    std::filesystem::path _path;
};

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
    const std::string text = benchSong();
    std::unique_ptr<AppDatabase> db;
    std::unique_ptr<BenchFolder> folder;
    for (auto _ : state) {
        state.PauseTiming();
        db.reset();
        folder = std::make_unique<BenchFolder>();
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
    BenchFolder folder;
    AppDatabase db(openDatabaseConnection(folder.path()));
    insertLibrary(db, benchSong());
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
