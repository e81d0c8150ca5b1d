// The library database at the size of a large songbook: 10,000 songs with one
// text version each, written in one transaction and read back, beside a plain
// read of the same rows through SQLite's C interface.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <memory>

#include "bench_data.hpp"
#include "bench_library.hpp"
#include "core/data/database/app_database.hpp"
#include "core/data/database/database_connection.hpp"
#include "support/test_paths.hpp"

namespace bramet {
namespace {

constexpr int kSongs = 10'000;

using bench::insertLibrary;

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

// The floor of the read above: the same rows stepped through SQLite's own C
// interface on one connection, every column fetched in its stored type. The
// connection reads with the app's tuning (its memory map and page cache), as
// the app's reads do: without it the floor would read pages another way.
void BM_ReadBackTenThousandSongsPlainSqlite(benchmark::State& state) {
    test::TempDir folder;
    {
        AppDatabase db(openDatabaseConnection(folder.path()));
        insertLibrary(db, bench::benchSongText());
    }
    sqlite3* raw = nullptr;
    if (sqlite3_open_v2(databaseFile(folder.path()).c_str(), &raw, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        state.SkipWithError("cannot open the library file");
        sqlite3_close(raw);
        return;
    }
    sqlite3_exec(raw, "PRAGMA mmap_size = 268435456; PRAGMA cache_size = -1024; PRAGMA temp_store = MEMORY", nullptr,
                 nullptr, nullptr);
    auto readAll = [raw](const char* sql) {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(raw, sql, -1, &statement, nullptr);
        std::size_t rows = 0;
        std::size_t bytes = 0;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            ++rows;
            for (int i = 0; i < sqlite3_column_count(statement); ++i) {
                switch (sqlite3_column_type(statement, i)) {
                    case SQLITE_INTEGER: bytes += static_cast<std::size_t>(sqlite3_column_int64(statement, i)); break;
                    case SQLITE_FLOAT: bytes += static_cast<std::size_t>(sqlite3_column_double(statement, i)); break;
                    case SQLITE_TEXT:
                        benchmark::DoNotOptimize(sqlite3_column_text(statement, i));
                        bytes += static_cast<std::size_t>(sqlite3_column_bytes(statement, i));
                        break;
                    default: break;
                }
            }
        }
        sqlite3_finalize(statement);
        benchmark::DoNotOptimize(bytes);
        return rows;
    };
    for (auto _ : state) {
        const std::size_t songs = readAll("SELECT * FROM songs");
        const std::size_t versions = readAll("SELECT * FROM scores");
        if (songs != kSongs || versions != kSongs) state.SkipWithError("missing rows");
    }
    sqlite3_close(raw);
    state.SetItemsProcessed(state.iterations() * kSongs);
}
BENCHMARK(BM_ReadBackTenThousandSongsPlainSqlite)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace bramet
