#include "features/backup/domain/cloud/cloud_backup_hint.hpp"

#include <chrono>

namespace bramet {

bool shouldCheckForNewerBackup(const AppSettings& settings, const DateTime& now) {
    if (!settings.cloudBackupEnabled || !settings.cloudBackupProvider) return false;
    if (!settings.cloudBackupLastCheck) return true;
    return now.instant() - settings.cloudBackupLastCheck->instant() >= std::chrono::hours(6);
}

CloudBackupHint chooseCloudBackupHint(const std::string& deviceId, const std::optional<std::string>& dismissedId,
                                      const std::optional<DateTime>& lastBackup,
                                      const std::vector<CloudBackupEntry>& entries) {
    // One pass keeps the newest: the listing can hold hundreds of archives.
    const CloudBackupEntry* best = nullptr;
    for (const auto& entry : entries) {
        if (!entry.metadata || entry.metadata->deviceId == deviceId) continue;
        if (dismissedId && entry.id == *dismissedId) continue;
        if (lastBackup && entry.modifiedTime.instant() <= lastBackup->instant()) continue;
        // Equal times: the first listed wins, as the listing is newest first.
        if (!best || entry.modifiedTime.instant() > best->modifiedTime.instant()) best = &entry;
    }
    if (!best) return kNoCloudBackupHint;
    return CloudBackupHint{*best};
}

}  // namespace bramet
