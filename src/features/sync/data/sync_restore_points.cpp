/*
 * Keeps the dated copies of the library and passes restores on to a SyncRestorer built for the one
 * call. The daily pass goes from cheap checks to costly ones: the remembered day, the shadow's
 * counts, the folder listing, then hashing, packing and upload, and last the deletion of expired
 * points. The remembered day is set after the listing and any upload went through, but before the
 * deletions. Versions parsed from file names decide what to do; the listed files beside them are
 * what gets deleted.
 */
#include "features/sync/data/sync_restore_points.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "core/logging/app_logger.hpp"
#include "core/providers/worker_task.hpp"
#include "features/sync/data/blob_store.hpp"
#include "features/sync/data/local_sync_cycle.hpp"
#include "features/sync/data/sync_database_task.hpp"
#include "features/sync/data/sync_gzip.hpp"
#include "features/sync/data/sync_shadow_store.hpp"
#include "features/sync/domain/plain_view.hpp"
#include "features/sync/domain/sync_storage.hpp"
#include "features/sync/domain/sync_time_text.hpp"

namespace bramet {

namespace {

constexpr const char* kRestorePointsTag = "Sync";

std::string restorePointsDayKey(const CivilFields& fields) {
    return fmt::format("{:04d}-{:02d}-{:02d}", fields.year, fields.month, fields.day);
}

// Names that do not parse are left out, so other files in the folder neither count as points nor
// expire. Repeated names are kept; a caller that wants each once filters the files first, as
// listVersions does.
std::vector<SyncVersion> restorePointsParsed(const std::vector<RemoteFile>& listed) {
    std::vector<SyncVersion> parsed;
    parsed.reserve(listed.size());
    for (const RemoteFile& file : listed) {
        if (auto version = SyncVersion::tryParse(file.name)) parsed.push_back(std::move(*version));
    }
    // newestFirst is a three-way comparison; `< 0` turns it into the strict order std::sort needs.
    // dailyVersion relies on the newest being at the front.
    std::sort(parsed.begin(), parsed.end(),
              [](const SyncVersion& a, const SyncVersion& b) { return SyncVersion::newestFirst(a, b) < 0; });
    return parsed;
}

}  // namespace

// The shadow's view as the daily point sees it.
struct SyncRestorePoints::ShadowCounts {
    LibrarySnapshot view;
    std::int64_t songs = 0;
    std::int64_t setlists = 0;
};

SyncRestorePoints::SyncRestorePoints(LocalSyncCycle& cycle, std::shared_ptr<SyncStorage> storage,
                                     std::shared_ptr<BlobStore> blobs, DeviceInfoSource deviceInfo,
                                     WallClock wallClockMs)
    : _cycle(cycle),
      _storage(std::move(storage)),
      _blobs(std::move(blobs)),
      _deviceInfo(std::move(deviceInfo)),
      _wallClockMs(std::move(wallClockMs)) {}

std::string SyncRestorePoints::dayKeyOf(std::int64_t wallClockMs) {
    return restorePointsDayKey(civilFieldsOf(DateTime::fromMillisecondsSinceEpoch(wallClockMs, false)));
}

// The hook holds a bare `this` and passes the report on by reference: this object and the report
// must both live until the returned task has finished.
std::function<Task<void>(SyncReport&, std::optional<SyncDeviceInfo>)> SyncRestorePoints::dailyHook() {
    return [this](SyncReport& report, std::optional<SyncDeviceInfo> device) {
        return dailyVersion(report, std::move(device));
    };
}

Task<void> SyncRestorePoints::dailyVersion(SyncReport& report, std::optional<SyncDeviceInfo> device) {
    // The clock is read once, so the day key, the time in the file name and the expiry midnight
    // agree even if midnight passes while the storage is answering.
    const std::int64_t nowMs = _wallClockMs();
    const DateTime now = DateTime::fromMillisecondsSinceEpoch(nowMs, false);
    const CivilFields nowFields = civilFieldsOf(now);
    const std::string today = restorePointsDayKey(nowFields);
    if (_checkedDay == today) co_return;

    const SyncSchema& schema = _cycle.schema();
    LocalSyncCycle& cycle = _cycle;
    auto reading = syncDatabaseTask(_cycle.database(), [&schema, &cycle](DatabaseSession& session) {
        ShadowCounts counts;
        // The run's passes mostly leave the shadow they stored in memory.
        counts.view = plainView(cycle.shadowIn(session), schema);
        for (const auto& entry : counts.view.rows()) {
            if (entry.first.kind() == "song") ++counts.songs;
            if (entry.first.kind() == "setlist") ++counts.setlists;
        }
        return counts;
    });
    const ShadowCounts shadow = co_await reading;
    // An empty library is not worth a point; the day stays unchecked so the
    // first songs get one the same day.
    if (shadow.songs == 0 && shadow.setlists == 0) co_return;

    std::vector<RemoteFile> listed;
    try {
        auto listing = _storage->list(kFolder);
        listed = co_await listing;
    } catch (const SyncStorageException& failure) {
        report.failures.push_back("list versions: " + failure.message());
        co_return;
    }
    std::vector<SyncVersion> parsed = restorePointsParsed(listed);

    // A before-restore point saves someone else's library state, not the day's.
    const bool todayHasPoint = std::any_of(parsed.begin(), parsed.end(), [&](const SyncVersion& v) {
        return !v.beforeRestore() && restorePointsDayKey(civilFieldsOf(v.at())) == today;
    });
    if (!todayHasPoint) {
        // The state text is packed on the database worker while the view is
        // hashed on another: the hash decides whether the point is written,
        // and the two take about as long. A text not needed is dropped.
        auto hashing = runOnWorkerThread([view = shadow.view] { return SyncVersion::hashOfView(view); });
        auto packing = syncDatabaseTask(_cycle.database(), [&schema, device](DatabaseSession& session) {
            return syncGzip(SyncShadowStore(schema).assembleText(session, device, {}));
        });
        const std::string hash = co_await hashing;
        std::string bytes = co_await packing;
        // The front is the newest point of either sort, a before-restore one included. If the
        // library has not changed since a point of three days ago, the hashes match, nothing is
        // uploaded and today still counts as checked.
        if (parsed.empty() || parsed.front().hash() != hash) {
            const std::string name = SyncVersion::fileName(now, _cycle.node(), hash, shadow.songs, shadow.setlists);
            try {
                auto creating = _storage->create(kFolder, name, std::move(bytes));
                co_await creating;
            } catch (const SyncStorageException& failure) {
                report.failures.push_back("create version " + name + ": " + failure.message());
                co_return;
            }
            report.version = name;
            // The new point goes to the front, which keeps the order and lets the expiry count it
            // without a second listing.
            if (auto written = SyncVersion::tryParse(name)) parsed.insert(parsed.begin(), std::move(*written));
        }
    }
    // Set before the expiry: a deletion that fails does not reopen the day, and the leftover file
    // is tried again when a later pass gets this far.
    _checkedDay = today;

    // Ages are measured from the day's midnight, so for the same points a pass at 08:00 and one at
    // 22:00 find the same ones expired.
    const DateTime midnight = localDateTimeOf(CivilFields{nowFields.year, nowFields.month, nowFields.day});
    const std::vector<std::string> expiredNames = SyncVersion::expired(parsed, midnight);
    if (expiredNames.empty()) co_return;
    const std::unordered_set<std::string> expired(expiredNames.begin(), expiredNames.end());
    // Walks the listed files rather than the versions, because remove needs the file; several
    // files sharing an expired name all go. A failed deletion is reported and the loop goes on.
    for (const RemoteFile& file : listed) {
        if (!expired.count(file.name)) continue;
        try {
            auto removing = _storage->remove(file);
            co_await removing;
        } catch (const SyncStorageException& failure) {
            report.failures.push_back("delete version " + file.name + ": " + failure.message());
        }
    }
}

Task<std::optional<std::vector<SyncVersion>>> SyncRestorePoints::listVersions() {
    std::vector<RemoteFile> listed;
    try {
        auto listing = _storage->list(kFolder);
        listed = co_await listing;
    } catch (const SyncStorageException& failure) {
        AppLogger::debug("Sync: elenco delle versioni non riuscito: " + failure.message(), kRestorePointsTag);
        co_return std::nullopt;
    }
    // A listing can hold several files under one name. Keeping the first loses nothing: a version
    // is parsed from the name alone, and the restorer looks up all the copies again.
    std::vector<RemoteFile> unique;
    std::unordered_set<std::string> names;
    for (RemoteFile& file : listed) {
        if (names.insert(file.name).second) unique.push_back(std::move(file));
    }
    co_return restorePointsParsed(unique);
}

// The restorer lives in this coroutine's frame, so it lasts as long as the restore it runs. It
// refers to the storage and blob store held here, so this object must stay until the task ends.
Task<SyncRestoreResult> SyncRestorePoints::restoreVersion(SyncVersion version, StepCallback onStep,
                                                          std::optional<std::set<std::string>> onlySongs,
                                                          RoundFunction round) {
    SyncRestorer restorer(_cycle, *_storage, *_blobs, _cycle.schema(), _deviceInfo, std::move(round), _wallClockMs);
    auto restoring = restorer.restore(std::move(version), std::move(onStep), std::move(onlySongs));
    co_return co_await restoring;
}

Task<std::vector<RestoreSongChoice>> SyncRestorePoints::versionSongs(SyncVersion version) {
    // Reading the choices runs no round.
    SyncRestorer restorer(_cycle, *_storage, *_blobs, _cycle.schema(), _deviceInfo, {}, _wallClockMs);
    auto reading = restorer.songsOf(std::move(version));
    co_return co_await reading;
}

}  // namespace bramet
