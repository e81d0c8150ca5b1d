#pragma once

// One sync run between this device's library and the shared storage in the
// user's Drive, and the small operations around it (disconnecting a device,
// undoing that, the light check for news). A run stamps the local edits into
// the shadow, downloads the other devices' state files that are new (one at
// a time, gunzipped and decoded on a worker, dropped once folded), merges
// them into the library in at most three passes (the blobs fetched between
// passes), uploads the blobs the others lack, uploads this device's state
// file when it changed, prunes its old ones, deletes the files of forgotten
// devices, keeps the day's restore point and syncs the play statistics.
//
// Storage failures never escape a run: each becomes a line of the report.
// Database and programming errors do, to the caller, which runs one
// `syncNow` at a time. Every write of a run is one transaction or one remote
// file, and the name of an upload is recorded before the upload, so a run
// killed anywhere leaves either the old or the new state and the next run
// finishes the job.
//
// Built once for the life of the app (the sync providers keep it). Main
// thread only; the work runs on the database worker, the worker pool and the
// GLib loop.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/utils/task.hpp"
#include "features/sync/data/sync_blob_transfer.hpp"
#include "features/sync/domain/forgotten_devices.hpp"
#include "features/sync/domain/sync_device_info.hpp"
#include "features/sync/domain/sync_report.hpp"
#include "features/sync/domain/sync_scheduler.hpp"
#include "features/sync/domain/sync_storage.hpp"

namespace bramet {

class BlobStore;
class LocalSyncCycle;
class PlaySessionRepository;
class TimerSource;

// The remote-seen object of the local state, decoded.
struct SyncSeenColumn {
    // Device id -> the newest state-file name of it already merged.
    std::map<std::string, std::string> seen;
    ForgottenMap forgotten;
    // Devices whose rows may still fold as twins of this device's.
    std::set<std::string> twin;
};

// A state-file name "<device>~<stamp>.json.gz", parsed.
struct SyncStateFileName {
    std::string device;
    std::string stamp;
    friend bool operator==(const SyncStateFileName&, const SyncStateFileName&) = default;
};

struct SyncServiceOptions {
    // Keeps the day's restore point, after the own state file is safely up
    // and the forgotten devices' files are deleted. It sets the report's
    // `version` and adds its "list versions: ", "create version " and
    // "delete version " lines; it must not throw storage failures. Empty:
    // the step does nothing. The restore points of the sync data layer fill
    // it when the providers build the service.
    std::function<Task<void>(SyncReport& report, std::optional<SyncDeviceInfo> device)> dailyRestorePoint{};
    // Where gunzip and decoding of a downloaded state file run (the worker
    // pool when empty); tests run them inline. Also handed to the blob
    // transfer for its blob jobs.
    SyncBlobTransfer::JobPost post{};
    // The wall clock in milliseconds (the system clock when empty); the
    // blob listing cache and the forgotten entries' stamps read it.
    std::function<std::int64_t()> wallClockMs{};
};

class SyncService {
public:
    // This device's name and kind, or none. A failure is logged and read as none.
    using DeviceInfoSource = std::function<Task<std::optional<SyncDeviceInfo>>()>;
    // Writes a local backup archive; finishes on success, fails with the reason.
    using SafetyBackup = std::function<Task<void>()>;

    static constexpr const char* kStateFolder = "state";
    static constexpr const char* kStateSuffix = ".json.gz";
    static constexpr int kMaxMergePasses = 3;
    static constexpr std::int64_t kMaxSongDeletions = 5;
    static constexpr std::int64_t kTwinBackupAbove = 5;

    // Throws SyncArgumentError("cycle.node", "vuoto o con «~» dentro") for a
    // node id of the cycle that is empty or holds "~". The cycle, timers and
    // play-session repository must outlive the service.
    SyncService(std::shared_ptr<BlobStore> blobs, LocalSyncCycle& cycle, DeviceInfoSource deviceInfo,
                SafetyBackup safetyBackup, std::shared_ptr<SyncStorage> storage, TimerSource& timers,
                PlaySessionRepository& playSessions, SyncServiceOptions options = {});
    ~SyncService();
    SyncService(const SyncService&) = delete;
    SyncService& operator=(const SyncService&) = delete;

    // One run. `onProgress` (may be empty) gets every phase; a throwing
    // callback is ignored. `isCancelled` (may be empty: never) is asked only
    // before the blob upload and before each blob is taken; a yes ends the
    // run with `stopped` and no state-file upload.
    Task<SyncReport> syncNow(std::function<void(const SyncProgress&)> onProgress = {},
                             std::function<bool()> isCancelled = {});

    // Disconnects another device: an entry that is on, stamped after the
    // existing one and after this device's last stamp; `name` replaces the
    // stored name, none keeps it. Only the local state changes; the next own
    // state file carries it. Fails with SyncArgumentError("deviceId",
    // "un dispositivo non può scollegare sé stesso") for this device's id.
    Task<void> forgetDevice(std::string deviceId, std::optional<std::string> name = std::nullopt);
    // Undoes a disconnection (of another device, or of this one when sync is
    // turned on again): false, writing nothing, when the map has no entry
    // for the id or its entry is off; else an entry that is off, and true.
    Task<bool> reconnectDevice(std::string deviceId);

    // Whether a run would find something new, from one listing of the state
    // folder and the local state; downloads nothing. Never fails: any
    // failure is logged and answers `failed`.
    Task<SyncNewsCheck> inspectNews();

    // Restore points are not here: their listing and the daily point are
    // the restore points' class (sync_restore_points.hpp), going back to
    // one and its song choices the restorer's (sync_restorer.hpp); both are
    // built over the accessors below, with `syncNow` as the round function.
    LocalSyncCycle& cycle() const { return _cycle; }
    const std::shared_ptr<SyncStorage>& storage() const { return _storage; }
    const std::shared_ptr<BlobStore>& blobs() const { return _blobs; }
    const DeviceInfoSource& deviceInfoSource() const { return _deviceInfo; }
    const std::string& node() const;

    // State-file names that failed to decode since the service was built.
    const std::set<std::string>& unreadableNames() const { return _unreadable; }

    // Pure helpers of the state-file names and the remote-seen column; the
    // controller lists devices with them.
    // The name's device and stamp when it ends with ".json.gz", holds a "~"
    // after its first character and the text after the first "~" parses as a
    // stamp; none otherwise.
    static std::optional<SyncStateFileName> parse(std::string_view name);
    // Device -> merged name; absent, broken or non-object text gives an empty
    // map; only string-to-string entries are taken.
    static std::map<std::string, std::string> decodeSeen(const std::optional<std::string>& text);
    // The "~forgotten" entry; empty for absent or broken text.
    static ForgottenMap decodeForgotten(const std::optional<std::string>& text);
    // The "~twin" list's strings; empty otherwise.
    static std::set<std::string> decodeTwin(const std::optional<std::string>& text);
    static SyncSeenColumn decodeSeenColumn(const std::optional<std::string>& text);
    // The seen map, "~forgotten" when the map is not empty, "~twin" sorted
    // when the set is not empty, as JSON text.
    static std::string encodeSeen(const std::map<std::string, std::string>& seen, const ForgottenMap& forgotten,
                                  const std::set<std::string>& twin);

private:
    struct Run;
    struct Listing;
    enum class OwnStateOutcome { uploadedOrKept, untouched, failed };

    Task<void> runSteps(Run& run);
    Task<void> downloadState(Run& run, const RemoteFile& file, const std::string& device);
    Task<void> mergePasses(Run& run);
    Task<void> mergeOnce(Run& run, bool join, bool limits, const std::set<std::string>& twinNodes);
    Task<void> uploadPart(Run& run);
    Task<OwnStateOutcome> uploadOwnState(Run& run);
    Task<void> prune(Run& run);
    Task<void> leave(Run& run, const ForgottenEntry& entry);
    Task<void> deleteForgottenStates(Run& run);
    Task<void> finishWithStats(Run& run);
    Task<void> writeForgotten(std::string deviceId, bool on, std::optional<std::string> name);
    Task<std::optional<SyncDeviceInfo>> readDeviceInfo();
    Task<void> makeSafetyBackup();
    Task<SyncNewsCheck> inspectNewsBody();

    std::shared_ptr<BlobStore> _blobs;
    LocalSyncCycle& _cycle;
    DeviceInfoSource _deviceInfo;
    SafetyBackup _safetyBackup;
    std::shared_ptr<SyncStorage> _storage;
    TimerSource& _timers;
    PlaySessionRepository& _playSessions;
    SyncServiceOptions _options;
    std::unique_ptr<SyncBlobTransfer> _transfer;
    std::set<std::string> _unreadable;
};

}  // namespace bramet
