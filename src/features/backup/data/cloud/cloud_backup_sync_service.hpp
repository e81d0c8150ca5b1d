#pragma once

// Uploads a freshly written backup archive to Drive when the settings and the
// network allow it, then prunes this device's older archives (15 kept, 3 when
// archives carry audio). Every result, good or bad, is an outcome; only a
// failure of the network probe reaches the caller. Main thread only.

#include <functional>
#include <memory>
#include <string>

#include "core/utils/task.hpp"
#include "features/backup/domain/models/backup_manifest.hpp"
#include "features/backup/domain/cloud/cloud_sync_outcome.hpp"
#include "features/backup/domain/cloud/network_kind.hpp"
#include "features/settings/domain/app_settings.hpp"
#include "features/stats/domain/play_session.hpp"

namespace bramet {

class CloudBackupStorage;

class CloudBackupSyncService {
public:
    // The archive's counts (read off the main thread by the caller's wiring).
    using ReadSummary = std::function<Task<BackupSummaryData>(std::string path)>;
    using AppVersion = std::function<std::string()>;

    CloudBackupSyncService(std::shared_ptr<CloudBackupStorage> storage, ReadSummary readSummary, NetworkProbe probe,
                           AppVersion appVersion);

    Task<CloudSyncOutcome> upload(std::string archivePath, DeviceIdentity identity, AppSettings settings);

    // Deletes this device's archives beyond the newest `keep`; the number deleted.
    Task<int> prune(std::string deviceId, int keep);

private:
    struct Parts {
        std::shared_ptr<CloudBackupStorage> storage;
        ReadSummary readSummary;
        NetworkProbe probe;
        AppVersion appVersion;
    };
    static Task<int> pruneWith(std::shared_ptr<const Parts> parts, std::string deviceId, int keep);
    std::shared_ptr<const Parts> _parts;
};

}  // namespace bramet
