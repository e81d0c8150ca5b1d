// The library list read with per-song grouping and a search for a common
// word, over a generated library of 10,000 songs (about 15,000 versions)
// with tags and media links.

#include <benchmark/benchmark.h>
#include <glib.h>
#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "bench_await.hpp"
#include "core/data/database/app_database.hpp"
#include "core/data/database/database_connection.hpp"
#include "core/data/database/date_time_codec.hpp"
#include "features/songs/data/sqlite_score_repository.hpp"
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
        // As a library opened again after its last session: every page in the
        // file (read through the memory map), none left in the write-ahead log.
        db->run([](DatabaseSession& s) { return s.select("PRAGMA wal_checkpoint(TRUNCATE)").size(); }).get();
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

// The bench library opened with the plain SQLite C API and the app's read
// tuning (openDatabaseConnection); none, and the benchmark skipped, when the
// file cannot be opened.
sqlite3* openFloorReader(benchmark::State& state, int flags) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(databaseFile(library().dir.path()).c_str(), &db, flags, nullptr) != SQLITE_OK) {
        state.SkipWithError("cannot open the library file");
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_exec(db, "PRAGMA mmap_size = 268435456; PRAGMA cache_size = -1024", nullptr, nullptr, nullptr);
    return db;
}

// The floor of the grouped read: the same three statements (versions with
// their songs, tag links, media links) stepped through with the plain SQLite
// C API, every column read once and nothing kept.
void BM_LibraryReadPlainSqliteFloor(benchmark::State& state) {
    sqlite3* db = openFloorReader(state, SQLITE_OPEN_READONLY);
    if (!db) return;
    const char* statements[] = {
        "SELECT s.uuid, s.song_id, s.version_label, s.instrument, s.musical_key, s.bpm, s.duration_sec,"
        " s.time_signature, s.notes, s.source_url, s.content_type, s.pdf_local_path, s.pdf_remote_url,"
        " s.created_at, s.updated_at, s.last_accessed_at, s.has_tab, so.uuid, so.title, so.artist,"
        " so.cover_art_path, so.booklet_number, so.rights_society, so.ccli, c.uuid"
        " FROM scores s JOIN songs so ON so.id = s.song_id LEFT JOIN collections c ON c.id = so.collection_id"
        " WHERE s.deleted_at IS NULL AND so.deleted_at IS NULL",
        "SELECT st.song_id, t.uuid FROM song_tags st JOIN tags t ON t.id = st.tag_id ORDER BY st.song_id, st.tag_id",
        "SELECT song_id, kind, url, label, position FROM song_media_links ORDER BY song_id, position, id",
    };
    for (auto _ : state) {
        std::size_t bytes = 0;
        for (const char* sql : statements) {
            sqlite3_stmt* statement = nullptr;
            sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
            const int columns = sqlite3_column_count(statement);
            while (sqlite3_step(statement) == SQLITE_ROW) {
                for (int i = 0; i < columns; ++i) {
                    if (sqlite3_column_type(statement, i) == SQLITE_INTEGER) {
                        bytes += static_cast<std::size_t>(sqlite3_column_int64(statement, i) & 1);
                    } else {
                        benchmark::DoNotOptimize(sqlite3_column_text(statement, i));
                        bytes += static_cast<std::size_t>(sqlite3_column_bytes(statement, i));
                    }
                }
            }
            sqlite3_finalize(statement);
        }
        benchmark::DoNotOptimize(bytes);
    }
    sqlite3_close(db);
}
BENCHMARK(BM_LibraryReadPlainSqliteFloor)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_SearchCommonWord(benchmark::State& state) {
    auto& lib = library();
    for (auto _ : state) {
        auto found = bench::awaitOutcome<std::vector<Score>>([&](auto d) { lib.repo->searchScores("love", d); });
        benchmark::DoNotOptimize(found.size());
    }
}
BENCHMARK(BM_SearchCommonWord)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// The floor of the common-word search: its one pass over the library (every
// live version's library columns and stored search text, song after song)
// and the links of every song, stepped through the plain SQLite C API on a
// connection opened as the app opens its own (no per-call locking), each
// column read once through its value and the search text looked through
// for the word, nothing kept. What the search spends above this is its own
// work: weights, records, links attached, order.
void BM_SearchCommonWordPlainSqliteFloor(benchmark::State& state) {
    sqlite3* db = openFloorReader(state, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX);
    if (!db) return;
    const char* statements[] = {
        "SELECT s.uuid, s.song_id, s.version_label, s.instrument, s.musical_key, s.bpm, s.duration_sec,"
        " s.time_signature, s.notes, s.source_url, s.content_type, s.pdf_local_path, s.pdf_remote_url,"
        " s.created_at, s.updated_at, s.last_accessed_at, s.has_tab, so.uuid, so.title, so.artist,"
        " so.cover_art_path, so.booklet_number, so.rights_society, so.ccli, c.uuid, s.id, s.search_text"
        " FROM scores s JOIN songs so ON so.id = s.song_id LEFT JOIN collections c ON c.id = so.collection_id"
        " WHERE s.deleted_at IS NULL AND so.deleted_at IS NULL ORDER BY s.song_id, s.id",
        "SELECT st.song_id, t.uuid FROM song_tags st JOIN tags t ON t.id = st.tag_id ORDER BY st.song_id, st.tag_id",
        "SELECT song_id, kind, url, label, position FROM song_media_links ORDER BY song_id, position, id",
    };
    constexpr std::string_view word = "love";
    for (auto _ : state) {
        std::size_t bytes = 0;
        std::size_t found = 0;
        for (const char* sql : statements) {
            sqlite3_stmt* statement = nullptr;
            sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
            const int columns = sqlite3_column_count(statement);
            // The versions' statement ends with the search text.
            const int searchText = sql == statements[0] ? columns - 1 : -1;
            while (sqlite3_step(statement) == SQLITE_ROW) {
                for (int i = 0; i < columns; ++i) {
                    sqlite3_value* value = sqlite3_column_value(statement, i);
                    if (sqlite3_value_type(value) == SQLITE_INTEGER) {
                        bytes += static_cast<std::size_t>(sqlite3_value_int64(value) & 1);
                    } else {
                        const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
                        std::size_t size = static_cast<std::size_t>(sqlite3_value_bytes(value));
                        bytes += size;
                        if (i == searchText && text &&
                            std::string_view(text, size).find(word) != std::string_view::npos) {
                            ++found;
                        }
                    }
                }
            }
            sqlite3_finalize(statement);
        }
        benchmark::DoNotOptimize(bytes);
        if (found == 0) {
            state.SkipWithError("the word is in no search text");
            break;
        }
    }
    sqlite3_close(db);
}
BENCHMARK(BM_SearchCommonWordPlainSqliteFloor)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// The same search as the search screen runs it: the library list is at hand,
// so the winners it holds are taken from it instead of read.
void BM_SearchCommonWordWithinList(benchmark::State& state) {
    auto& lib = library();
    std::optional<Outcome<std::vector<Score>>> listed;
    auto sub = lib.repo->watchScores([&](Outcome<std::vector<Score>> o) { listed.emplace(std::move(o)); });
    while (!listed) g_main_context_iteration(nullptr, TRUE);
    auto list = std::make_shared<const std::vector<Score>>(listed->value());
    for (auto _ : state) {
        auto found = bench::awaitOutcome<std::vector<Score>>(
            [&](auto d) { lib.repo->searchScoresWithin("love", list, d); });
        benchmark::DoNotOptimize(found.size());
    }
}
BENCHMARK(BM_SearchCommonWordWithinList)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace
}  // namespace bramet
