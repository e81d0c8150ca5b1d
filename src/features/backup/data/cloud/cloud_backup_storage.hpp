#pragma once

// Where backup archives go in the cloud. Main thread only.

#include <optional>
#include <string>
#include <vector>

#include "core/utils/task.hpp"
#include "features/backup/domain/cloud/cloud_backup_entry.hpp"
#include "features/backup/domain/cloud/drive_file.hpp"

namespace bramet {

class CloudBackupStorage {
public:
    virtual ~CloudBackupStorage() = default;
    // The archives of every backup folder, newest first.
    virtual Task<std::vector<CloudBackupEntry>> list() = 0;
    // Into the first (oldest) backup folder, named after the path's last part.
    virtual Task<CloudBackupEntry> upload(std::string path, CloudBackupMetadata metadata) = 0;
    // An archive already gone counts as deleted.
    virtual Task<void> remove(CloudBackupEntry entry) = 0;
    virtual Task<std::string> download(CloudBackupEntry entry, std::string target) = 0;
    virtual Task<std::optional<CloudQuota>> quota() = 0;
    // The signed-in account, without asking the user; none when signed out.
    virtual Task<std::optional<CloudAccount>> currentAccount() = 0;
    // The browser sign-in; none when cancelled or timed out.
    virtual Task<std::optional<CloudAccount>> connect() = 0;
    virtual Task<void> disconnect() = 0;
};

}  // namespace bramet
