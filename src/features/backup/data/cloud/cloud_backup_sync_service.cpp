/*
 * Uploads an archive to the cloud storage, then deletes the device's older ones. The settings and
 * the network are checked before the archive is opened for its summary, whose counts travel as
 * metadata with the device id. A later prune goes by that id to tell this device's archives from
 * others.
 */
#include "features/backup/data/cloud/cloud_backup_sync_service.hpp"

#include <algorithm>

#include "core/logging/app_logger.hpp"
#include "features/backup/data/cloud/cloud_backup_storage.hpp"

namespace bramet {

CloudBackupSyncService::CloudBackupSyncService(std::shared_ptr<CloudBackupStorage> storage, ReadSummary readSummary,
                                               NetworkProbe probe, AppVersion appVersion)
    : _parts(std::make_shared<const Parts>(
          Parts{std::move(storage), std::move(readSummary), std::move(probe), std::move(appVersion)})) {}

Task<CloudSyncOutcome> CloudBackupSyncService::upload(std::string archivePath, DeviceIdentity identity,
                                                      AppSettings settings) {
    // The coroutine keeps its own reference, so the parts outlive a service destroyed while an
    // upload is suspended.
    auto parts = _parts;
    if (!settings.cloudBackupEnabled || !settings.cloudBackupProvider) {
        co_return CloudSyncOutcome::skipped(CloudSyncSkip::disabled);
    }
    // A failing probe is the caller's to handle.
    auto probing = parts->probe();
    const NetworkKind network = co_await probing;
    if (network == NetworkKind::none) co_return CloudSyncOutcome::skipped(CloudSyncSkip::offline);
    if (network == NetworkKind::metered && settings.cloudBackupWifiOnly) {
        co_return CloudSyncOutcome::skipped(CloudSyncSkip::meteredNotAllowed);
    }

    // Filled inside the try and read after the prune. Each handler below returns, so it holds a
    // value by then.
    std::optional<CloudBackupEntry> uploaded;
    try {
        auto reading = parts->readSummary(archivePath);
        const BackupSummaryData summary = co_await reading;
        CloudBackupMetadata metadata;
        metadata.deviceId = identity.id;
        metadata.deviceName = identity.name;
        metadata.scores = summary.totalScores;
        metadata.songs = summary.totalSongs;
        metadata.setlists = summary.totalSetlists;
        metadata.appVersion = parts->appVersion ? parts->appVersion() : std::string();
        auto sending = parts->storage->upload(archivePath, metadata);
        uploaded = co_await sending;
    } catch (const CloudBackupError& error) {
        co_return CloudSyncOutcome::failed(error);
    } catch (const std::exception& error) {
        co_return CloudSyncOutcome::failed(
            CloudBackupError(CloudBackupErrorType::unknown, error.what(), std::nullopt, std::current_exception()));
    }

    // The archive is in Drive now: a prune that cannot list or delete is
    // worth a warning, not a report of a failed backup.
    try {
        // Three archives are kept when audio is included, otherwise fifteen.
        auto pruning = pruneWith(parts, identity.id, settings.autoBackupIncludeAudio ? 3 : 15);
        co_await pruning;
    } catch (const CloudBackupError& error) {
        AppLogger::warning("Could not prune after upload: " + error.message(), "CloudBackupSync");
    } catch (const std::exception& error) {
        AppLogger::warning(std::string("Could not prune after upload: ") + error.what(), "CloudBackupSync");
    }
    co_return CloudSyncOutcome::uploaded(std::move(*uploaded));
}

Task<int> CloudBackupSyncService::prune(std::string deviceId, int keep) { return pruneWith(_parts, deviceId, keep); }

// Parameters are taken by value because the coroutine may still be suspended after prune() has
// returned its task.
Task<int> CloudBackupSyncService::pruneWith(std::shared_ptr<const Parts> parts, std::string deviceId, int keep) {
    // A limit of zero or less deletes nothing, not everything.
    if (keep <= 0) co_return 0;
    auto listing = parts->storage->list();
    auto entries = co_await listing;
    std::vector<CloudBackupEntry> mine;
    for (auto& entry : entries) {
        // An archive without metadata cannot be tied to a device, so it is left alone.
        if (entry.metadata && entry.metadata->deviceId == deviceId) mine.push_back(std::move(entry));
    }
    // Sorted here so that what gets deleted does not depend on the storage's order.
    std::stable_sort(mine.begin(), mine.end(), [](const CloudBackupEntry& a, const CloudBackupEntry& b) {
        return a.modifiedTime.instant() > b.modifiedTime.instant();
    });
    if (static_cast<int>(mine.size()) <= keep) co_return 0;
    int deleted = 0;
    // With keep at 3 and five archives, indexes 3 and 4 go: the two oldest.
    for (std::size_t i = static_cast<std::size_t>(keep); i < mine.size(); ++i) {
        try {
            auto deleting = parts->storage->remove(mine[i]);
            co_await deleting;
            ++deleted;
        } catch (const CloudBackupError& error) {
            // The loop goes on after a CloudBackupError, and that archive is not counted; another
            // exception ends the prune.
            AppLogger::warning("Could not prune " + mine[i].name + ": " + error.message(), "CloudBackupSync");
        }
    }
    co_return deleted;
}

}  // namespace bramet
