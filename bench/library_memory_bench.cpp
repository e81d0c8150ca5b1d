// What the library list costs in memory, over a library of 10,000 songs with
// two versions each (about 1.5 KB of chord text per version, as make_library
// writes them): the heap the list holds per song, and the pages of the
// database file still resident in the process once the database is idle
// after the reads (read through the memory map, they stay mapped until the
// connection lets the map go). Both are counters; the
// time is the read's. The duration backfill's read of every version without
// a duration is measured the same way.

#include <benchmark/benchmark.h>
#include <glib.h>
#include <malloc.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/data/database/app_database.hpp"
#include "core/data/database/database_connection.hpp"
#include "core/data/database/date_time_codec.hpp"
#include "core/utils/freed_memory.hpp"
#include "features/songs/data/sqlite_score_repository.hpp"
#include "support/resident_memory.hpp"
#include "support/test_paths.hpp"

namespace bramet {
namespace {

constexpr int kSongs = 10'000;

struct MemoryLibrary {
    test::TempDir dir;
    std::unique_ptr<AppDatabase> db;
    std::unique_ptr<SqliteScoreRepository> repo;

    MemoryLibrary() {
        db = std::make_unique<AppDatabase>(openDatabaseConnection(dir.path()));
        repo = std::make_unique<SqliteScoreRepository>(*db);
        const std::string now = dateTimeToSql(DateTime::nowUtc());
        static const char* kKeys[] = {"C", "G", "Am", "Em", "D", "Bb"};
        db->transaction([now](DatabaseSession& s) {
              std::string body;
              while (body.size() < 1500) body += "[G]Walking down the [C]road again with [D]you\n";
              for (int i = 0; i < kSongs; ++i) {
                  // Real uuids: 36 characters each, as the app makes them.
                  const std::string songUuid = "5f0e2b7c-0000-4000-8000-" + std::to_string(100'000'000'000 + i);
                  s.execute("INSERT INTO songs (uuid, title, artist, created_at, updated_at) VALUES (?, ?, ?, ?, ?)",
                            {songUuid, "Thunder Copper " + std::to_string(i), "Artist " + std::to_string(i % 700),
                             now, now});
                  const auto song = s.lastInsertRowId();
                  for (int v = 0; v < 2; ++v) {
                      s.execute(
                          "INSERT INTO scores (uuid, song_id, version_label, content_type, text_raw_chord_pro, "
                          "search_text, musical_key, bpm, created_at, updated_at) "
                          "VALUES (?, ?, ?, 'text', ?, ?, ?, 100, ?, ?)",
                          {"7a1d9e3f-0000-4000-8000-" + std::to_string(200'000'000'000 + 2 * i + v), song,
                           v == 0 ? SqlValue{} : SqlValue{std::string("Version 2")}, "{title: Song}\n" + body, body,
                           std::string(kKeys[(i + v) % 6]), now, now});
                  }
              }
          }).get();
        // As a library opened again: every page in the file, none in the log.
        db->run([](DatabaseSession& s) { return s.select("PRAGMA wal_checkpoint(TRUNCATE)").size(); }).get();
    }
};

MemoryLibrary& library() {
    static MemoryLibrary lib;
    return lib;
}

std::vector<Score> readLibraryList(SqliteScoreRepository& repo) {
    std::optional<Outcome<std::vector<Score>>> got;
    auto sub = repo.watchScores([&](Outcome<std::vector<Score>> o) { got.emplace(std::move(o)); });
    while (!got) g_main_context_iteration(nullptr, TRUE);
    return std::move(got->value());
}

void BM_LibraryListMemory(benchmark::State& state) {
    auto& lib = library();
    double bytesPerSong = 0;
    for (auto _ : state) {
        state.PauseTiming();
        releaseFreedMemory();
        const std::size_t before = mallinfo2().uordblks;
        state.ResumeTiming();
        std::vector<Score> list = readLibraryList(*lib.repo);
        state.PauseTiming();
        const std::size_t after = mallinfo2().uordblks;
        bytesPerSong = list.empty() ? 0 : double(after > before ? after - before : 0) / double(list.size());
        list = {};
        state.ResumeTiming();
    }
    // What stays of the file in the process once the database has fallen
    // idle after the reads (waited for up to 5 s).
    const auto file = lib.dir.path() / "bramet.sqlite";
    std::int64_t mappedKb = test::residentKilobytesOf(file);
    for (int i = 0; i < 500 && mappedKb > 0; ++i) {
        g_usleep(10'000);
        mappedKb = test::residentKilobytesOf(file);
    }
    state.counters["heap_bytes_per_song"] = bytesPerSong;
    state.counters["file_kib_resident_when_idle"] = double(mappedKb);
}
BENCHMARK(BM_LibraryListMemory)->Unit(benchmark::kMillisecond)->Iterations(3);

// What the duration backfill's read of the versions without a duration holds
// (every version of this library has none): the heap per version while the
// answer is held.
void BM_VersionsWithoutDurationMemory(benchmark::State& state) {
    auto& lib = library();
    double bytesPerVersion = 0;
    for (auto _ : state) {
        state.PauseTiming();
        releaseFreedMemory();
        const std::size_t before = mallinfo2().uordblks;
        state.ResumeTiming();
        std::optional<Outcome<std::vector<Score>>> got;
        lib.repo->getScoresWithoutDuration([&](Outcome<std::vector<Score>> o) { got.emplace(std::move(o)); });
        while (!got) g_main_context_iteration(nullptr, TRUE);
        state.PauseTiming();
        const std::size_t after = mallinfo2().uordblks;
        const std::size_t versions = got->value().size();
        bytesPerVersion = versions == 0 ? 0 : double(after > before ? after - before : 0) / double(versions);
        got.reset();
        state.ResumeTiming();
    }
    state.counters["heap_bytes_per_version"] = bytesPerVersion;
}
BENCHMARK(BM_VersionsWithoutDurationMemory)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace bramet
