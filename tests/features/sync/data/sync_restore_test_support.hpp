#pragma once

// One device of the restore-point and restorer tests: a real library in a
// temporary folder with its local sync cycle (CycleDevice), an in-memory
// sync storage, a wall clock the test sets, and the restore points built
// over them. The round the restorer runs is the local pass plus a report
// the test scripts; a test that needs a real run between devices uses the
// sync service instead.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/data/network/main_loop_wait.hpp"
#include "features/sync/data/local_sync_cycle_test_support.hpp"
#include "features/sync/data/sync_gzip.hpp"
#include "features/sync/data/sync_restore_points.hpp"
#include "features/sync/data/sync_restorer.hpp"
#include "features/sync/domain/plain_view.hpp"
#include "features/sync/domain/sync_state_codec.hpp"
#include "support/fake_sync_storage.hpp"

namespace bramet::test {

// 2026-03-10 12:00 in Rome (UTC+1 then).
inline constexpr std::int64_t kRestoreNoon = 1'773'140'400'000;
inline constexpr std::int64_t kRestoreDayMs = 86'400'000;

template <typename T>
T restoreAwait(const Task<T>& task) {
    runUntilDone(task);
    return task.result();
}
inline void restoreAwait(const Task<void>& task) {
    runUntilDone(task);
    task.result();
}

// The library tables alone (not the sync bookkeeping), to tell that a
// failed restore left the library as it was.
inline std::string restoreLibraryDump(CycleDevice& device) {
    std::string out;
    for (const char* table : {"collections", "songs", "scores", "tags", "song_tags", "score_settings",
                              "song_media_links", "setlists", "setlist_items", "setlist_tags", "setlist_tag_links"}) {
        out += std::string(table) + ":";
        for (const auto& row : rows(*device.db, std::string("SELECT * FROM ") + table + " ORDER BY 1")) {
            for (std::size_t i = 0; i < row.size(); ++i) out += describeSqlValue(row.at(i)) + "|";
            out += "\n";
        }
    }
    return out;
}

class RestoreDevice {
public:
    explicit RestoreDevice(std::string node, std::shared_ptr<FakeSyncStorage> shared = nullptr)
        : device(std::move(node)), storage(shared ? std::move(shared) : std::make_shared<FakeSyncStorage>()) {
        device.now = kRestoreNoon;
        build();
    }

    // A new app run: the library and the cycle opened again, the restore
    // points built afresh (nothing remembered in memory).
    void restart() {
        points.reset();
        device.reopen();
        build();
    }

    // Another storage, the device and what it remembers kept.
    void useStorage(std::shared_ptr<FakeSyncStorage> other) {
        storage = std::move(other);
        build();
    }

    // The round the restorer runs: the local pass, then the scripted report
    // (the first round's; later rounds report nothing).
    Task<SyncReport> round() {
        ++rounds;
        if (roundThrows && rounds == roundThrowsAt) throw *roundThrows;
        if (roundRunsCycle) {
            auto passing = device.cycle->run();
            co_await passing;
        }
        co_return rounds == 1 ? nextReport : SyncReport{};
    }
    SyncRestorer::RoundFunction roundFunction() {
        return [this] { return round(); };
    }

    SyncReport daily() {
        SyncReport report;
        restoreAwait(points->dailyVersion(report, deviceInfo));
        return report;
    }
    // Writes the day's point of the library as it is now (after a local
    // pass) and gives it as listed.
    SyncVersion pointNow() {
        device.run();
        const auto report = daily();
        EXPECT_TRUE(report.version) << report.toString();
        return *SyncVersion::tryParse(report.version.value_or(""));
    }
    std::vector<SyncVersion> list() {
        auto listed = restoreAwait(points->listVersions());
        EXPECT_TRUE(listed);
        return listed.value_or(std::vector<SyncVersion>{});
    }
    SyncRestoreResult restore(const SyncVersion& version, std::optional<std::set<std::string>> only = std::nullopt) {
        steps.clear();
        return restoreAwait(points->restoreVersion(
            version, [this](SyncRestoreStep s) { steps.push_back(s); }, std::move(only), roundFunction()));
    }
    // The problem a restore stops with; fails the test when it succeeds.
    std::optional<SyncRestoreProblem> restoreProblem(const SyncVersion& version,
                                                     std::optional<std::set<std::string>> only = std::nullopt) {
        try {
            restore(version, std::move(only));
        } catch (const SyncRestoreException& failure) {
            lastFailure = failure.toString();
            return failure.problem();
        }
        return std::nullopt;
    }
    std::vector<std::string> versionNames() {
        std::vector<std::string> names;
        for (const auto& f : storage->filesIn("versions")) names.push_back(f.name);
        return names;
    }
    // The plain view a version file holds.
    LibrarySnapshot viewOfFile(const std::string& name) {
        for (const auto& f : storage->filesIn("versions")) {
            if (f.name == name) return plainView(SyncStateCodec::decode(syncGunzip(f.bytes)), brametSyncSchema());
        }
        ADD_FAILURE() << "no version file " << name;
        return {};
    }

    CycleDevice device;
    std::shared_ptr<FakeSyncStorage> storage;
    std::optional<SyncDeviceInfo> deviceInfo = SyncDeviceInfo("Laptop", SyncDeviceKind::computer);
    std::unique_ptr<SyncRestorePoints> points;
    SyncReport nextReport;
    // The round numbered `roundThrowsAt` (from 1) throws this.
    std::optional<SyncRestoreException> roundThrows;
    int roundThrowsAt = 1;
    // Off: the round stamps nothing (a device that never ran keeps no shadow).
    bool roundRunsCycle = true;
    int rounds = 0;
    std::vector<SyncRestoreStep> steps;
    std::string lastFailure;

private:
    void build() {
        std::shared_ptr<BlobStore> blobs(std::shared_ptr<void>(), device.blobs.get());
        points = std::make_unique<SyncRestorePoints>(
            *device.cycle, storage, blobs,
            [this]() -> Task<std::optional<SyncDeviceInfo>> { return infoNow(); }, [this] { return device.now; });
    }
    Task<std::optional<SyncDeviceInfo>> infoNow() { co_return deviceInfo; }
};

}  // namespace bramet::test
