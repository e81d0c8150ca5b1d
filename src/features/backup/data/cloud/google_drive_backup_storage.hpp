#pragma once

// Backup archives in the visible "Bramet" folder of the user's Drive, each
// carrying its device and counts as app properties, under the backup grant.
// The folder ids are looked up once and remembered until disconnect().
// Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "features/backup/data/cloud/cloud_backup_storage.hpp"

namespace bramet {

class DriveApiClient;
class DriveAuthenticator;

class GoogleDriveBackupStorage final : public CloudBackupStorage {
public:
    GoogleDriveBackupStorage(std::shared_ptr<DriveAuthenticator> authenticator, std::shared_ptr<DriveApiClient> client);

    Task<std::vector<CloudBackupEntry>> list() override;
    Task<CloudBackupEntry> upload(std::string path, CloudBackupMetadata metadata) override;
    Task<void> remove(CloudBackupEntry entry) override;
    Task<std::string> download(CloudBackupEntry entry, std::string target) override;
    Task<std::optional<CloudQuota>> quota() override;
    Task<std::optional<CloudAccount>> currentAccount() override;
    Task<std::optional<CloudAccount>> connect() override;
    Task<void> disconnect() override;

    static CloudBackupEntry toEntry(const DriveFile& file);

private:
    Task<std::vector<std::string>> folders();

    struct Shared {
        std::shared_ptr<DriveAuthenticator> authenticator;
        std::shared_ptr<DriveApiClient> client;
        std::optional<std::vector<std::string>> folderIds;
    };
    std::shared_ptr<Shared> _shared;
};

}  // namespace bramet
