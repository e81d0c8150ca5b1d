// The local sync cycle on a library of 10,000 songs with two versions each
// (short distinct chord texts), a tag per song, a video link on every third
// and 200 setlists of 20 items (about 50,000 synced rows), synced once.
// Timed on the database worker, where the cycle runs:
//   - the fast path after one song's title was edited;
//   - a full pass that finds nothing changed;
//   - mergeRemote of a peer's state that differs in 5 % of the rows
//     (2,500 song titles), in all (read, stamp, merge, promote, view, write,
//     shadow save) with the merge itself (stamp to plain view) as a counter,
//     the longest gap of the main loop meanwhile and the growth of the peak
//     resident size.

#include <benchmark/benchmark.h>

#include <glib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "core/data/database/app_database.hpp"
#include "features/sync/data/file_blob_store.hpp"
#include "features/sync/data/local_sync_cycle.hpp"
#include "features/sync/data/sync_shadow_store.hpp"
#include "features/sync/domain/sync_state_codec.hpp"
#include "support/test_paths.hpp"
#include "sync_bench_library.hpp"

namespace bramet {
namespace {

namespace fs = std::filesystem;
using CycleBenchClock = std::chrono::steady_clock;
using test::TempDir;

constexpr std::int64_t kCycleBenchMillis = 1'750'000'000'000;

// One device on a data folder.
struct CycleBenchDevice {
    CycleBenchDevice(const fs::path& folder, std::string node)
        : db(std::make_unique<AppDatabase>(openDatabaseConnection(folder))),
          blobs(std::make_unique<FileBlobStore>(folder / "sync_blobs", FileBlobStore::scoreTextLookup(*db))),
          cycle(std::make_unique<LocalSyncCycle>(*blobs, *db, std::move(node), [this] { return now; },
                                                 LocalSyncCycleOptions{.checkpoint = [this](std::string_view step) {
                                                     const auto at = CycleBenchClock::now();
                                                     if (step == "stamp") stampAt = at;
                                                     if (step == "missing") viewAt = at;
                                                     if (!lastStep.empty()) {
                                                         stepMs[lastStep] +=
                                                             std::chrono::duration<double, std::milli>(at - lastAt).count();
                                                     }
                                                     lastStep = std::string(step);
                                                     lastAt = at;
                                                 }})) {}
    ~CycleBenchDevice() {
        cycle.reset();
        blobs.reset();
        db.reset();
    }
    void exec(const std::string& sql) {
        db->run([&](DatabaseSession& s) { s.execute(sql); }).get();
    }
    void run() {
        db->run([&](DatabaseSession& s) { cycle->runIn(s); }).get();
    }

    std::int64_t now = kCycleBenchMillis;
    CycleBenchClock::time_point stampAt{};
    CycleBenchClock::time_point viewAt{};
    // Time from each step to the next, summed over the runs.
    std::map<std::string, double> stepMs;
    std::string lastStep;
    CycleBenchClock::time_point lastAt{};
    std::unique_ptr<AppDatabase> db;
    std::unique_ptr<FileBlobStore> blobs;
    std::unique_ptr<LocalSyncCycle> cycle;
};

// A synced library and a peer's state that renamed 5 % of the rows, made
// once per process; each run starts from a copy of the folder.
struct CycleBenchWorld {
    TempDir pristine;
    std::string peerState;

    CycleBenchWorld() {
        {
            CycleBenchDevice a(pristine.path(), "device-a");
            writeSyncBenchLibrary(*a.db, 200, false);
            a.exec("DELETE FROM sync_dirty");
            a.run();
        }
        TempDir peer;
        fs::copy(pristine.path(), peer.path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        CycleBenchDevice b(peer.path(), "device-b");
        b.now += 60'000;
        b.exec("UPDATE songs SET title = 'Renamed ' || id WHERE id % 4 = 0");
        b.exec("UPDATE sync_local_state SET needs_full = 1");
        b.run();
        peerState = b.db->run([](DatabaseSession& s) { return SyncShadowStore().assembleText(s, std::nullopt); }).get();
    }
    static CycleBenchWorld& get() {
        static CycleBenchWorld world;
        return world;
    }
    std::unique_ptr<TempDir> copy() const {
        auto dir = std::make_unique<TempDir>();
        fs::copy(pristine.path(), dir->path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        return dir;
    }
};

double cycleBenchWorkerMs(CycleBenchDevice& d, benchmark::State& state, const std::function<void(DatabaseSession&)>& op) {
    return d.db
        ->run([&](DatabaseSession& s) {
            const auto start = CycleBenchClock::now();
            op(s);
            const double seconds = std::chrono::duration<double>(CycleBenchClock::now() - start).count();
            state.SetIterationTime(seconds);
            return seconds * 1e3;
        })
        .get();
}

void BM_SyncCycleFastPathAfterOneEdit(benchmark::State& state) {
    auto dir = CycleBenchWorld::get().copy();
    CycleBenchDevice d(dir->path(), "device-a");
    int edit = 0;
    for (auto _ : state) {
        state.PauseTiming();
        d.now += 1000;
        d.exec("UPDATE songs SET title = 'Edited " + std::to_string(++edit) + "' WHERE id = 5000");
        state.ResumeTiming();
        cycleBenchWorkerMs(d, state, [&](DatabaseSession& s) { d.cycle->runIn(s); });
    }
}
BENCHMARK(BM_SyncCycleFastPathAfterOneEdit)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_SyncCycleFullPassNothingChanged(benchmark::State& state) {
    auto dir = CycleBenchWorld::get().copy();
    CycleBenchDevice d(dir->path(), "device-a");
    for (auto _ : state) {
        state.PauseTiming();
        d.now += 1000;
        d.exec("UPDATE sync_local_state SET needs_full = 1");
        d.lastStep.clear();
        state.ResumeTiming();
        cycleBenchWorkerMs(d, state, [&](DatabaseSession& s) { d.cycle->runIn(s); });
    }
    // Where a pass spends its time: from each step to the next.
    for (const auto& [step, ms] : d.stepMs) state.counters[step + "_ms"] = ms / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SyncCycleFullPassNothingChanged)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

std::int64_t cycleBenchPeakKb() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stoll(line.substr(6));
    }
    return 0;
}

void BM_SyncCycleMergeRemoteFivePercent(benchmark::State& state) {
    const SyncState remote = SyncStateCodec::decode(CycleBenchWorld::get().peerState);
    double mergeMs = 0;
    double stallMs = 0;
    double growthMb = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto dir = CycleBenchWorld::get().copy();
        auto d = std::make_unique<CycleBenchDevice>(dir->path(), "device-a");
        d->now += 120'000;
        // Peak resident size from here on.
        std::ofstream("/proc/self/clear_refs") << "5";
        const std::int64_t peakBefore = cycleBenchPeakKb();
        state.ResumeTiming();

        // Started from the main loop, as the run does; the loop keeps
        // turning on a 1 ms timer while the worker merges.
        bool done = false;
        double workerSeconds = 0;
        d->db->runThen(
            [&](DatabaseSession& s) {
                const auto start = CycleBenchClock::now();
                d->cycle->mergeRemoteIn(s, remote, {.maxSongDeletions = 100, .twinNodes = {"device-b"}});
                workerSeconds = std::chrono::duration<double>(CycleBenchClock::now() - start).count();
                return 0;
            },
            [&](auto) { done = true; });
        auto last = CycleBenchClock::now();
        double longest = 0;
        guint timer = g_timeout_add(1, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
        while (!done) {
            g_main_context_iteration(nullptr, TRUE);
            const auto at = CycleBenchClock::now();
            longest = std::max(longest, std::chrono::duration<double, std::milli>(at - last).count());
            last = at;
        }
        g_source_remove(timer);
        state.SetIterationTime(workerSeconds);

        state.PauseTiming();
        mergeMs += std::chrono::duration<double, std::milli>(d->viewAt - d->stampAt).count();
        stallMs = std::max(stallMs, longest);
        growthMb = std::max(growthMb, static_cast<double>(cycleBenchPeakKb() - peakBefore) / 1024.0);
        d.reset();
        dir.reset();
        state.ResumeTiming();
    }
    state.counters["merge_ms"] = mergeMs / static_cast<double>(state.iterations());
    state.counters["main_loop_gap_ms"] = stallMs;
    state.counters["peak_rss_growth_mb"] = growthMb;
}
BENCHMARK(BM_SyncCycleMergeRemoteFivePercent)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace bramet
