// Backups of large libraries: 1,000, 10,000 and 50,000 songs of two versions
// each, the backup and its restore into an empty library. The time per song
// (items_per_second) stays about the same from 1,000 to 50,000 songs. The
// CPU column counts every thread of the process (the work runs on the
// database worker), a steadier figure than the time on a busy machine.
// The export's peak resident memory (peak_rss_mib, and its growth over the
// resident size before the export, export_growth_mib) stays about the same
// from 10,000 to 50,000 songs: the archive is written as the library is read.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench_library.hpp"
#include "core/data/database/app_database.hpp"
#include "core/data/database/database_connection.hpp"
#include "features/backup/data/services/zip_backup_service.hpp"
#include "support/test_paths.hpp"

namespace bramet {
namespace {

constexpr const char* kScaleSongText =
    "{title: Song}\n{artist: Artist}\n{key: G}\n\n{start_of_verse}\n[G]Walking down the [D]road at [Em]night\n"
    "[C]Every light is [G]shining [D]bright\n{end_of_verse}\n\n{start_of_chorus}\n[C]Sing it [G]loud, [D]sing it "
    "[Em]clear\n[C]All the [G]friends are [D]here\n{end_of_chorus}\n";

// A library of N songs of two versions with the backup service over it.
struct TwoVersionLibrary {
    test::TempDir dir;
    AppDatabase db{openDatabaseConnection(dir.path())};
    ZipBackupService service{
        db, ZipBackupServiceOptions{.appDataFolder = dir.path() / "data", .temporaryFolder = dir.path() / "tmp"}};
    explicit TwoVersionLibrary(int songs) { bench::insertLibrary(db, kScaleSongText, songs, 2); }
    void removeBackups() {
        std::error_code ec;
        std::filesystem::remove_all(dir.path() / "data" / "backups", ec);
    }
};

// A line of /proc/self/status in KiB ("VmRSS", "VmHWM").
long backupScaleStatusKib(const std::string& key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(key + ":", 0) == 0) return std::stol(line.substr(key.size() + 1));
    }
    return 0;
}

void BM_BackupExportTwoVersions(benchmark::State& state) {
    const int songs = static_cast<int>(state.range(0));
    TwoVersionLibrary lib(songs);
    long peakKib = 0;
    long growthKib = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Forget the peak of building the library and of the run before.
        std::ofstream("/proc/self/clear_refs") << "5";
        const long before = backupScaleStatusKib("VmRSS");
        state.ResumeTiming();
        lib.service.exportBackup({});
        state.PauseTiming();
        const long peak = backupScaleStatusKib("VmHWM");
        peakKib = std::max(peakKib, peak);
        growthKib = std::max(growthKib, peak - before);
        lib.removeBackups();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * songs);
    state.counters["peak_rss_mib"] = static_cast<double>(peakKib) / 1024.0;
    state.counters["export_growth_mib"] = static_cast<double>(growthKib) / 1024.0;
}
BENCHMARK(BM_BackupExportTwoVersions)
    ->Arg(1'000)
    ->Arg(10'000)
    ->Arg(50'000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Iterations(2);

void BM_BackupRestoreTwoVersions(benchmark::State& state) {
    const int songs = static_cast<int>(state.range(0));
    TwoVersionLibrary lib(songs);
    const auto path = lib.service.exportBackup({}).path;
    std::size_t restored = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            test::TempDir target;
            AppDatabase db(openDatabaseConnection(target.path()));
            ZipBackupService service(db, ZipBackupServiceOptions{.appDataFolder = target.path() / "data",
                                                                 .temporaryFolder = target.path() / "tmp"});
            auto content = service.readBackupZip(path);
            state.ResumeTiming();
            service.executeRestore(content.library, *content.zip, [](int, int) {}, {}, false, "Shared");
            state.PauseTiming();
            restored = db.run([](DatabaseSession& s) {
                             return s.select("SELECT id FROM scores WHERE deleted_at IS NULL").size();
                         }).get();
        }
        state.ResumeTiming();
    }
    if (restored != static_cast<std::size_t>(2 * songs)) state.SkipWithError("not every version was restored");
    state.SetItemsProcessed(state.iterations() * songs);
}
BENCHMARK(BM_BackupRestoreTwoVersions)
    ->Arg(1'000)
    ->Arg(10'000)
    ->Arg(50'000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Iterations(1);

}  // namespace
}  // namespace bramet
