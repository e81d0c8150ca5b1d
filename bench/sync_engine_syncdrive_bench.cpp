// The Drive side of sync at the size of a large library, against the
// stand-in Google in a process of its own: listing 20,000 blobs (20 pages),
// the main loop's stalls when a blob fetch starts on such a listing,
// uploading 2,000 blobs of 4 KB on six workers while the main loop keeps its
// frames, and the gzip of a 40 MB state text off the main loop. Pinned to
// one core, the stand-in and the worker pool share it with the main loop.

#include <benchmark/benchmark.h>

#include <glib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/data/network/main_loop_wait.hpp"
#include "core/data/network/soup_http_client.hpp"
#include "support/main_loop_timer_source.hpp"
#include "features/backup/data/cloud/drive_api_client.hpp"
#include "features/backup/data/cloud/drive_sync_storage.hpp"
#include "features/sync/data/sync_blob_transfer.hpp"
#include "features/sync/data/sync_gzip.hpp"
#include "support/memory_blob_store.hpp"
#include "support/test_paths.hpp"

namespace bramet {
namespace {

using SteadyClock = std::chrono::steady_clock;

// bramet-fake-google with a state folder (prepared files load at its start).
struct SyncDriveFakeProcess {
    GPid pid = 0;
    std::string baseUrl;
    // No state folder: nothing written to disk while uploads are timed.
    explicit SyncDriveFakeProcess(const std::optional<std::filesystem::path>& stateDir) {
        const std::string dir = stateDir ? stateDir->string() : std::string();
        // BRAMET_BENCH_FAKE_CPUS puts the fake on other cores (taskset), so
        // the figures can show the client apart from the stand-in's own work.
        std::vector<const gchar*> argv;
        const char* cpus = std::getenv("BRAMET_BENCH_FAKE_CPUS");
        if (cpus) {
            argv = {"taskset", "-c", cpus};
        }
        argv.push_back(BRAMET_FAKE_GOOGLE);
        if (stateDir) {
            argv.push_back("--state-dir");
            argv.push_back(dir.c_str());
        }
        argv.push_back(nullptr);
        gint out = -1;
        const GSpawnFlags flags = cpus ? GSpawnFlags(G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_SEARCH_PATH)
                                       : G_SPAWN_DO_NOT_REAP_CHILD;
        if (!g_spawn_async_with_pipes(nullptr, const_cast<gchar**>(argv.data()), nullptr, flags, nullptr,
                                      nullptr, &pid, nullptr, &out, nullptr, nullptr)) {
            return;
        }
        char c = 0;
        while (read(out, &c, 1) == 1 && c != '\n') baseUrl += c;
        close(out);
    }
    ~SyncDriveFakeProcess() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
            g_spawn_close_pid(pid);
        }
    }
    // A token the fake accepts, asked once: every request carries it.
    std::string token(HttpClient& http) const {
        HttpRequest request;
        request.url = baseUrl + "/_fake/token";
        auto asking = http.post(request, "{}", "application/json");
        runUntilDone(asking);
        return nlohmann::json::parse(asking.result().body).at("access_token").get<std::string>();
    }
};

// A state folder with `count` blobs of the app-data area already there.
void syncDriveSeedBlobs(const std::filesystem::path& dir, int count) {
    nlohmann::json state;
    state["counter"] = count + 1;
    state["files"] = nlohmann::json::array();
    for (int i = 0; i < count; ++i) {
        char name[65];
        std::snprintf(name, sizeof name, "%064x", i * 2654435761u);
        state["files"].push_back({{"id", "seed" + std::to_string(i)},
                                  {"name", name},
                                  {"parents", {"appDataFolder"}},
                                  {"createdTime", "2026-01-01T00:00:00.000Z"},
                                  {"modifiedTime", "2026-01-01T00:00:00.000Z"},
                                  {"appProperties", {{"brametSync", "blobs"}}},
                                  {"appData", true}});
    }
    std::filesystem::create_directories(dir / "content");
    std::ofstream(dir / "state.json") << state.dump();
}

std::shared_ptr<DriveSyncStorage> syncDriveStorage(const SyncDriveFakeProcess& google,
                                                   const std::shared_ptr<SoupHttpClient>& http) {
    const std::string token = google.token(*http);
    auto client = std::make_shared<DriveApiClient>(
        http, [token](bool) { return readyTask(std::string(token)); }, google.baseUrl);
    return std::make_shared<DriveSyncStorage>(client);
}

// The stand-in Drive a case runs against and a storage over it: `seeded`
// blobs in its state folder, or no state folder at all (nothing written to
// disk while uploads are timed). `storage` stays null when it did not start.
struct SyncDriveBenchDrive {
    test::TempDir dir;
    std::unique_ptr<SyncDriveFakeProcess> google;
    std::shared_ptr<SoupHttpClient> http = std::make_shared<SoupHttpClient>();
    std::shared_ptr<DriveSyncStorage> storage;

    explicit SyncDriveBenchDrive(std::optional<int> seeded) {
        if (seeded) syncDriveSeedBlobs(dir.path(), *seeded);
        google = std::make_unique<SyncDriveFakeProcess>(seeded ? std::optional(dir.path()) : std::nullopt);
        if (!google->baseUrl.empty()) storage = syncDriveStorage(*google, http);
    }
};

// The longest gap between two ticks of a 2 ms main-loop timer, less the 2 ms.
struct MainLoopStallMeter {
    SteadyClock::time_point last = SteadyClock::now();
    SteadyClock::duration worst{0};
    guint source = 0;
    MainLoopStallMeter() {
        source = g_timeout_add(2, [](gpointer self) -> gboolean {
            auto* meter = static_cast<MainLoopStallMeter*>(self);
            const auto now = SteadyClock::now();
            meter->worst = std::max(meter->worst, now - meter->last - std::chrono::milliseconds(2));
            meter->last = now;
            return G_SOURCE_CONTINUE;
        }, this);
    }
    ~MainLoopStallMeter() { g_source_remove(source); }
    double worstMs() const { return std::chrono::duration<double, std::milli>(worst).count(); }
};

// What the goal (400 ms) means is our own cost of a listing: a real Drive
// is another machine, while here the stand-in answers from the same core
// and its work (building and sending 20 pages) lands in the wall time. The
// "CPU" figure is this process's CPU time over all its threads (the HTTP
// client's, the main loop's, the parsing), which leaves the stand-in's
// process out: the goal is read on it, the wall time stays beside it. Run
// pinned to one core, so no work of ours hides on another.
void BM_SyncDriveListTwentyThousandBlobs(benchmark::State& state) {
    SyncDriveBenchDrive drive(20000);
    if (!drive.storage) {
        state.SkipWithError("bramet-fake-google did not start");
        return;
    }
    auto storage = drive.storage;
    std::size_t listed = 0;
    for (auto _ : state) {
        auto listing = storage->list("blobs");
        runUntilDone(listing);
        listed = listing.result().size();
    }
    if (listed != 20000) state.SkipWithError("the listing was not whole");
    state.counters["files"] = static_cast<double>(listed);
}
BENCHMARK(BM_SyncDriveListTwentyThousandBlobs)->Unit(benchmark::kMillisecond)->Iterations(5)->MeasureProcessCPUTime();

// The start of a first sync's blob fetch: the 20,000-file listing, its name
// cache and the fetch's index of it, with 20,000 wanted keys (none listed, so
// no download follows). The worst main-loop stall is the figure that counts.
void BM_SyncDriveFetchStartAfterTwentyThousandBlobListing(benchmark::State& state) {
    SyncDriveBenchDrive drive(20000);
    if (!drive.storage) {
        state.SkipWithError("bramet-fake-google did not start");
        return;
    }
    auto storage = drive.storage;
    auto blobs = std::make_shared<test::MemoryBlobStore>();
    test::MainLoopTimerSource timers;
    SyncBlobTransfer transfer(storage, blobs, timers, [] { return std::int64_t(0); });
    std::vector<std::string> wanted;
    for (int i = 0; i < 20000; ++i) {
        char name[65];
        std::snprintf(name, sizeof name, "%064x", i * 2654435761u + 1u);
        wanted.emplace_back(name);
    }
    double worstStall = 0;
    std::size_t listed = 0;
    for (auto _ : state) {
        SyncBlobRun run;
        MainLoopStallMeter meter;
        auto fetching = transfer.fetchBlobs(wanted, run);
        runUntilDone(fetching);
        fetching.result();
        worstStall = std::max(worstStall, meter.worstMs());
        listed = run.listing ? run.listing->size() : 0;
    }
    if (listed != 20000) state.SkipWithError("the listing was not whole");
    state.counters["worst_stall_ms"] = worstStall;
}
BENCHMARK(BM_SyncDriveFetchStartAfterTwentyThousandBlobListing)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SyncDriveUploadTwoThousandBlobsOfFourKilobytes(benchmark::State& state) {
    SyncDriveBenchDrive drive(std::nullopt);
    if (!drive.storage) {
        state.SkipWithError("bramet-fake-google did not start");
        return;
    }
    auto storage = drive.storage;
    auto blobs = std::make_shared<test::MemoryBlobStore>();
    test::MainLoopTimerSource timers;
    SyncBlobTransfer transfer(storage, blobs, timers, [] { return std::int64_t(0); });
    int round = 0;
    double worstStall = 0;
    std::int64_t uploaded = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<std::string> keys;
        for (int i = 0; i < 2000; ++i) {
            std::string bytes(4096, static_cast<char>('a' + i % 26));
            const std::string tag = std::to_string(round) + "/" + std::to_string(i);
            std::copy(tag.begin(), tag.end(), bytes.begin());
            keys.push_back(blobs->put(bytes));
        }
        ++round;
        SyncBlobRun run;
        state.ResumeTiming();
        MainLoopStallMeter meter;
        auto uploading = transfer.upload(keys, run);
        runUntilDone(uploading);
        uploading.result();
        worstStall = std::max(worstStall, meter.worstMs());
        uploaded = run.uploadedBlobs;
        if (!run.failures.empty()) state.SkipWithError(run.failures.front().c_str());
    }
    state.counters["uploaded"] = static_cast<double>(uploaded);
    state.counters["worst_stall_ms"] = worstStall;
}
BENCHMARK(BM_SyncDriveUploadTwoThousandBlobsOfFourKilobytes)->Unit(benchmark::kMillisecond)->Iterations(3);

// A state-file text of 40 MB: row objects as the codec writes them.
std::string syncDriveStateText(std::size_t bytes) {
    std::string text = R"({"device":{"kind":"computer","name":"Studio"},"format":1,"rows":[)";
    for (int i = 0; text.size() < bytes; ++i) {
        char uuid[40];
        std::snprintf(uuid, sizeof uuid, "%08x-1c2d-4e5f-8a9b-%012x", i * 2654435761u, i * 40503u);
        text += std::string(i ? "," : "") + R"({"absorbed":[],"fields":{"artist":{"hlc":"1717243200000-00000-dev-a","value":"Artista )" +
                std::to_string(i % 997) + R"("},"title":{"hlc":"1717243200)" + std::to_string(100 + i % 900) +
                R"(-00001-dev-a","value":"Canzone numero )" + std::to_string(i) +
                R"("}},"heads":[],"kind":"song","uuid":")" + uuid + R"("})";
    }
    return text + "]}";
}

void BM_SyncDriveGzipFortyMegabyteStateOffTheMainLoop(benchmark::State& state) {
    const std::string text = syncDriveStateText(std::size_t(40) << 20);
    double worstStall = 0;
    std::size_t packed = 0;
    for (auto _ : state) {
        MainLoopStallMeter meter;
        auto packing = syncGzipOffMainThread(text);
        runUntilDone(packing);
        packed = packing.result().size();
        worstStall = std::max(worstStall, meter.worstMs());
    }
    state.counters["ratio"] = static_cast<double>(text.size()) / static_cast<double>(packed);
    state.counters["worst_stall_ms"] = worstStall;
}
BENCHMARK(BM_SyncDriveGzipFortyMegabyteStateOffTheMainLoop)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace bramet
