// Collections over a generated library of 10,000 songs in 20 collections
// (about 15,000 versions, a third with covers, a tenth opened recently):
// the collection list query, the recently-opened re-read, moving half the
// library to another collection and back, and sorting booklet numbers.

#include <benchmark/benchmark.h>
#include <glib.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>

#include "bench_await.hpp"
#include "core/data/database/app_database.hpp"
#include "core/data/database/date_time_codec.hpp"
#include "core/text/text.hpp"
#include "features/collections/data/sqlite_collection_repository.hpp"
#include "features/songs/domain/booklet_number.hpp"
#include "features/songs/data/sqlite_score_repository.hpp"
#include "support/test_paths.hpp"

namespace bramet {
namespace {

// The generated library and its repositories. Members are destroyed in reverse order, so the
// repositories go before the database they refer to, and the folder holding its files goes last.
struct CollectionLibrary {
    test::TempDir dir;
    std::unique_ptr<AppDatabase> db;
    std::unique_ptr<SqliteScoreRepository> scores;
    std::unique_ptr<SqliteCollectionRepository> collections;
    std::vector<std::string> collectionUuids;

    CollectionLibrary() {
        db = std::make_unique<AppDatabase>(openDatabaseConnection(dir.path()));
        scores = std::make_unique<SqliteScoreRepository>(*db);
        collections = std::make_unique<SqliteCollectionRepository>(*db);
        const std::string now = dateTimeToSql(DateTime::nowUtc());
        // One transaction covers every insert, so the rows are committed together rather than one
        // by one. get() waits for it, so the library is complete when the constructor returns.
        collectionUuids = db->transaction([now](DatabaseSession& s) {
                                // Index 0 is the default collection, which is not inserted here;
                                // the loop adds 19 more to make 20.
                                std::vector<std::string> uuids{std::string(AppDatabase::kDefaultCollectionUuid)};
                                for (int c = 1; c < 20; ++c) {
                                    const std::string uuid = "collection-" + std::to_string(c);
                                    s.execute("INSERT INTO collections (uuid, name, position, created_at, updated_at) "
                                              "VALUES (?, ?, ?, ?, ?)",
                                              {uuid, "Collection " + std::to_string(c), std::int64_t{c}, now, now});
                                    uuids.push_back(uuid);
                                }
                                for (int i = 0; i < 10'000; ++i) {
                                    // Values follow from i, so every run has the same data. The
                                    // collection is given by row id and counts on ids 1 to 20:
                                    // song 45 goes to 1 + 45 % 20 = 6, gets booklet number 45 and,
                                    // as 45 divides by 3, a cover.
                                    s.execute(
                                        "INSERT INTO songs (uuid, title, artist, cover_art_path, collection_id, "
                                        "booklet_number, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                                        {"song" + std::to_string(i), "Song number " + std::to_string(i),
                                         "Artist " + std::to_string(i % 700),
                                         i % 3 == 0 ? SqlValue("/covers/" + std::to_string(i) + ".jpg")
                                                    : SqlValue(SqlNull{}),
                                         std::int64_t{1 + i % 20}, std::to_string(i % 600), now, now});
                                    // Must be read before the versions are inserted, since those
                                    // inserts change the last row id.
                                    const auto song = s.lastInsertRowId();
                                    // Even songs get two versions and odd ones one: 5,000 × 2 +
                                    // 5,000 = 15,000. Multiples of ten are even, so the 1,000
                                    // songs marked as opened account for 2,000 versions.
                                    for (int v = 0; v < (i % 2 == 0 ? 2 : 1); ++v) {
                                        s.execute("INSERT INTO scores (uuid, song_id, content_type, created_at, "
                                                  "updated_at, last_accessed_at) VALUES (?, ?, 'text', ?, ?, ?)",
                                                  {"v" + std::to_string(i) + "-" + std::to_string(v), song, now, now,
                                                   i % 10 == 0 ? SqlValue(now) : SqlValue(SqlNull{})});
                                    }
                                }
                                return uuids;
                            }).get();
    }
};

// Built on the first call and shared from then on. The benchmarks call it before their loops,
// which keeps the generation out of the timing, but changes made by one are seen by the next.
CollectionLibrary& library() {
    static CollectionLibrary lib;
    return lib;
}

void BM_WatchCollections(benchmark::State& state) {
    auto& lib = library();
    for (auto _ : state) {
        std::optional<Outcome<std::vector<CollectionSummary>>> got;
        // A new subscription on each pass asks for a first result again. It is declared after got
        // and so ends first, which keeps the callback from writing to a value that is gone.
        auto sub = lib.collections->watchCollections([&](auto o) { got.emplace(std::move(o)); });
        while (!got) g_main_context_iteration(nullptr, TRUE);
        benchmark::DoNotOptimize(got->value().size());
    }
}
// Counts the processor time of all threads in the process, so work done off the main thread is
// included.
BENCHMARK(BM_WatchCollections)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_RecentSongsReread(benchmark::State& state) {
    auto& lib = library();
    for (auto _ : state) {
        std::optional<Outcome<std::vector<Score>>> got;
        // The limit of 1,048,576 is far above the 2,000 opened versions, so it cuts nothing off.
        auto sub = lib.scores->watchRecentlyAccessedScores(1 << 20, [&](auto o) { got.emplace(std::move(o)); });
        while (!got) g_main_context_iteration(nullptr, TRUE);
        benchmark::DoNotOptimize(got->value().size());
    }
}
BENCHMARK(BM_RecentSongsReread)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_MoveHalfTheLibraryAndBack(benchmark::State& state) {
    auto& lib = library();
    std::set<std::string> half;
    // Steps by two, which gives the 5,000 even-numbered songs; the set is built outside the timed
    // loop.
    for (int i = 0; i < 10'000; i += 2) half.insert("song" + std::to_string(i));
    for (auto _ : state) {
        // Each move is awaited before the next begins. Both work on the same songs, and the second
        // leaves them in the collection at index 0, so later passes all start from the same state.
        bench::awaitOutcome<std::monostate>([&](auto d) { lib.collections->moveSongs(half, lib.collectionUuids[7], d); });
        bench::awaitOutcome<std::monostate>([&](auto d) { lib.collections->moveSongs(half, lib.collectionUuids[0], d); });
    }
}
// Wall time is used because the caller mostly waits here for the database.
BENCHMARK(BM_MoveHalfTheLibraryAndBack)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SortBookletNumbers(benchmark::State& state) {
    // The fixed seed repeats the same numbers on every run.
    std::mt19937 random(7);
    std::vector<std::u16string> numbers;
    const char16_t* suffixes[] = {u"", u"a", u"b", u" bis", u"A"};
    for (int i = 0; i < 10'000; ++i) {
        // Every seventh number gets a Roman prefix and a random suffix may follow, giving mixed
        // forms such as "IV-412 bis" or "87a".
        numbers.push_back(std::u16string(i % 7 == 0 ? u"IV-" : u"") + text::toUtf16(std::to_string(random() % 1000)) +
                          suffixes[random() % 5]);
    }
    // Keys are made once per list, as the library does per emission.
    for (auto _ : state) {
        // The keys are rebuilt from the untouched list on each pass, so the sort never starts from
        // keys already in order.
        std::vector<BookletNumber::SortKey> keys;
        keys.reserve(numbers.size());
        for (const auto& n : numbers) keys.push_back(BookletNumber::sortKey(n));
        // compareKeys gives a three-way result; "below zero" turns it into the strict order that
        // std::sort requires, where equal keys are not less than each other.
        std::sort(keys.begin(), keys.end(),
                  [](const auto& a, const auto& b) { return BookletNumber::compareKeys(a, b) < 0; });
        benchmark::DoNotOptimize(keys.data());
    }
}
BENCHMARK(BM_SortBookletNumbers)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace
}  // namespace bramet
