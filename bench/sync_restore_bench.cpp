// Restore points and going back to one, on the 10,000-song library of the
// writer's benchmarks (about 59,000 rows, every text local) with its shadow
// stamped: the run's daily point when today was checked already (no
// listing), the writing of a day's point (shadow read, view hash, state
// text and its gzip, the upload to an in-memory storage), and a whole
// restore of a point of that library (its local sync passes as the rounds)
// with the library write timed apart.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "core/data/database_test_support.hpp"
#include "core/data/network/main_loop_wait.hpp"
#include "features/sync/data/file_blob_store.hpp"
#include "features/sync/data/library_snapshot_writer.hpp"
#include "features/sync/data/local_sync_cycle.hpp"
#include "features/sync/data/sync_restore_points.hpp"
#include "features/sync/domain/hlc.hpp"
#include "features/sync/domain/sync_storage.hpp"
#include "sync_engine_syncwrite_bench.hpp"

namespace bramet {
namespace {

using RestoreBenchClock = std::chrono::steady_clock;

// 2026-03-10 12:00 UTC.
constexpr std::int64_t kRestoreBenchNoon = 1'773'144'000'000;

template <typename T>
T restoreBenchAwait(const Task<T>& task) {
    runUntilDone(task);
    return task.result();
}
void restoreBenchAwait(const Task<void>& task) {
    runUntilDone(task);
    task.result();
}

// A storage in memory: the benchmarks time the engine, not a network.
class RestoreBenchStorage final : public SyncStorage {
public:
    Task<std::vector<RemoteFile>> list(std::string folder) override {
        std::vector<RemoteFile> listed;
        for (const auto& f : files) {
            if (f.first.folder == folder) listed.push_back(f.first);
        }
        co_return listed;
    }
    Task<void> create(std::string folder, std::string name, std::string bytes) override {
        const auto size = static_cast<std::int64_t>(bytes.size());
        files.emplace_back(RemoteFile{"f" + std::to_string(files.size() + 1), folder, name, size}, std::move(bytes));
        co_return;
    }
    Task<std::string> download(RemoteFile file) override {
        for (const auto& f : files) {
            if (f.first.id == file.id) co_return f.second;
        }
        throw SyncStorageException("download " + file.name + ": file non trovato", false);
    }
    Task<void> remove(RemoteFile file) override {
        std::erase_if(files, [&](const auto& f) { return f.first.id == file.id; });
        co_return;
    }
    Task<void> checkAccess() override { co_return; }

    std::vector<std::pair<RemoteFile, std::string>> files;
};

// One library of about 59,000 rows with its shadow, built once.
struct RestoreBenchLibrary {
    test::LibraryFile file;
    std::unique_ptr<AppDatabase> db = file.openMain();
    std::shared_ptr<FileBlobStore> blobs;
    std::unique_ptr<LocalSyncCycle> cycle;
    std::shared_ptr<RestoreBenchStorage> storage = std::make_shared<RestoreBenchStorage>();
    std::int64_t now = kRestoreBenchNoon;

    RestoreBenchLibrary() {
        blobs = std::make_shared<FileBlobStore>(file.folder() / "sync_blobs", FileBlobStore::scoreTextLookup(*db));
        const auto target = syncWriteTarget(*blobs, false);
        LibrarySnapshotWriter writer(*db, *blobs);
        db->run([&](DatabaseSession& s) { return writer.applyIn(s, target, Hlc(0, 0, "bench").toString()); }).get();
        cycle = std::make_unique<LocalSyncCycle>(*blobs, *db, "bench", [this] { return now; });
        restoreBenchAwait(cycle->run());
    }
    std::unique_ptr<SyncRestorePoints> points() {
        return std::make_unique<SyncRestorePoints>(
            *cycle, storage, blobs, []() -> Task<std::optional<SyncDeviceInfo>> { co_return std::nullopt; },
            [this] { return now; });
    }

    static RestoreBenchLibrary& shared() {
        static RestoreBenchLibrary library;
        return library;
    }
};

void BM_RestorePointDailyWhenTodayIsChecked(benchmark::State& state) {
    auto& library = RestoreBenchLibrary::shared();
    auto points = library.points();
    SyncReport first;
    restoreBenchAwait(points->dailyVersion(first, std::nullopt));
    const auto listed = library.storage->files.size();
    for (auto _ : state) {
        SyncReport report;
        restoreBenchAwait(points->dailyVersion(report, std::nullopt));
        benchmark::DoNotOptimize(report);
    }
    if (library.storage->files.size() != listed) state.SkipWithError("a point was written again");
}
BENCHMARK(BM_RestorePointDailyWhenTodayIsChecked)->Unit(benchmark::kMicrosecond);

// A new day, an empty versions folder: the whole point is written.
void BM_RestorePointWriteOfAbout59000Rows(benchmark::State& state) {
    auto& library = RestoreBenchLibrary::shared();
    std::int64_t bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        library.storage->files.clear();
        library.now += 86'400'000;
        auto points = library.points();
        state.ResumeTiming();
        SyncReport report;
        restoreBenchAwait(points->dailyVersion(report, std::nullopt));
        state.PauseTiming();
        if (!report.version) state.SkipWithError("no point written");
        bytes = library.storage->files.empty() ? 0 : static_cast<std::int64_t>(library.storage->files[0].second.size());
        state.ResumeTiming();
    }
    state.counters["gzip_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_RestorePointWriteOfAbout59000Rows)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Iterations go back and forth between the full library's point and the
// before-restore point of a library with 1,000 songs deleted and 40
// renamed, so each is a whole restore of a point that differs in about
// 6,000 rows. The rounds are the local passes (the closing one a full pass).
void BM_RestoreWholePointOfAbout59000Rows(benchmark::State& state) {
    auto& library = RestoreBenchLibrary::shared();
    library.storage->files.clear();
    library.now += 86'400'000;
    auto points = library.points();
    SyncReport first;
    restoreBenchAwait(points->dailyVersion(first, std::nullopt));
    SyncVersion target = *SyncVersion::tryParse(*first.version);
    test::execute(*library.db, "UPDATE songs SET deleted_at = '2026-03-10T10:00:00.000Z' WHERE id % 10 = 0");
    test::execute(*library.db, "UPDATE songs SET title = title || ' (live)' WHERE id % 250 = 1");
    restoreBenchAwait(library.cycle->run());

    auto round = [&library]() -> Task<SyncReport> {
        auto passing = library.cycle->run();
        co_await passing;
        co_return SyncReport{};
    };
    double writeMs = 0;
    double beforeMs = 0;
    for (auto _ : state) {
        library.now += 60'000;
        RestoreBenchClock::time_point savingAt, fetchingAt, writingAt, publishingAt;
        auto restoring = points->restoreVersion(
            target,
            [&](SyncRestoreStep step) {
                const auto at = RestoreBenchClock::now();
                if (step == SyncRestoreStep::savingBefore) savingAt = at;
                if (step == SyncRestoreStep::downloading && savingAt != RestoreBenchClock::time_point()) fetchingAt = at;
                if (step == SyncRestoreStep::writing) writingAt = at;
                if (step == SyncRestoreStep::publishing) publishingAt = at;
            },
            std::nullopt, [&round] { return round(); });
        const auto result = restoreBenchAwait(restoring);
        writeMs += std::chrono::duration<double, std::milli>(publishingAt - writingAt).count();
        beforeMs += std::chrono::duration<double, std::milli>(fetchingAt - savingAt).count();
        target = *SyncVersion::tryParse(result.beforeRestoreName);
    }
    state.counters["write_ms"] = writeMs / static_cast<double>(state.iterations());
    state.counters["before_point_ms"] = beforeMs / static_cast<double>(state.iterations());
}
BENCHMARK(BM_RestoreWholePointOfAbout59000Rows)->Unit(benchmark::kMillisecond)->Iterations(4)->UseRealTime();

}  // namespace
}  // namespace bramet
