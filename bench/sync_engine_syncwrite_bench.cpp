// The snapshot writer: a first link (a target of about 59,000 rows written
// into an empty library: 10,000 songs with two text versions, tags, links,
// 500 setlists of 30 items), and a target that differs from a library of
// that size in 100 rows, with `cur` handed in as the local cycle hands it
// (and, apart, with the read of `cur` inside the write). Both timed on the
// database worker. Then each write with the app's home list open over the
// library, reporting the longest turn of the main loop meanwhile
// ("max_main_stall_ms"); that case needs a display (xvfb-run) and is skipped
// without one.

#include <benchmark/benchmark.h>
#include <glib.h>
#include <gtkmm/offscreenwindow.h>

#include <chrono>
#include <memory>

#include "app/presentation/app_root.hpp"
#include "bench_data.hpp"
#include "bench_gtk.hpp"
#include "core/data/database/database_connection.hpp"
#include "core/data/database_test_support.hpp"
#include "core/providers/app_providers.hpp"
#include "features/covers/presentation/cover_art_providers.hpp"
#include "features/library/presentation/home/homepage.hpp"
#include "features/sync/data/file_blob_store.hpp"
#include "features/sync/data/library_snapshot_reader.hpp"
#include "features/sync/data/library_snapshot_writer.hpp"
#include "features/sync/domain/bramet_sync_ids.hpp"
#include "features/sync/domain/content_keys.hpp"
#include "features/sync/domain/sync_schema.hpp"

namespace bramet {
namespace {

using SyncWriteClock = std::chrono::steady_clock;
constexpr int kSyncWriteSongs = 10'000;

PlainRow syncWriteRow(const std::string& kind, std::vector<PlainRow::Field> given,
                      std::optional<std::string> content = std::nullopt) {
    std::vector<PlainRow::Field> fields;
    for (const auto& name : brametSyncSchema().find(kind)->fields()) {
        JsonValue value;
        for (const auto& [k, v] : given) {
            if (k == name) value = v;
        }
        fields.emplace_back(name, value);
    }
    return PlainRow(std::move(fields), std::move(content));
}

// The library as a plain view; `edited` changes 100 rows of it (titles of
// 40 songs, keys of 40 versions, 20 setlist item transpositions).
LibrarySnapshot syncWriteTarget(BlobStore& blobs, bool edited) {
    const std::string song = bench::benchSongText();
    const std::string created = "2025-01-01T00:00:00.000Z";
    const std::string collection(AppDatabase::kDefaultCollectionUuid);
    std::vector<LibrarySnapshot::Entry> rows;
    rows.reserve(60'000);
    rows.emplace_back(RowId("collection", collection),
                      syncWriteRow("collection", {{"numbered", false}, {"position", 0}, {"createdAt", "1970-01-01T00:00:00.000Z"}}));
    for (int t = 0; t < 20; ++t) {
        rows.emplace_back(RowId("tag", "tag-" + std::to_string(t)),
                          syncWriteRow("tag", {{"name", "Tag " + std::to_string(t)}, {"colorIndex", t % 12}}));
    }
    for (int i = 0; i < kSyncWriteSongs; ++i) {
        const auto n = std::to_string(i);
        const std::string songUuid = "song-" + n;
        const bool editSong = edited && i % 250 == 0;
        rows.emplace_back(RowId("song", songUuid),
                          syncWriteRow("song", {{"title", (editSong ? "Edited " : "Song ") + n},
                                                {"artist", "Artist " + std::to_string(i % 300)},
                                                {"collection", collection},
                                                {"createdAt", created}}));
        for (int v = 0; v < 2; ++v) {
            const std::string text = blobs.rememberText(song + "\n# " + n + "-" + std::to_string(v) + "\n");
            const bool editKey = edited && v == 1 && i % 250 == 0;
            rows.emplace_back(RowId("score", "version-" + n + "-" + std::to_string(v)),
                              syncWriteRow("score",
                                           {{"song", songUuid},
                                            {"contentType", "text"},
                                            {"musicalKey", editKey ? "D" : "G"},
                                            {"bpm", 96},
                                            {"createdAt", created}},
                                           hashOfText(text)));
        }
        const std::string tag = "tag-" + std::to_string(i % 20);
        rows.emplace_back(RowId("song_tag", BrametSyncIds::songTag(songUuid, tag)),
                          syncWriteRow("song_tag", {{"song", songUuid}, {"tag", tag}}));
        if (i % 3 == 0) {
            const std::string url = "https://www.youtube.com/watch?v=" + n;
            rows.emplace_back(RowId("media_link", BrametSyncIds::mediaLink(songUuid, "youtube", url)),
                              syncWriteRow("media_link", {{"song", songUuid},
                                                          {"kind", "youtube"},
                                                          {"url", url},
                                                          {"position", 0},
                                                          {"createdAt", created}}));
        }
    }
    for (int l = 0; l < 500; ++l) {
        const std::string setlist = "setlist-" + std::to_string(l);
        std::vector<JsonValue> items;
        for (int k = 0; k < 30; ++k) {
            const std::string item = setlist + "-item-" + std::to_string(k);
            items.emplace_back(item);
            const bool editItem = edited && k == 0 && l % 25 == 0;
            rows.emplace_back(RowId("setlist_item", item),
                              syncWriteRow("setlist_item",
                                           {{"setlist", setlist},
                                            {"score", "version-" + std::to_string((l * 30 + k) % kSyncWriteSongs) + "-0"},
                                            {"transposition", editItem ? 2 : 0}}));
        }
        rows.emplace_back(RowId("setlist", setlist),
                          syncWriteRow("setlist", {{"name", "Setlist " + std::to_string(l)},
                                                   {"isArchived", false},
                                                   {"lyricsOnly", false},
                                                   {"collection", collection},
                                                   {"createdAt", created},
                                                   {"items", JsonValue::list(std::move(items))}}));
    }
    return LibrarySnapshot(std::move(rows));
}

struct SyncWriteBlobs {
    test::TempDir folder;
    FileBlobStore store{folder.path(),
                        [](const std::string&, DatabaseSession*) -> std::optional<std::string> { return std::nullopt; }};
};

void BM_SyncWriteFirstLinkOfAbout59000Rows(benchmark::State& state) {
    SyncWriteBlobs blobs;
    const auto target = syncWriteTarget(blobs.store, false);
    for (auto _ : state) {
        state.PauseTiming();
        test::LibraryFile file;
        auto db = file.openMain();
        test::count(*db, "SELECT COUNT(*) FROM songs");
        LibrarySnapshotWriter writer(*db, blobs.store);
        state.ResumeTiming();
        auto report = db->run([&](DatabaseSession& s) { return writer.applyIn(s, target, "hlc"); }).get();
        state.PauseTiming();
        state.counters["rows"] = static_cast<double>(target.size());
        state.counters["added"] = static_cast<double>(report.added);
        db.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SyncWriteFirstLinkOfAbout59000Rows)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Arg 1: `cur` handed in; arg 0: the write reads it itself.
void BM_SyncWrite100ChangedRowsOf10000Songs(benchmark::State& state) {
    const bool handedIn = state.range(0) == 1;
    SyncWriteBlobs blobs;
    const auto plain = syncWriteTarget(blobs.store, false);
    const auto edited = syncWriteTarget(blobs.store, true);
    test::LibraryFile file;
    auto db = file.openMain();
    LibrarySnapshotWriter writer(*db, blobs.store);
    db->run([&](DatabaseSession& s) { return writer.applyIn(s, plain, "hlc"); }).get();
    bool toEdited = true;
    std::int64_t changed = 0;
    for (auto _ : state) {
        const auto& target = toEdited ? edited : plain;
        const auto& cur = toEdited ? plain : edited;
        auto report = db->run([&](DatabaseSession& s) {
                            return writer.applyIn(s, target, "hlc", std::nullopt, handedIn ? &cur : nullptr);
                        }).get();
        changed = report.changed;
        toEdited = !toEdited;
    }
    state.counters["changed"] = static_cast<double>(changed);
}
BENCHMARK(BM_SyncWrite100ChangedRowsOf10000Songs)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

Homepage* syncWriteFindHome(Gtk::Widget& root) {
    if (auto* home = dynamic_cast<Homepage*>(&root)) return home;
    if (auto* container = dynamic_cast<Gtk::Container*>(&root)) {
        for (auto* child : container->get_children()) {
            if (auto* found = syncWriteFindHome(*child)) return found;
        }
    }
    return nullptr;
}

// Arg 0: the first link into an empty library; arg 1: the 100-row change.
void BM_SyncWriteMainLoopWithHomeOpen(benchmark::State& state) {
    if (!bench::gtkReady()) {
        state.SkipWithError("needs a display");
        return;
    }
    const bool firstLink = state.range(0) == 0;
    SyncWriteBlobs blobs;
    const auto plain = syncWriteTarget(blobs.store, false);
    const auto edited = syncWriteTarget(blobs.store, true);
    double maxStall = 0;
    for (auto _ : state) {
        state.PauseTiming();
        test::TempDir folder;
        auto db = std::make_shared<AppDatabase>(openDatabaseConnection(folder.path()));
        LibrarySnapshotWriter writer(*db, blobs.store);
        if (!firstLink) db->run([&](DatabaseSession& s) { return writer.applyIn(s, plain, "hlc"); }).get();
        auto scope = std::make_unique<ProviderScope>(ProviderScope::Overrides{
            appDatabaseProvider.overrideWithValue(db), durationBackfillProvider.overrideWithValue(nullptr)});
        auto root = std::make_unique<AppRoot>(*scope);
        Gtk::OffscreenWindow window;
        window.set_size_request(420, 820);
        window.add(root->widget());
        window.show_all();
        Homepage* home = nullptr;
        for (int spins = 0; spins < 200'000 && !home; ++spins) {
            home = syncWriteFindHome(root->widget());
            g_main_context_iteration(nullptr, FALSE);
        }
        // Let the list load and show before the write starts.
        for (int turn = 0; turn < 2000; ++turn) {
            if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(200);
        }
        state.ResumeTiming();
        auto task = writer.apply(firstLink ? plain : edited, "hlc");
        const auto until = SyncWriteClock::now() + std::chrono::seconds(60);
        // The write's notice re-runs the home list's query: wait until it has
        // been shown too, counting only turns that ran something.
        while (!task.done() && SyncWriteClock::now() < until) {
            const auto start = SyncWriteClock::now();
            if (g_main_context_iteration(nullptr, FALSE)) {
                maxStall = std::max(maxStall,
                                    std::chrono::duration<double, std::milli>(SyncWriteClock::now() - start).count());
            } else {
                g_usleep(500);
            }
        }
        for (int settle = 0; settle < 400; ++settle) {
            const auto start = SyncWriteClock::now();
            if (g_main_context_iteration(nullptr, FALSE)) {
                maxStall = std::max(maxStall,
                                    std::chrono::duration<double, std::milli>(SyncWriteClock::now() - start).count());
            } else {
                g_usleep(500);
            }
        }
        state.PauseTiming();
        if (!task.done()) state.SkipWithError("the write did not finish");
        window.remove();
        root.reset();
        scope.reset();
        bench::drainMainLoop();
        db.reset();
        state.ResumeTiming();
    }
    state.counters["max_main_stall_ms"] = maxStall;
}
BENCHMARK(BM_SyncWriteMainLoopWithHomeOpen)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

}  // namespace
}  // namespace bramet
