#pragma once

// What the backup page needs of cloud backups, as plain functions: whether
// to offer Google Drive and open its sheet, the Drive row's subtitle, and the
// upload of an archive just written. Empty hooks: no Drive on the page.
// Main thread only.

#include <functional>
#include <string>
#include <vector>

#include <sigc++/connection.h>

#include "core/providers/provider_scope.hpp"
#include "features/backup/domain/cloud/cloud_backup_entry.hpp"

namespace bramet {

class AppLocalizations;

struct BackupCloudHooks {
    std::function<void()> openDriveSheet;
    std::function<std::string(const AppLocalizations&)> driveSubtitle;
    // Calls back when what the Drive row shows changes.
    std::function<sigc::connection(std::function<void()>)> watch;
    // Uploads a written archive when cloud backup is on; a failure is told
    // in a message.
    std::function<void(std::string archivePath)> uploadArchive;
    // Full paths of the local archives that wait for the network to go to Drive.
    std::function<std::vector<std::string>()> waitingForNetwork;
    // The archives in the Drive backup folder, newest first.
    std::function<std::vector<CloudBackupEntry>()> driveEntries;
    // Fetches an archive for a restore; `then` gets its local path. A
    // failure is told in a message.
    std::function<void(CloudBackupEntry entry, std::function<void(std::string path)> then)> downloadForRestore;

    bool driveOffered() const { return static_cast<bool>(openDriveSheet); }
};

// The hooks of the app: empty when the build has no Drive client. Loads the
// account on first use.
BackupCloudHooks backupCloudHooks(ProviderScope& scope);

}  // namespace bramet
