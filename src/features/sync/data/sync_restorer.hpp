#pragma once

// Going back to a restore point, for the whole library or for some chosen
// songs. First a sync run brings every other device's changes in; then the
// point's file is read, the library as it is now is saved as a
// before-restore point (so nothing is lost and the restore can be undone
// by restoring that point), the content files the target needs are
// fetched, and the target is written into the library in one transaction
// that also owes the next local pass a full comparison. The closing run
// then stamps the restored rows as local edits, so they reach the other
// devices and win over what they hold now.
//
// Every failure it expects is a SyncRestoreException; all of them happen
// before the library write or inside its transaction, so the library is
// left as it was. The point's file comes from the storage and is read like
// any state file from another device: size-capped gunzip, strict UTF-8, the
// codec's checks, all on a worker; the library write runs on the database
// worker.
//
// Built for one request; the cycle, storage and blob store must outlive
// it, and so must the restorer outlive its tasks. It never runs two rounds
// at once; the caller keeps other sync work out meanwhile. Main thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/utils/task.hpp"
#include "features/sync/data/sync_restorer_result.hpp"
#include "features/sync/domain/library_snapshot.hpp"
#include "features/sync/domain/restore_plans.hpp"
#include "features/sync/domain/sync_device_info.hpp"
#include "features/sync/domain/sync_report.hpp"
#include "features/sync/domain/sync_restore_step.hpp"
#include "features/sync/domain/sync_schema.hpp"
#include "features/sync/domain/sync_version.hpp"

namespace bramet {

class BlobStore;
class LibraryBlobKeys;
class LocalSyncCycle;
class SyncStorage;

class SyncRestorer {
public:
    static constexpr const char* kVersionsFolder = "versions";
    static constexpr const char* kBlobsFolder = "blobs";

    // One whole sync run; throws SyncRestoreException when no run could take
    // place (sync not authorized: permission; anything else: notReady).
    using RoundFunction = std::function<Task<SyncReport>()>;
    // This device's name and kind, or none; a failure counts as none.
    using DeviceInfoSource = std::function<Task<std::optional<SyncDeviceInfo>>()>;
    using StepCallback = std::function<void(SyncRestoreStep)>;
    // Milliseconds since the epoch: the clock the cycle stamps with.
    using WallClock = std::function<std::int64_t()>;

    SyncRestorer(LocalSyncCycle& cycle, SyncStorage& storage, BlobStore& blobs, const SyncSchema& schema,
                 DeviceInfoSource deviceInfo, RoundFunction round, WallClock wallClockMs);
    ~SyncRestorer();

    // Reports syncing, downloading, savingBefore, downloading, writing and
    // publishing, in that order. `onlySongs`: the uuids of the songs to
    // bring back (songs the point lacks are left as they are); none: the
    // whole library. A failure of the closing run is logged and does not
    // fail the restore.
    Task<SyncRestoreResult> restore(SyncVersion version, StepCallback onStep,
                                    std::optional<std::set<std::string>> onlySongs = std::nullopt);
    // The songs of the point, each marked when it is gone now or would
    // change the library. Fails as the point's reading does.
    Task<std::vector<RestoreSongChoice>> songsOf(SyncVersion version);

    // The problem a run's report names, checked in this order: its first
    // failure line, a value this build cannot store, a state file of a newer
    // format, another device with this device's id. Returns for a report
    // that names none of them.
    static void checkRound(const SyncReport& report);
    // A storage failure's message as a problem: permission when it says the
    // Drive permission is missing or revoked, network otherwise.
    static SyncRestoreException storageProblem(const std::string& message);

private:
    struct BeforeView;
    struct HeldLibrary;

    // The point's plain view from the first of its listed copies that reads.
    Task<LibrarySnapshot> loadView(const SyncVersion& version);
    Task<LibrarySnapshot> readLibrary();
    // Writes the before-restore point of the shadow; gives its name.
    Task<std::string> writeBefore();
    Task<void> fetchMissing(const LibrarySnapshot& target);
    Task<void> apply(const LibrarySnapshot& target);
    Task<std::optional<SyncDeviceInfo>> readDeviceInfo();
    void report(SyncRestoreStep step) const;
    DateTime now() const;
    // The cycle's keys when the cycle reads the same blob store, else keys of
    // the restorer's own.
    LibraryBlobKeys& keys();

    LocalSyncCycle& _cycle;
    SyncStorage& _storage;
    BlobStore& _blobs;
    const SyncSchema& _schema;
    DeviceInfoSource _deviceInfo;
    RoundFunction _round;
    WallClock _wallClockMs;
    StepCallback _onStep;
    std::unique_ptr<LibraryBlobKeys> _ownKeys;
    // The library as the look for missing files read it, for the write to
    // take while nothing has been written since.
    std::shared_ptr<const HeldLibrary> _held;
};

}  // namespace bramet
