// Deleting 5,000 selected songs and committing the deletion, as the home
// selection does when its Undo bar closes: the whole road from the request
// to the committed answer (the goal: well under a second, so the progress
// bar stays brief).

#include <benchmark/benchmark.h>
#include <glib.h>

#include <memory>
#include <string>
#include <vector>

#include "bench_await.hpp"
#include "core/data/database/app_database.hpp"
#include "core/data/database/date_time_codec.hpp"
#include "features/songs/data/sqlite_score_repository.hpp"
#include "support/test_paths.hpp"

namespace bramet {
namespace {

// Times a bulk deletion as two awaited repository calls. A round first inserts fresh songs with
// one version apiece, then hands their uuids to deleteSongs and passes the pending deletions it
// answers with to commitDeletions. One database and one repository serve all rounds, so the rows
// must be added anew before a round can delete them.
constexpr int kSongs = 5'000;

std::vector<std::string> addSongs(AppDatabase& db, int round) {
    const std::string now = dateTimeToSql(DateTime::nowUtc());
    return db.transaction([now, round](DatabaseSession& s) {
                 std::vector<std::string> uuids;
                 for (int i = 0; i < kSongs; ++i) {
                     // The round number keeps uuids apart between rounds in the shared database:
                     // round 1 starts at r1-song0, round 0 at r0-song0.
                     const std::string uuid = "r" + std::to_string(round) + "-song" + std::to_string(i);
                     s.execute("INSERT INTO songs (uuid, title, collection_id, created_at, updated_at) "
                               "VALUES (?, ?, 1, ?, ?)",
                               {uuid, "Song " + std::to_string(i), now, now});
                     // Taken before the scores insert, which would replace the last row id with
                     // its own.
                     const auto song = s.lastInsertRowId();
                     s.execute("INSERT INTO scores (uuid, song_id, content_type, text_raw_chord_pro, created_at, "
                               "updated_at) VALUES (?, ?, 'text', '[G]la la', ?, ?)",
                               {uuid + "-v", song, now, now});
                     uuids.push_back(uuid);
                 }
                 return uuids;
             })
        .get();
}

void BM_DeleteAndCommitSelectedSongs(benchmark::State& state) {
    test::TempDir dir;
    AppDatabase db(openDatabaseConnection(dir.path()));
    SqliteScoreRepository scores(db);
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto uuids = addSongs(db, round++);
        state.ResumeTiming();
        auto pending = bench::awaitOutcome<std::vector<PendingDeletion>>(
            [&](auto done) { scores.deleteSongs(uuids, done); });
        bench::awaitOutcome<std::monostate>([&](auto done) { scores.commitDeletions(pending, done); });
        benchmark::DoNotOptimize(pending.size());
    }
}
// Wall time, because the calling thread waits for the answers. The count is fixed at 3 since
// inserting 5,000 songs per round is untimed and would otherwise be repeated at the library's
// choosing.
BENCHMARK(BM_DeleteAndCommitSelectedSongs)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
}  // namespace bramet
