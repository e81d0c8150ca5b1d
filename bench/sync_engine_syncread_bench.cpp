// The sync engine's reads of the library, on a library of 10,000 songs with
// two versions each (distinct chord texts of about 1.5 KB), a tag or two per
// song, a video link on every third, reading settings on every fifth
// version, and 500 setlists of 30 items (about 60,000 rows), one song's
// version in ten setlists. Timed on the database worker, as the local cycle
// runs them:
//   - the full read with a new blob store (every text digested and handed
//     to the store) and again with the store warm (no text digested again);
//   - the partial read of 500 rows (songs with their links, versions, items
//     and setlists);
//   - the change closure of that one song, from its mark to the rows the
//     fast path stamps (about 900), over a shadow of the whole library.

#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>
#include <memory>
#include <random>
#include <string>

#include "core/data/database/app_database.hpp"
#include "features/sync/data/file_blob_store.hpp"
#include "features/sync/data/library_blob_keys.hpp"
#include "features/sync/data/library_snapshot_reader.hpp"
#include "features/sync/data/sync_closure.hpp"
#include "features/sync/data/sync_shadow_store.hpp"
#include "features/sync/domain/stamp_local_changes.hpp"
#include "support/test_paths.hpp"

namespace bramet {
namespace {

// Times one operation on the database worker: its wall time is the
// iteration's time, its CPU time on the worker a counter (a busy machine's
// waits do not count there). Whatever the operation returns is dropped on
// the worker too, outside the timing, as the local cycle drops its reads.
struct SyncReadWorkerTiming {
    double cpuMs = 0;

    template <typename F>
    std::size_t run(benchmark::State& state, AppDatabase& db, F&& operation) {
        return db
            .run([&](DatabaseSession& s) {
                const double cpuStart = cpuNow();
                const auto wallStart = std::chrono::steady_clock::now();
                auto result = operation(s);
                const auto wall = std::chrono::steady_clock::now() - wallStart;
                cpuMs += cpuNow() - cpuStart;
                state.SetIterationTime(std::chrono::duration<double>(wall).count());
                return result.size();
            })
            .get();
    }
    void report(benchmark::State& state) const {
        state.counters["worker_cpu_ms"] = cpuMs / static_cast<double>(state.iterations());
    }

    static double cpuNow() {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
    }
};

constexpr int kSyncReadSongs = 10'000;
constexpr int kSyncReadSetlists = 500;
constexpr int kSyncReadItems = 30;
constexpr const char* kSyncReadTime = "2025-03-04T05:06:07.089Z";

std::string syncReadChordText(int song, int version) {
    std::string text = "{title: Song " + std::to_string(song) + "}\n{subtitle: take " + std::to_string(version) +
                       "}\n{key: G}\n\n{start_of_verse}\n";
    static const char* const lines[] = {"[G]Down by the [D]water [Em]where the [C]lanterns glow\n",
                                        "[Am]Every [F]morning [C]starts a[G]gain and the harbour wakes\n",
                                        "[D]Copper roofs and [A]quiet [Bm]streets [G]below the hill\n"};
    for (int line = 0; text.size() < 1500; ++line) text += lines[(song + version + line) % 3];
    return text + "{end_of_verse}\n";
}

// The library, written once; each case reads it.
struct SyncReadBenchLibrary {
    SyncReadBenchLibrary() : db(std::make_unique<AppDatabase>(openDatabaseConnection(dir.path()))) {
        db->transaction([](DatabaseSession& s) {
              for (int c = 2; c <= 5; ++c) {
                  s.execute("INSERT INTO collections (uuid, name, position, created_at, updated_at) VALUES (?, ?, ?, ?, ?)",
                            {"collection-" + std::to_string(c), "Book " + std::to_string(c), std::int64_t{c}, kSyncReadTime, kSyncReadTime});
              }
              for (int t = 0; t < 20; ++t) {
                  s.execute("INSERT INTO tags (uuid, name, color_index) VALUES (?, ?, ?)",
                            {"tag-" + std::to_string(t), "Tag " + std::to_string(t), std::int64_t{t % 12}});
              }
              for (int i = 0; i < kSyncReadSongs; ++i) {
                  const std::string n = std::to_string(i);
                  s.execute("INSERT INTO songs (uuid, title, artist, created_at, updated_at, collection_id) VALUES "
                            "(?, ?, ?, ?, ?, ?)",
                            {"song-" + n, "Song " + n, "Artist " + std::to_string(i % 300), kSyncReadTime, kSyncReadTime,
                             std::int64_t{1 + i % 5}});
                  const std::int64_t song = s.lastInsertRowId();
                  for (int v = 0; v < 2; ++v) {
                      s.execute("INSERT INTO scores (uuid, song_id, version_label, musical_key, bpm, content_type, "
                                "text_raw_chord_pro, created_at, updated_at) VALUES (?, ?, ?, 'G', 96, 'text', ?, ?, ?)",
                                {"version-" + n + "-" + std::to_string(v), song,
                                 v == 0 ? SqlValue(SqlNull{}) : SqlValue(std::string("Version 2")), syncReadChordText(i, v),
                                 kSyncReadTime, kSyncReadTime});
                      if ((2 * i + v) % 5 == 0) {
                          s.execute("INSERT INTO score_settings (score_id, transpose_offset, capo, updated_at) VALUES "
                                    "(?, 2, 1, ?)",
                                    {s.lastInsertRowId(), kSyncReadTime});
                      }
                  }
                  s.execute("INSERT INTO song_tags (song_id, tag_id) VALUES (?, ?)", {song, std::int64_t{1 + i % 20}});
                  if (i % 4 == 0) {
                      s.execute("INSERT INTO song_tags (song_id, tag_id) VALUES (?, ?)",
                                {song, std::int64_t{1 + (i + 1) % 20}});
                  }
                  if (i % 3 == 0) {
                      s.execute("INSERT INTO song_media_links (song_id, kind, url, position, created_at) VALUES "
                                "(?, 'youtube', ?, 0, ?)",
                                {song, "https://www.youtube.com/watch?v=" + n, kSyncReadTime});
                  }
              }
              std::mt19937 rng(7);
              for (int l = 0; l < kSyncReadSetlists; ++l) {
                  s.execute("INSERT INTO setlists (uuid, name, created_at, updated_at) VALUES (?, ?, ?, ?)",
                            {"setlist-" + std::to_string(l), "Setlist " + std::to_string(l), kSyncReadTime, kSyncReadTime});
                  const std::int64_t setlist = s.lastInsertRowId();
                  for (int k = 0; k < kSyncReadItems; ++k) {
                      // The first version of song 0 opens the first ten setlists.
                      const bool opening = l < 10 && k == 0;
                      const std::int64_t version = opening ? 1 : 3 + 2 * static_cast<std::int64_t>(rng() % (kSyncReadSongs - 1));
                      s.execute("INSERT INTO setlist_items (uuid, setlist_id, score_id, sort_order) VALUES (?, ?, ?, ?)",
                                {"item-" + std::to_string(l) + "-" + std::to_string(k), setlist, version,
                                 std::int64_t{k}});
                  }
              }
          })
            .get();
    }

    LibrarySnapshot read(LibraryBlobKeys& keys) {
        return db->run([&](DatabaseSession& s) { return LibrarySnapshotReader(s, keys).read(); }).get();
    }

    // The shadow of the whole library, as a first full pass leaves it.
    void stampShadow() {
        if (shadowed) return;
        FileBlobStore store(blobs.path(), nullptr);
        BlobStoreKeys keys(store);
        db->transaction([&](DatabaseSession& s) {
              HlcClock clock("bench-device", std::nullopt, [] { return std::int64_t{1'750'000'000'000}; });
              const SyncState state =
                  stampLocalChanges(SyncState(), LibrarySnapshotReader(s, keys).read(), brametSyncSchema(), clock);
              SyncShadowStore().replaceAll(s, state);
              s.execute("DELETE FROM sync_dirty");
          })
            .get();
        shadowed = true;
    }

    test::TempDir dir;
    test::TempDir blobs;
    std::unique_ptr<AppDatabase> db;
    bool shadowed = false;
};

SyncReadBenchLibrary& syncReadBenchLibrary() {
    static SyncReadBenchLibrary library;
    return library;
}

void BM_SyncSnapshotReadNewBlobStore(benchmark::State& state) {
    auto& library = syncReadBenchLibrary();
    SyncReadWorkerTiming timing;
    std::size_t rows = 0;
    for (auto _ : state) {
        FileBlobStore store(library.blobs.path(), nullptr);
        BlobStoreKeys keys(store);
        rows = timing.run(state, *library.db, [&](DatabaseSession& s) { return LibrarySnapshotReader(s, keys).read(); });
    }
    state.counters["rows"] = static_cast<double>(rows);
    timing.report(state);
}
BENCHMARK(BM_SyncSnapshotReadNewBlobStore)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_SyncSnapshotReadWarmBlobStore(benchmark::State& state) {
    auto& library = syncReadBenchLibrary();
    FileBlobStore store(library.blobs.path(), nullptr);
    BlobStoreKeys keys(store);
    library.db->run([&](DatabaseSession& s) { LibrarySnapshotReader(s, keys).read(); }).get();
    SyncReadWorkerTiming timing;
    std::size_t rows = 0;
    for (auto _ : state) {
        rows = timing.run(state, *library.db, [&](DatabaseSession& s) { return LibrarySnapshotReader(s, keys).read(); });
    }
    state.counters["rows"] = static_cast<double>(rows);
    timing.report(state);
}
BENCHMARK(BM_SyncSnapshotReadWarmBlobStore)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_SyncPartialReadFiveHundredRows(benchmark::State& state) {
    auto& library = syncReadBenchLibrary();
    FileBlobStore store(library.blobs.path(), nullptr);
    BlobStoreKeys keys(store);
    const LibrarySnapshot full = library.read(keys);
    // Rows drawn at random; a link comes with its song or setlist.
    RowIdSet asked;
    std::mt19937 rng(11);
    const auto& rows = full.rows();
    while (asked.size() < 500) {
        const auto& [id, row] = rows[rng() % rows.size()];
        if (id.kind() == "song_tag" || id.kind() == "media_link") {
            asked.insert(RowId("song", std::string(row.field("song")->asString())));
        } else if (id.kind() == "setlist_tag_link") {
            asked.insert(RowId("setlist", std::string(row.field("setlist")->asString())));
        }
        asked.insert(id);
    }
    SyncReadWorkerTiming timing;
    std::size_t read = 0;
    for (auto _ : state) {
        read = timing.run(state, *library.db,
                          [&](DatabaseSession& s) { return LibrarySnapshotReader(s, keys).readRows(asked); });
    }
    state.counters["asked"] = static_cast<double>(asked.size());
    state.counters["rows"] = static_cast<double>(read);
    timing.report(state);
}
BENCHMARK(BM_SyncPartialReadFiveHundredRows)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_SyncClosureOfASongInTenSetlists(benchmark::State& state) {
    auto& library = syncReadBenchLibrary();
    library.stampShadow();
    const SyncShadowStore shadow;
    SyncReadWorkerTiming timing;
    std::size_t rows = 0;
    for (auto _ : state) {
        rows = timing.run(state, *library.db, [&](DatabaseSession& s) {
            return s.transaction([&] {
                const RowIdSet marks{RowId("song", "song-0")};
                return computeClosure(s, expandDirtyMarks(s, marks, shadow), shadow);
            });
        });
    }
    state.counters["rows"] = static_cast<double>(rows);
    timing.report(state);
}
BENCHMARK(BM_SyncClosureOfASongInTenSetlists)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
}  // namespace bramet
