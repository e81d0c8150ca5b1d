/*
 * Puts the Drive client and the sign-in behind the backup storage interface. list() and upload()
 * go through folders(), which asks the client on first use and then answers from the remembered
 * ids; the other requests address a file by id or need no folder. The state shared by the
 * coroutines is the sign-in, the client and those ids. No coroutine catches anything, so failures
 * of the client or the sign-in reach the caller.
 */
#include "features/backup/data/cloud/google_drive_backup_storage.hpp"

#include "features/backup/data/cloud/drive_api_client.hpp"
#include "features/backup/data/cloud/drive_authenticator.hpp"

namespace bramet {

GoogleDriveBackupStorage::GoogleDriveBackupStorage(std::shared_ptr<DriveAuthenticator> authenticator,
                                                   std::shared_ptr<DriveApiClient> client)
    : _shared(std::make_shared<Shared>(Shared{std::move(authenticator), std::move(client), std::nullopt})) {}

CloudBackupEntry GoogleDriveBackupStorage::toEntry(const DriveFile& file) {
    return CloudBackupEntry{file.id, file.name, file.modifiedTime,
                            CloudBackupMetadata::fromAppProperties(file.appProperties)};
}

// Coroutines keep `shared` (not `this`): a storage rebuilt mid-request must
// not be touched after it is gone.
Task<std::vector<std::string>> GoogleDriveBackupStorage::folders() {
    auto shared = _shared;
    if (shared->folderIds) co_return *shared->folderIds;
    auto ensuring = shared->client->ensureFolders();
    auto found = co_await ensuring;
    std::vector<std::string> ids;
    for (const auto& folder : found) ids.push_back(folder.id);
    // Remembered only once the lookup has succeeded: a throw above leaves the ids unset, and the
    // next call asks again.
    shared->folderIds = ids;
    co_return ids;
}

Task<std::vector<CloudBackupEntry>> GoogleDriveBackupStorage::list() {
    auto shared = _shared;
    // folders() takes its own copy of the state before it first waits, so the storage object is
    // not needed while the lookup runs.
    auto resolving = folders();
    auto ids = co_await resolving;
    auto listing = shared->client->listBackupsIn(ids);
    auto files = co_await listing;
    std::vector<CloudBackupEntry> entries;
    entries.reserve(files.size());
    for (const auto& file : files) entries.push_back(toEntry(file));
    co_return entries;
}

Task<CloudBackupEntry> GoogleDriveBackupStorage::upload(std::string path, CloudBackupMetadata metadata) {
    auto shared = _shared;
    auto resolving = folders();
    auto ids = co_await resolving;
    // Only the part after the last slash becomes the name in Drive: "/tmp/a.zip" gives "a.zip",
    // and a path without a slash is used whole.
    const auto slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // New archives go into the first folder, while list() reads all of them. front() needs a
    // non-empty list, so ensureFolders() has to give at least one folder.
    auto uploading = shared->client->upload(path, ids.front(), name, metadata.toAppProperties());
    DriveFile file = co_await uploading;
    co_return toEntry(file);
}

Task<void> GoogleDriveBackupStorage::remove(CloudBackupEntry entry) {
    auto shared = _shared;
    auto deleting = shared->client->deleteFile(entry.id);
    co_await deleting;
}

Task<std::string> GoogleDriveBackupStorage::download(CloudBackupEntry entry, std::string target) {
    auto shared = _shared;
    auto downloading = shared->client->download(entry.id, target);
    co_return co_await downloading;
}

Task<std::optional<CloudQuota>> GoogleDriveBackupStorage::quota() {
    auto shared = _shared;
    auto asking = shared->client->quota();
    co_return co_await asking;
}

// Only asks whether a grant exists and never calls authorize(), unlike connect(). None means no
// grant, or that accountInfo() itself gave none.
Task<std::optional<CloudAccount>> GoogleDriveBackupStorage::currentAccount() {
    auto shared = _shared;
    auto checking = shared->authenticator->isAuthorized();
    if (!co_await checking) co_return std::nullopt;
    auto asking = shared->client->accountInfo();
    co_return co_await asking;
}

Task<std::optional<CloudAccount>> GoogleDriveBackupStorage::connect() {
    auto shared = _shared;
    auto signingIn = shared->authenticator->authorize();
    if (!co_await signingIn) co_return std::nullopt;
    auto asking = shared->client->accountInfo();
    co_return co_await asking;
}

Task<void> GoogleDriveBackupStorage::disconnect() {
    auto shared = _shared;
    // Cleared before the wait, so the ids are forgotten even when revoke() throws, and a later
    // connect() starts with a fresh lookup.
    shared->folderIds.reset();
    auto revoking = shared->authenticator->revoke();
    co_await revoking;
}

}  // namespace bramet
