#pragma once

// The restore points of the synced library: full copies of the shadow, at
// most one a day, in the "versions" folder of the sync storage, so every
// device can list them and go back to one. The sync run calls
// `dailyVersion` near its end (after its own state file is safely up); the
// restore screens list the points and go back to one through here.
//
// The day of the last completed check is kept in memory only: a second run
// on the same day lists nothing, and after a restart the listing itself
// shows that today's point exists. A day counts from local midnight of the
// wall clock the cycle stamps with (the process time zone).
//
// Built once beside the sync service, for the life of the app; the cycle,
// storage and blob store must outlive it. Main thread only; the shadow is
// read, hashed and packed on the database worker.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/utils/task.hpp"
#include "features/sync/data/sync_restorer.hpp"
#include "features/sync/domain/restore_plans.hpp"
#include "features/sync/domain/sync_device_info.hpp"
#include "features/sync/domain/sync_report.hpp"
#include "features/sync/domain/sync_version.hpp"

namespace bramet {

class BlobStore;
class LocalSyncCycle;
class SyncStorage;

class SyncRestorePoints {
public:
    using DeviceInfoSource = SyncRestorer::DeviceInfoSource;
    using RoundFunction = SyncRestorer::RoundFunction;
    using StepCallback = SyncRestorer::StepCallback;
    using WallClock = SyncRestorer::WallClock;

    static constexpr const char* kFolder = "versions";

    // `wallClockMs`: the clock the cycle stamps with.
    SyncRestorePoints(LocalSyncCycle& cycle, std::shared_ptr<SyncStorage> storage, std::shared_ptr<BlobStore> blobs,
                      DeviceInfoSource deviceInfo, WallClock wallClockMs);

    // The day's point, for the run: nothing when today was checked already
    // in this app run, when the library holds no song and no setlist, when
    // a point of today that was not taken before a restore is listed, or
    // when the newest point holds this very library. Then the points beyond
    // the ten newest that are 30 or more days old are deleted. Sets the
    // report's `version` to a written point's name and adds the "list
    // versions: ", "create version " and "delete version " lines; storage
    // failures never escape, and a failed listing or upload leaves the day
    // unchecked so the next run tries again. Database errors do escape.
    Task<void> dailyVersion(SyncReport& report, std::optional<SyncDeviceInfo> device);

    // Every point, newest first, each name once; none when the storage fails
    // (logged).
    Task<std::optional<std::vector<SyncVersion>>> listVersions();
    // Goes back to the point through a restorer of its own (see
    // SyncRestorer::restore); `round` is one whole sync run.
    Task<SyncRestoreResult> restoreVersion(SyncVersion version, StepCallback onStep,
                                           std::optional<std::set<std::string>> onlySongs, RoundFunction round);
    // The songs a partial return to the point may bring back.
    Task<std::vector<RestoreSongChoice>> versionSongs(SyncVersion version);

    // The hook a SyncService takes for its daily point.
    std::function<Task<void>(SyncReport&, std::optional<SyncDeviceInfo>)> dailyHook();

    // "yyyy-MM-dd" of the local date of a wall-clock time.
    static std::string dayKeyOf(std::int64_t wallClockMs);
    // The day last checked in this app run, if any.
    const std::optional<std::string>& checkedDay() const { return _checkedDay; }

private:
    struct ShadowCounts;

    LocalSyncCycle& _cycle;
    std::shared_ptr<SyncStorage> _storage;
    std::shared_ptr<BlobStore> _blobs;
    DeviceInfoSource _deviceInfo;
    WallClock _wallClockMs;
    std::optional<std::string> _checkedDay;
};

}  // namespace bramet
