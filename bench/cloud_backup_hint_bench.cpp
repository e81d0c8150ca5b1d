// Choosing the archive the newer-backup card offers, over a Drive folder of
// 1,000 archives of five devices in listing order (newest first).

#include <benchmark/benchmark.h>

#include "features/backup/domain/cloud/cloud_backup_hint.hpp"

namespace bramet {
namespace {

void BM_ChooseCloudBackupHintOver1000Archives(benchmark::State& state) {
    const DateTime newest = DateTime::utc(std::chrono::sys_days(std::chrono::year(2026) / 3 / 12));
    std::vector<CloudBackupEntry> entries;
    entries.reserve(1000);
    for (int i = 0; i < 1000; ++i) {
        const std::string device = "dev-" + std::to_string(i % 5);
        entries.push_back({"file" + std::to_string(i), "Bramet_backup_" + std::to_string(i) + ".bramet",
                           DateTime::utc(newest.instant() - std::chrono::hours(i)),
                           CloudBackupMetadata{.deviceId = device, .deviceName = device + " laptop", .scores = 120}});
    }
    const std::optional<DateTime> lastBackup = DateTime::utc(newest.instant() - std::chrono::hours(900));
    for (auto _ : state) {
        auto hint = chooseCloudBackupHint("dev-0", std::string("file1"), lastBackup, entries);
        benchmark::DoNotOptimize(hint);
    }
}
BENCHMARK(BM_ChooseCloudBackupHintOver1000Archives)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bramet
