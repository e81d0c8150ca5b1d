// Whole sync runs against the stand-in Drive (bramet-fake-google in its own
// process, on cores of its own so its work is not counted here), with a
// library of 10,000 songs with two versions each (short distinct chord
// texts), a tag per song, a video link on every third and 500 setlists of
// 20 items (about 54,000 synced rows).
//   - A second device's first sync of that library: the download and decode
//     of the state file, the first merge pass (merge and write) with the
//     merge itself (stamp to plain view), the fetch of the 20,000 text blobs
//     (six workers) and the pass that takes them, the run in all, the
//     longest gap of the main loop and the growth of the peak resident size.
//   - A run with nothing changed, the blob listing cached by the run before:
//     from syncNow to the report, with the peak's growth.
// The first device's state file and blobs are put in the stand-in's state
// folder before it starts, as its own run would have left them.

#include <benchmark/benchmark.h>

#include <glib.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <tuple>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

#include "core/data/database/app_database.hpp"
#include "core/data/network/main_loop_wait.hpp"
#include "core/data/network/soup_http_client.hpp"
#include "core/providers/glib_timer_source.hpp"
#include "features/backup/data/cloud/drive_api_client.hpp"
#include "features/backup/data/cloud/drive_sync_storage.hpp"
#include "features/stats/data/sqlite_play_session_repository.hpp"
#include "features/sync/data/file_blob_store.hpp"
#include "features/sync/data/local_sync_cycle.hpp"
#include "features/sync/data/sync_gzip.hpp"
#include "features/sync/data/sync_service.hpp"
#include "features/sync/data/sync_shadow_store.hpp"
#include "support/test_paths.hpp"
#include "sync_bench_library.hpp"

namespace bramet {
namespace {

namespace fs = std::filesystem;
using RunBenchClock = std::chrono::steady_clock;
using test::TempDir;

constexpr const char* kRunBenchToken = "access-sync-run-bench";

double runBenchMs(RunBenchClock::time_point from, RunBenchClock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// CPU time of the calling thread.
double runBenchThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

std::int64_t runBenchPeakKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stoll(line.substr(6));
    }
    return 0;
}

// The peak starts again from the resident size of now.
void runBenchResetPeak() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
}

// What the storage was asked and when; the run's phases are read off it.
class RunBenchStorage final : public SyncStorage {
public:
    explicit RunBenchStorage(std::shared_ptr<SyncStorage> inner) : _inner(std::move(inner)) {}

    Task<std::vector<RemoteFile>> list(std::string folder) override { return _inner->list(std::move(folder)); }
    Task<void> create(std::string folder, std::string name, std::string bytes) override {
        return _inner->create(std::move(folder), std::move(name), std::move(bytes));
    }
    Task<void> remove(RemoteFile file) override { return _inner->remove(std::move(file)); }
    Task<void> checkAccess() override { return _inner->checkAccess(); }
    Task<std::string> download(RemoteFile file) override {
        const bool state = file.folder == "state";
        const auto at = RunBenchClock::now();
        if (state && !stateStart) stateStart = at;
        if (!state && !blobStart) blobStart = at;
        auto downloading = _inner->download(std::move(file));
        downloading.onDone([this, state] {
            (state ? stateEnd : blobEnd) = RunBenchClock::now();
            if (!state) ++blobs;
        });
        return downloading;
    }

    void clear() {
        stateStart = stateEnd = blobStart = blobEnd = std::nullopt;
        blobs = 0;
    }

    std::optional<RunBenchClock::time_point> stateStart, stateEnd, blobStart, blobEnd;
    std::int64_t blobs = 0;

private:
    std::shared_ptr<SyncStorage> _inner;
};

// The first device's library, state file and blobs, and the stand-in
// serving them; made once per process.
struct RunBenchWorld {
    TempDir root;
    GPid fake = 0;
    std::string baseUrl;

    RunBenchWorld() {
        const fs::path folder = root.path() / "device-a";
        const fs::path fakeDir = root.path() / "fake";
        fs::create_directories(fakeDir / "content");
        nlohmann::json files = nlohmann::json::array();
        int id = 0;
        auto addFile = [&](const std::string& name, const std::string& kind, const std::string& bytes) {
            const std::string fileId = "seed-" + std::to_string(++id);
            std::ofstream(fakeDir / "content" / fileId, std::ios::binary) << bytes;
            files.push_back({{"id", fileId},
                             {"name", name},
                             {"mimeType", "application/octet-stream"},
                             {"parents", {"appDataFolder"}},
                             {"createdTime", "2026-01-01T00:00:00.000Z"},
                             {"modifiedTime", "2026-01-01T00:00:00.000Z"},
                             {"appProperties", {{"brametSync", kind}}},
                             {"trashed", false},
                             {"appData", true}});
        };
        {
            fs::create_directories(folder);
            AppDatabase db(openDatabaseConnection(folder));
            auto blobs = std::make_shared<FileBlobStore>(syncBlobFolder(folder), FileBlobStore::scoreTextLookup(db));
            writeSyncBenchLibrary(db, 500, true);
            LocalSyncCycle cycle(*blobs, db, "device-a", [] { return std::int64_t{1'750'000'000'000}; });
            db.run([&](DatabaseSession& s) { cycle.runIn(s); }).get();
            db.run([&](DatabaseSession& s) {
                  SyncShadowStore shadow;
                  const std::string text = shadow.assembleText(s, SyncDeviceInfo{"Device A", SyncDeviceKind::computer});
                  const auto stamp = s.select("SELECT last_hlc FROM sync_local_state WHERE id = 1").front().readText("last_hlc");
                  addFile("device-a~" + stamp + ".json.gz", "state", syncGzip(text));
                  for (const auto& key : shadow.aliveBlobHashes(s)) {
                      if (auto bytes = blobs->bytesOfHash(key, &s)) addFile(key, "blobs", *bytes);
                  }
              }).get();
        }
        nlohmann::json state{{"counter", 1000}, {"clock", 1767225600}, {"accessTokens", {kRunBenchToken}},
                             {"refreshTokens", nlohmann::json::array()}, {"files", files}};
        std::ofstream(fakeDir / "state.json", std::ios::binary) << state.dump();

        const std::string program = BRAMET_FAKE_GOOGLE;
        const std::string dir = fakeDir.string();
        const char* argv[] = {program.c_str(), "--state-dir", dir.c_str(), nullptr};
        int out = -1;
        // The stand-in keeps off the measured core.
        g_spawn_async_with_pipes(
            nullptr, const_cast<char**>(argv), nullptr, G_SPAWN_DO_NOT_REAP_CHILD,
            [](gpointer) {
                cpu_set_t cores;
                CPU_ZERO(&cores);
                for (int c = 2; c < 15; ++c) CPU_SET(c, &cores);
                sched_setaffinity(0, sizeof cores, &cores);
            },
            nullptr, &fake, nullptr, &out, nullptr, nullptr);
        char c = 0;
        while (read(out, &c, 1) == 1 && c != '\n') baseUrl += c;
        close(out);
    }
    ~RunBenchWorld() {
        if (fake > 0) {
            kill(fake, SIGKILL);
            waitpid(fake, nullptr, 0);
        }
    }
    static RunBenchWorld& get() {
        static RunBenchWorld world;
        return world;
    }
};

// A second device on a data folder of its own, signed in to the stand-in.
struct RunBenchDevice {
    explicit RunBenchDevice(const fs::path& folder)
        : db(std::make_unique<AppDatabase>(openDatabaseConnection(folder))),
          blobs(std::make_shared<FileBlobStore>(syncBlobFolder(folder), FileBlobStore::scoreTextLookup(*db))),
          cycle(std::make_unique<LocalSyncCycle>(
              *blobs, *db, "device-b",
              [] {
                  return std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                      .count();
              },
              LocalSyncCycleOptions{.checkpoint = [this](std::string_view step) { mark(step); }})),
          plays(std::make_unique<SqlitePlaySessionRepository>(*db)) {
        auto client = std::make_shared<DriveApiClient>(
            std::make_shared<SoupHttpClient>(), [](bool) { return readyTask(std::string(kRunBenchToken)); },
            RunBenchWorld::get().baseUrl);
        storage = std::make_shared<RunBenchStorage>(std::make_shared<DriveSyncStorage>(client));
        service = std::make_unique<SyncService>(
            blobs, *cycle, [] { return readyTask(std::optional<SyncDeviceInfo>(SyncDeviceInfo{"Device B", SyncDeviceKind::computer})); },
            [] { return readyTask(); }, storage, timers, *plays);
        // Loading the HTTP library's modules is a one-off of the process's
        // first request, not a step of the run: done before the run is timed.
        SoupHttpClient::warmUp();
    }
    ~RunBenchDevice() {
        service.reset();
        cycle.reset();
        plays.reset();
        db.reset();
    }

    // Worker thread: the cycle's steps as they come.
    void mark(std::string_view step) {
        std::lock_guard lock(stepsLock);
        steps.emplace_back(std::string(step), RunBenchClock::now());
    }

    SyncReport run() {
        {
            std::lock_guard lock(stepsLock);
            steps.clear();
        }
        storage->clear();
        // The longest the main loop went without turning, and the most CPU the
        // main thread spent between two turns: on a loaded or single core the
        // wall gap also counts time the thread waited for the core, the CPU
        // figure is the longest step the loop itself ran.
        longestGapMs = 0;
        longestStepCpuMs = 0;
        const guint ticker = g_timeout_add(2, [](gpointer data) -> gboolean {
            auto* self = static_cast<RunBenchDevice*>(data);
            const auto now = RunBenchClock::now();
            const double cpu = runBenchThreadCpuMs();
            const double gap = runBenchMs(self->tickAt, now);
            if (gap > self->longestGapMs) {
                self->longestGapMs = gap;
                self->longestGapEnd = now;
            }
            if (self->traceSteps && cpu - self->tickCpuMs > 4.0) {
                self->tracedSteps.push_back({self->tickAt, now, cpu - self->tickCpuMs});
            }
            if (cpu - self->tickCpuMs > self->longestStepCpuMs) {
                self->longestStepCpuMs = cpu - self->tickCpuMs;
                self->longestStepEnd = now;
            }
            self->tickAt = now;
            self->tickCpuMs = cpu;
            return G_SOURCE_CONTINUE;
        }, this);
        tickAt = RunBenchClock::now();
        tickCpuMs = runBenchThreadCpuMs();
        auto running = service->syncNow();
        runUntilDone(running);
        g_source_remove(ticker);
        if (traceSteps) {
            for (const auto& [from, to, cpu] : tracedSteps) {
                std::fprintf(stderr, "step %.3f %.3f cpu %.2f\n",
                             std::chrono::duration<double>(from.time_since_epoch()).count(),
                             std::chrono::duration<double>(to.time_since_epoch()).count(), cpu);
            }
            tracedSteps.clear();
        }
        return running.result();
    }

    // The time from the first step named `from` at or after `after` to the
    // first step named `to` after it.
    std::optional<std::pair<RunBenchClock::time_point, RunBenchClock::time_point>> span(
        const std::string& from, const std::string& to, RunBenchClock::time_point after) {
        std::lock_guard lock(stepsLock);
        std::optional<RunBenchClock::time_point> start;
        for (const auto& [name, at] : steps) {
            if (at < after) continue;
            if (!start && name == from) start = at;
            else if (start && name == to) return std::make_pair(*start, at);
        }
        return std::nullopt;
    }

    std::unique_ptr<AppDatabase> db;
    std::shared_ptr<FileBlobStore> blobs;
    std::unique_ptr<LocalSyncCycle> cycle;
    std::unique_ptr<SqlitePlaySessionRepository> plays;
    std::shared_ptr<RunBenchStorage> storage;
    GlibTimerSource timers;
    std::unique_ptr<SyncService> service;
    std::mutex stepsLock;
    std::vector<std::pair<std::string, RunBenchClock::time_point>> steps;
    RunBenchClock::time_point tickAt{};
    double longestGapMs = 0;
    RunBenchClock::time_point longestGapEnd{};
    double tickCpuMs = 0;
    double longestStepCpuMs = 0;
    RunBenchClock::time_point longestStepEnd{};
    bool traceSteps = std::getenv("BRAMET_BENCH_STEP_TRACE") != nullptr;
    std::vector<std::tuple<RunBenchClock::time_point, RunBenchClock::time_point, double>> tracedSteps;
};

void BM_SyncRun_SecondDeviceFirstSync(benchmark::State& state) {
    RunBenchWorld::get();
    std::map<std::string, double> sums;
    for (auto _ : state) {
        state.PauseTiming();
        auto folder = std::make_unique<TempDir>();
        auto device = std::make_unique<RunBenchDevice>(folder->path());
        // The library is opened and its schema made before the run.
        device->db->run([](DatabaseSession& s) { return s.select("SELECT 1 FROM app_settings").size(); }).get();
        runBenchResetPeak();
        const std::int64_t peakBefore = runBenchPeakKb();
        state.ResumeTiming();
        const auto start = RunBenchClock::now();
        const SyncReport report = device->run();
        const auto end = RunBenchClock::now();
        state.PauseTiming();
        if (report.merged.size() != 1 || report.downloadedBlobs < 20'000 || !report.failures.empty()) {
            state.SkipWithError(("the run did not take the library: " + report.toString()).c_str());
            break;
        }
        auto& s = *device->storage;
        sums["run_ms"] += runBenchMs(start, end);
        sums["peak_growth_MB"] += static_cast<double>(runBenchPeakKb() - peakBefore) / 1024.0;
        sums["main_loop_gap_ms"] = std::max(sums["main_loop_gap_ms"], device->longestGapMs);
        // Where in the run the longest gap ended, to tell its phase.
        sums["main_loop_gap_at_ms"] += runBenchMs(start, device->longestGapEnd);
        sums["main_loop_step_cpu_ms"] = std::max(sums["main_loop_step_cpu_ms"], device->longestStepCpuMs);
        sums["main_loop_step_cpu_at_ms"] += runBenchMs(start, device->longestStepEnd);
        if (s.stateStart && s.stateEnd) {
            sums["state_download_ms"] += runBenchMs(*s.stateStart, *s.stateEnd);
            // Decoding ends where the first merge pass loads the shadow.
            if (auto pass = device->span("load", "marks", *s.stateEnd)) {
                sums["download_decode_ms"] += runBenchMs(*s.stateStart, pass->first);
                const auto passEnd = s.blobStart ? *s.blobStart : pass->second;
                sums["merge_write_ms"] += runBenchMs(pass->first, passEnd);
            }
            if (auto merge = device->span("stamp", "missing", *s.stateEnd)) {
                sums["merge_itself_ms"] += runBenchMs(merge->first, merge->second);
            }
        }
        if (s.stateStart) sums["state_download_at_ms"] += runBenchMs(start, *s.stateStart);
        if (s.blobStart) sums["blob_fetch_at_ms"] += runBenchMs(start, *s.blobStart);
        if (s.blobStart && s.blobEnd) {
            sums["blob_fetch_ms"] += runBenchMs(*s.blobStart, *s.blobEnd);
            if (auto pass = device->span("load", "marks", *s.blobEnd)) {
                sums["second_pass_ms"] += runBenchMs(pass->first, pass->second);
            }
        }
        sums["blobs_fetched"] += static_cast<double>(report.downloadedBlobs);
        device.reset();
        folder.reset();
        state.ResumeTiming();
    }
    const double n = static_cast<double>(state.iterations());
    for (const auto& [name, sum] : sums) {
        state.counters[name] = name == "main_loop_gap_ms" || name == "main_loop_step_cpu_ms" || n == 0 ? sum : sum / n;
    }
}
BENCHMARK(BM_SyncRun_SecondDeviceFirstSync)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_SyncRun_NothingChanged(benchmark::State& state) {
    RunBenchWorld::get();
    TempDir folder;
    RunBenchDevice device(folder.path());
    // The first sync, then one more so the other device's file is seen and
    // this one's own is up; the blob listing stays cached after it.
    (void)device.run();
    (void)device.run();
    double peakGrowth = 0;
    double gap = 0;
    double stepCpu = 0;
    for (auto _ : state) {
        runBenchResetPeak();
        const std::int64_t before = runBenchPeakKb();
        const SyncReport report = device.run();
        peakGrowth = std::max(peakGrowth, static_cast<double>(runBenchPeakKb() - before) / 1024.0);
        gap = std::max(gap, device.longestGapMs);
        stepCpu = std::max(stepCpu, device.longestStepCpuMs);
        if (!report.merged.empty() || report.uploadedState || !report.failures.empty()) {
            state.SkipWithError(("the run found something to do: " + report.toString()).c_str());
            break;
        }
    }
    state.counters["peak_growth_MB"] = peakGrowth;
    state.counters["main_loop_gap_ms"] = gap;
    state.counters["main_loop_step_cpu_ms"] = stepCpu;
}
BENCHMARK(BM_SyncRun_NothingChanged)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace
}  // namespace bramet
