// The snapshot writer: a first link (a target of about 59,000 rows written
// into an empty library: 10,000 songs with two text versions, tags, links,
// 500 setlists of 30 items), and a target that differs from a library of
// that size in 100 rows, with `cur` handed in as the local cycle hands it
// (and, apart, with the read of `cur` inside the write). Both timed on the
// database worker. The same writes with the home list open are in
// sync_engine_syncwrite_home_bench.cpp.

#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>

#include "core/data/database_test_support.hpp"
#include "features/sync/data/file_blob_store.hpp"
#include "features/sync/data/library_snapshot_reader.hpp"
#include "features/sync/data/library_snapshot_writer.hpp"
#include "features/sync/domain/bramet_sync_ids.hpp"
#include "features/sync/domain/content_keys.hpp"
#include "features/sync/domain/sync_schema.hpp"
#include "sync_engine_syncwrite_bench.hpp"

namespace bramet {
namespace {

// CPU time of the whole process, in milliseconds: the write runs on the
// database worker, and on a shared machine the wall time also counts the
// other processes' turns.
double syncWriteProcessCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1000.0 + static_cast<double>(ts.tv_nsec) / 1e6;
}

void BM_SyncWriteFirstLinkOfAbout59000Rows(benchmark::State& state) {
    SyncWriteBlobs blobs;
    const auto target = syncWriteTarget(blobs.store, false);
    double cpuMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        test::LibraryFile file;
        auto db = file.openMain();
        test::count(*db, "SELECT COUNT(*) FROM songs");
        LibrarySnapshotWriter writer(*db, blobs.store);
        state.ResumeTiming();
        const double cpuBefore = syncWriteProcessCpuMs();
        auto report = db->run([&](DatabaseSession& s) { return writer.applyIn(s, target, "hlc"); }).get();
        cpuMs += syncWriteProcessCpuMs() - cpuBefore;
        state.PauseTiming();
        state.counters["rows"] = static_cast<double>(target.size());
        state.counters["added"] = static_cast<double>(report.added);
        db.reset();
        state.ResumeTiming();
    }
    state.counters["worker_cpu_ms"] = cpuMs / static_cast<double>(state.iterations());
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
    const double cpuBefore = syncWriteProcessCpuMs();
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
    state.counters["worker_cpu_ms"] = (syncWriteProcessCpuMs() - cpuBefore) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SyncWrite100ChangedRowsOf10000Songs)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace bramet
