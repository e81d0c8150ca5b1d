// The library list read with per-song grouping and a search for a common
// word, over a generated library of 10,000 songs (about 15,000 versions)
// with tags and media links.

#include <benchmark/benchmark.h>
#include <glib.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "bench_await.hpp"
#include "core/data/database/app_database.hpp"
#include "core/data/database/date_time_codec.hpp"
#include "features/scores/data/sqlite_score_repository.hpp"
#include "support/test_paths.hpp"

namespace bramet {
namespace {

struct BenchLibrary {
    test::TempDir dir;
    std::unique_ptr<AppDatabase> db;
    std::unique_ptr<SqliteScoreRepository> repo;

    BenchLibrary() {
        db = std::make_unique<AppDatabase>(openDatabaseConnection(dir.path()));
        repo = std::make_unique<SqliteScoreRepository>(*db);
        std::string now = dateTimeToSql(DateTime::nowUtc());
        db->transaction([now](DatabaseSession& s) {
              for (int t = 0; t < 20; ++t) {
                  s.execute("INSERT INTO tags (uuid, name, color_index) VALUES (?, ?, 0)",
                            {"tag" + std::to_string(t), "Tag " + std::to_string(t)});
              }
              for (int i = 0; i < 10'000; ++i) {
                  s.execute("INSERT INTO songs (uuid, title, artist, created_at, updated_at) VALUES (?, ?, ?, ?, ?)",
                            {"song" + std::to_string(i), "Song number " + std::to_string(i),
                             "Artist " + std::to_string(i % 700), now, now});
                  auto song = s.lastInsertRowId();
                  int versions = i % 2 == 0 ? 2 : 1;
                  for (int v = 0; v < versions; ++v) {
                      // About 1.2 KB of folded words, as a real song's search text; "love" only at the end.
                      std::string lyrics;
                      while (lyrics.size() < 1200) lyrics += "walking down the road again with you ";
                      lyrics += "verse " + std::to_string(i) + " of the love song we sing tonight";
                      s.execute(
                          "INSERT INTO scores (uuid, song_id, content_type, text_raw_chord_pro, search_text, "
                          "musical_key, created_at, updated_at) VALUES (?, ?, 'text', ?, ?, 'G', ?, ?)",
                          {"v" + std::to_string(i) + "-" + std::to_string(v), song,
                           "{title: Song}\n[G]" + lyrics + "\n" + std::string(1500, 'x'), lyrics, now, now});
                  }
                  s.execute("INSERT INTO song_tags (song_id, tag_id) VALUES (?, ?)", {song, std::int64_t{1 + i % 20}});
                  if (i % 3 == 0) {
                      s.execute(
                          "INSERT INTO song_media_links (song_id, kind, url, position, created_at) VALUES (?, "
                          "'youtube', ?, 0, ?)",
                          {song, "https://youtu.be/" + std::to_string(i), now});
                  }
              }
          }).get();
    }
    // The folder goes last, after the repository and the database let go of it.
};

BenchLibrary& library() {
    static BenchLibrary lib;
    return lib;
}

void BM_LibraryReadGrouped(benchmark::State& state) {
    auto& lib = library();
    for (auto _ : state) {
        std::optional<Outcome<std::vector<Score>>> got;
        auto sub = lib.repo->watchScores([&](Outcome<std::vector<Score>> o) { got.emplace(std::move(o)); });
        while (!got) g_main_context_iteration(nullptr, TRUE);
        benchmark::DoNotOptimize(got->value().size());
    }
}
BENCHMARK(BM_LibraryReadGrouped)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_SearchCommonWord(benchmark::State& state) {
    auto& lib = library();
    for (auto _ : state) {
        auto found = bench::awaitOutcome<std::vector<Score>>([&](auto d) { lib.repo->searchScores("love", d); });
        benchmark::DoNotOptimize(found.size());
    }
}
BENCHMARK(BM_SearchCommonWord)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace
}  // namespace bramet
