// The same-song check of the web import and the playlist import: once per
// fetched song, and 40 times for a 40-song playlist, over a library of 10,000
// songs. It runs on the database worker; the goal is under 10 ms a lookup, a
// hit (the song's first version read whole) and a miss alike, with titles
// that carry accents and punctuation on both sides.

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <string>

#include "bench_library.hpp"
#include "core/data/database/app_database.hpp"
#include "core/data/database/database_connection.hpp"
#include "features/ug_import/data/services/same_song_lookup.hpp"
#include "support/test_paths.hpp"

namespace bramet {
namespace {

struct SameSongLibrary {
    test::TempDir dir;
    std::unique_ptr<AppDatabase> db;

    SameSongLibrary() {
        db = std::make_unique<AppDatabase>(openDatabaseConnection(dir.path()));
        bench::insertLibrary(*db, "{title: Song}\n[G]Walking down the road again\n");
        // A few titles only the forgiving comparison matches.
        db->run([](DatabaseSession& s) {
              s.execute("UPDATE songs SET title = 'Café del Mar (Live)' WHERE uuid = 'song-7000'");
              s.execute("UPDATE songs SET title = 'Don’t Stop Me Now' WHERE uuid = 'song-9000'");
          }).get();
    }
};

SameSongLibrary& library() {
    static SameSongLibrary held;
    return held;
}

void BM_SameSongInTenThousand(benchmark::State& state) {
    struct Sought {
        const char* title;
        const char* artist;
        bool found;
    };
    static const Sought kSought[] = {
        {"Song 5000", "Artist 200", true},          // 5000 % 300
        {"don't stop me now", "", true},            // punctuation and case
        {"Café del Mar Live", "Artist 100", true},  // 7000 % 300
        {"A song nobody has", "Somebody", false},
    };
    const Sought& sought = kSought[state.range(0)];
    auto& db = *library().db;
    for (auto _ : state) {
        const auto found = db.run([&](DatabaseSession& s) { return sameSongIn(s, sought.title, sought.artist); }).get();
        if (found.has_value() != sought.found) state.SkipWithError("wrong answer");
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_SameSongInTenThousand)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bramet
