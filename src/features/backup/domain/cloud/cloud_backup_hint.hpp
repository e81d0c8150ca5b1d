#pragma once

// Whether another device holds a newer backup than this one, and which:
// the rules behind the home screen's newer-backup banner. Plain values and
// pure functions, any thread.

#include <optional>
#include <string>
#include <vector>

#include "core/domain/date_time.hpp"
#include "features/backup/domain/cloud/cloud_backup_entry.hpp"
#include "features/settings/domain/app_settings.hpp"

namespace bramet {

// The archive to suggest, or none (nothing to show).
struct CloudBackupHint {
    std::optional<CloudBackupEntry> entry;

    bool operator==(const CloudBackupHint&) const = default;
};

inline const CloudBackupHint kNoCloudBackupHint{};

// Drive is looked at only while cloud backup is connected, and at most every
// six hours; a last look later than now (the clock went back) counts as recent.
bool shouldCheckForNewerBackup(const AppSettings& settings, const DateTime& now);

// The newest archive of another device that is not the dismissed one and is
// strictly newer than this device's last backup (any, when it never backed up).
// Archives without a description cannot be told apart and are left out.
CloudBackupHint chooseCloudBackupHint(const std::string& deviceId, const std::optional<std::string>& dismissedId,
                                      const std::optional<DateTime>& lastBackup,
                                      const std::vector<CloudBackupEntry>& entries);

}  // namespace bramet
