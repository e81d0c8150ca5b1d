#include "features/sync/data/sync_service.hpp"

#include <algorithm>
#include <chrono>
#include <deque>
#include <exception>
#include <string_view>
#include <utility>

#include "core/data/database/app_database.hpp"
#include "core/logging/app_logger.hpp"
#include "core/providers/worker_task.hpp"
#include "core/utils/worker_pool.hpp"
#include "features/sync/data/library_snapshot_writer.hpp"
#include "features/sync/data/local_sync_cycle.hpp"
#include "features/sync/data/stats_sync.hpp"
#include "features/sync/data/sync_database_task.hpp"
#include "features/sync/data/sync_gzip.hpp"
#include "features/sync/data/sync_local_state_store.hpp"
#include "features/sync/data/sync_shadow_store.hpp"
#include "features/sync/domain/hlc.hpp"
#include "features/sync/domain/json_reader.hpp"
#include "features/sync/domain/json_value.hpp"
#include "features/sync/domain/plain_view.hpp"
#include "features/sync/domain/sha256_stream.hpp"
#include "features/sync/domain/sync_errors.hpp"
#include "features/sync/domain/sync_merge.hpp"
#include "features/sync/domain/sync_schema.hpp"
#include "features/sync/domain/sync_state_codec.hpp"

namespace bramet {

namespace {

constexpr LogTag kSyncServiceTag = "Sync";
constexpr const char* kSyncServiceForgottenKey = "~forgotten";
constexpr const char* kSyncServiceTwinKey = "~twin";
constexpr std::string_view kSyncServiceDefaultCollection = AppDatabase::kDefaultCollectionUuid;

std::string syncServiceSha256(std::string_view bytes) {
    Sha256Stream stream;
    stream.update(bytes);
    return stream.finishHex();
}

std::string syncServiceErrorText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const SyncStorageException& failure) {
        return failure.message();
    } catch (const std::exception& failure) {
        return failure.what();
    } catch (...) {
        return "errore sconosciuto";
    }
}

// What a downloaded state file gives once gunzipped, decoded and folded into
// the states downloaded before it.
struct SyncServiceDecoded {
    SyncState folded;
    std::optional<SyncDeviceInfo> device;
    ForgottenMap forgotten;
};

enum class SyncServiceDecodeOutcome { decoded, tooNew, unreadable };

struct SyncServiceDecodeResult {
    SyncServiceDecodeOutcome outcome = SyncServiceDecodeOutcome::unreadable;
    std::optional<SyncServiceDecoded> decoded;
};

SyncServiceDecodeResult syncServiceDecode(const std::string& gzipped, const std::optional<SyncState>& before) {
    SyncServiceDecodeResult result;
    try {
        std::string text = syncGunzip(gzipped);
        DecodedSyncState decoded = SyncStateCodec::decodeWithDevice(text);
        text.clear();
        text.shrink_to_fit();
        SyncState folded = before ? mergeStates(*before, decoded.state) : decoded.state;
        result.outcome = SyncServiceDecodeOutcome::decoded;
        result.decoded = SyncServiceDecoded{std::move(folded), std::move(decoded.device), std::move(decoded.forgotten)};
    } catch (const SyncFormatTooNewException&) {
        result.outcome = SyncServiceDecodeOutcome::tooNew;
    } catch (const SyncFormatError&) {
        result.outcome = SyncServiceDecodeOutcome::unreadable;
    }
    return result;
}

struct SyncServiceParsedFile {
    RemoteFile file;
    std::string device;
};

bool syncServiceNewer(const RemoteFile& candidate, const RemoteFile& current) {
    if (candidate.name != current.name) return candidate.name > current.name;
    return candidate.id > current.id;
}

}  // namespace

struct SyncService::Listing {
    std::vector<SyncServiceParsedFile> parsed;
    // Other devices' newest files, by device id in ascending order.
    std::map<std::string, RemoteFile> newest;
    // This device's listed file names.
    std::vector<RemoteFile> own;
};

struct SyncService::Run {
    SyncReport report;
    SyncBlobRun blob;
    Listing listing;
    SyncLocalState local;
    SyncSeenColumn column;
    std::string forgottenText;
    bool reset = false;
    bool merged = false;
    bool settled = false;
    bool backupMade = false;
    bool join = false;
    // A failed safety backup before a big deletion: nothing more this run.
    bool ended = false;
    std::optional<SyncDeviceInfo> device;
    std::optional<SyncState> remote;
    // (device, name) of every state decoded, in download order.
    std::vector<std::pair<std::string, std::string>> downloaded;
    std::set<std::string> twinNodes;

    void progress(SyncProgressPhase phase, std::int64_t done, std::int64_t total) {
        if (!blob.progress) return;
        try {
            blob.progress(SyncProgress{phase, done, total});
        } catch (...) {
        }
    }
    // The blob transfer's lines and counts join the report in order.
    void absorbBlobLines() {
        for (auto& line : blob.failures) report.failures.push_back(std::move(line));
        blob.failures.clear();
    }
    SyncReport build() {
        absorbBlobLines();
        report.downloadedBlobs = blob.downloadedBlobs;
        report.uploadedBlobs = blob.uploadedBlobs;
        return report;
    }
};

SyncService::SyncService(std::shared_ptr<BlobStore> blobs, LocalSyncCycle& cycle, DeviceInfoSource deviceInfo,
                         SafetyBackup safetyBackup, std::shared_ptr<SyncStorage> storage, TimerSource& timers,
                         PlaySessionRepository& playSessions, SyncServiceOptions options)
    : _blobs(std::move(blobs)),
      _cycle(cycle),
      _deviceInfo(std::move(deviceInfo)),
      _safetyBackup(std::move(safetyBackup)),
      _storage(std::move(storage)),
      _timers(timers),
      _playSessions(playSessions),
      _options(std::move(options)) {
    if (_cycle.node().empty() || _cycle.node().find('~') != std::string::npos) {
        throw SyncArgumentError("cycle.node", "vuoto o con «~» dentro", _cycle.node());
    }
    if (!_options.wallClockMs) {
        _options.wallClockMs = [] {
            return std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                .count();
        };
    }
    if (!_options.post) _options.post = [](std::function<void()> job) { runDetached(std::move(job)); };
    _transfer = std::make_unique<SyncBlobTransfer>(_storage, _blobs, _timers, _options.wallClockMs, _options.post);
}

SyncService::~SyncService() = default;

const std::string& SyncService::node() const { return _cycle.node(); }

// ---- names and the remote-seen column ----

std::optional<SyncStateFileName> SyncService::parse(std::string_view name) {
    constexpr std::string_view suffix = ".json.gz";
    if (name.size() < suffix.size() || name.substr(name.size() - suffix.size()) != suffix) return std::nullopt;
    const std::string_view rest = name.substr(0, name.size() - suffix.size());
    const auto tilde = rest.find('~');
    if (tilde == std::string_view::npos || tilde == 0) return std::nullopt;
    const std::string_view stamp = rest.substr(tilde + 1);
    try {
        (void)Hlc::parse(stamp);
    } catch (const SyncFormatError&) {
        return std::nullopt;
    }
    return SyncStateFileName{std::string(rest.substr(0, tilde)), std::string(stamp)};
}

std::map<std::string, std::string> SyncService::decodeSeen(const std::optional<std::string>& text) {
    std::map<std::string, std::string> seen;
    const JsonValue object = SyncLocalStateStore::decodeRemoteSeen(text);
    if (!object.isMap()) return seen;
    for (const auto& [key, value] : object.asMap()) {
        if (value.isString()) seen[key] = value.asString();
    }
    return seen;
}

ForgottenMap SyncService::decodeForgotten(const std::optional<std::string>& text) {
    const JsonValue object = SyncLocalStateStore::decodeRemoteSeen(text);
    if (!object.isMap()) return {};
    const JsonValue* entry = object.find(kSyncServiceForgottenKey);
    if (!entry) return {};
    return forgottenFromJson(*entry);
}

std::set<std::string> SyncService::decodeTwin(const std::optional<std::string>& text) {
    std::set<std::string> twin;
    const JsonValue object = SyncLocalStateStore::decodeRemoteSeen(text);
    if (!object.isMap()) return twin;
    const JsonValue* list = object.find(kSyncServiceTwinKey);
    if (!list || !list->isList()) return twin;
    for (const auto& member : list->asList()) {
        if (member.isString()) twin.emplace(member.asString());
    }
    return twin;
}

SyncSeenColumn SyncService::decodeSeenColumn(const std::optional<std::string>& text) {
    return SyncSeenColumn{decodeSeen(text), decodeForgotten(text), decodeTwin(text)};
}

std::string SyncService::encodeSeen(const std::map<std::string, std::string>& seen, const ForgottenMap& forgotten,
                                    const std::set<std::string>& twin) {
    std::vector<JsonMember> members;
    members.reserve(seen.size() + 2);
    for (const auto& [device, name] : seen) members.emplace_back(device, JsonValue(name));
    if (!forgotten.empty()) members.emplace_back(kSyncServiceForgottenKey, forgottenToJson(forgotten));
    if (!twin.empty()) {
        std::vector<JsonValue> ids;
        for (const auto& id : twin) ids.emplace_back(id);
        members.emplace_back(kSyncServiceTwinKey, JsonValue::list(std::move(ids)));
    }
    return canonicalJsonEncode(JsonValue::map(std::move(members)));
}

// ---- the run ----

Task<SyncReport> SyncService::syncNow(std::function<void(const SyncProgress&)> onProgress,
                                      std::function<bool()> isCancelled) {
    auto run = std::make_unique<Run>();
    // A callback that fails never stops the run (the blob transfer reports through it too).
    if (onProgress) {
        run->blob.progress = [onProgress](SyncProgress p) {
            try {
                onProgress(p);
            } catch (...) {
            }
        };
    }
    run->blob.isCancelled = std::move(isCancelled);
    auto steps = runSteps(*run);
    co_await steps;
    co_return run->build();
}

Task<void> SyncService::runSteps(Run& run) {
    AppDatabase& database = _cycle.database();
    const SyncLocalStateStore stateStore(database);
    const std::string& self = node();

    // 1-2. The local edits go into the shadow first.
    run.progress(SyncProgressPhase::checking, 0, 0);
    try {
        auto stamping = _cycle.run();
        co_await stamping;
    } catch (const UnsupportedSyncValueException& failure) {
        run.report.unsupported = failure.message();
        co_return;
    }

    // 3. The state folder.
    std::vector<RemoteFile> files;
    try {
        auto listing = _storage->list(kStateFolder);
        files = co_await listing;
    } catch (const SyncStorageException& failure) {
        run.report.failures.push_back(std::string("list state: ") + failure.message());
        co_return;
    }

    // 4. What this device knows of the others.
    {
        auto loading = stateStore.load();
        run.local = co_await loading;
    }
    run.column = decodeSeenColumn(run.local.remoteSeen);
    run.forgottenText = canonicalJsonEncode(forgottenToJson(run.column.forgotten));

    // 5-6. Reset signs and the newest file per device.
    bool anyParsed = false;
    bool uploadedListed = false;
    const std::string uploaded = run.local.uploadedName.value_or("");
    for (const auto& file : files) {
        auto parsed = parse(file.name);
        if (!parsed) continue;
        anyParsed = true;
        if (run.local.uploadedName && file.name == *run.local.uploadedName) uploadedListed = true;
        run.listing.parsed.push_back({file, parsed->device});
        if (parsed->device == self) {
            run.listing.own.push_back(file);
            if (file.name > uploaded) run.report.deviceIdCollision = true;
            continue;
        }
        auto found = run.listing.newest.find(parsed->device);
        if (found == run.listing.newest.end() || syncServiceNewer(file, found->second)) {
            run.listing.newest[parsed->device] = file;
        }
    }
    if ((run.local.uploadedName && !uploadedListed) || !anyParsed) {
        run.reset = true;
        _transfer->dropCache();
    }
    (void)_transfer->hasRemoteCache();  // an old cache drops itself here, without copying its names
    for (const auto& [device, file] : run.listing.newest) {
        run.report.remoteHeads[device] = Hlc::parse(parse(file.name)->stamp).millis();
    }

    // 7. Downloads, one at a time, each folded as it arrives.
    for (const auto& [device, file] : run.listing.newest) {
        auto seen = run.column.seen.find(device);
        if (seen != run.column.seen.end() && !(file.name > seen->second)) continue;
        auto downloading = downloadState(run, file, device);
        co_await downloading;
    }

    // 8. The forgotten entries read from the others are kept at once.
    const std::string mergedForgottenText = canonicalJsonEncode(forgottenToJson(run.column.forgotten));
    if (mergedForgottenText != run.forgottenText) {
        SyncSeenColumn stored = decodeSeenColumn(run.local.remoteSeen);
        SyncTransportWrite write;
        write.remoteSeen = textColumn(encodeSeen(stored.seen, run.column.forgotten, stored.twin));
        auto saving = stateStore.saveTransport(write);
        co_await saving;
    }

    // 9. Another device disconnected this one.
    if (const ForgottenEntry* entry = findForgotten(run.column.forgotten, self); entry && entry->on()) {
        auto leaving = leave(run, *entry);
        co_await leaving;
        co_return;
    }

    // 10. A seen device whose files went back in time: the storage was reset.
    const std::vector<std::string> forgottenNow = forgottenIds(run.column.forgotten);
    for (const auto& [device, name] : run.column.seen) {
        if (std::find(forgottenNow.begin(), forgottenNow.end(), device) != forgottenNow.end()) continue;
        auto newest = run.listing.newest.find(device);
        if (newest == run.listing.newest.end() || newest->second.name < name) {
            run.reset = true;
            _transfer->dropCache();
            break;
        }
    }

    // 11-13. The remote state, the first link and the twins.
    run.join = run.remote.has_value() && !run.local.uploadedName && run.column.seen.empty();
    run.twinNodes = run.column.twin;
    if (!run.join) {
        for (const auto& [device, name] : run.downloaded) {
            if (run.column.seen.contains(device)) continue;
            if (std::find(forgottenNow.begin(), forgottenNow.end(), device) != forgottenNow.end()) continue;
            run.twinNodes.insert(device);
        }
    }
    if (!run.remote && !run.twinNodes.empty()) run.remote = SyncState::empty();

    // 14. Merge passes.
    {
        auto passes = mergePasses(run);
        co_await passes;
    }
    if (run.ended) co_return;

    // 15-17. What was merged is remembered.
    run.report.pending = _cycle.pending();
    bool seenChanged = false;
    if (run.merged && !run.downloaded.empty()) {
        for (const auto& [device, name] : run.downloaded) {
            auto& slot = run.column.seen[device];
            if (slot != name) seenChanged = true;
            slot = name;
            run.report.merged.push_back(name);
        }
    }
    std::set<std::string> twin = run.twinNodes;
    if (run.settled && _cycle.pending().empty()) twin.clear();
    const SyncSeenColumn stored = decodeSeenColumn(run.local.remoteSeen);
    if (seenChanged || twin != stored.twin) {
        SyncTransportWrite write;
        write.remoteSeen = textColumn(encodeSeen(run.column.seen, run.column.forgotten, twin));
        auto saving = stateStore.saveTransport(write);
        co_await saving;
    }
    run.column.twin = twin;

    // 18. The blobs folder, once in a while.
    const bool blocked = run.report.formatTooNew || run.report.deviceIdCollision;
    if (!blocked && !_transfer->hasRemoteCache()) {
        auto listing = _transfer->listBlobs(run.blob);
        co_await listing;
        run.absorbBlobLines();
    }

    // 19. Uploads.
    if (blocked || run.blob.listingFailed || !_transfer->hasRemoteCache()) co_return;
    auto uploading = uploadPart(run);
    co_await uploading;
}

Task<void> SyncService::downloadState(Run& run, const RemoteFile& file, const std::string& device) {
    std::string bytes;
    try {
        auto downloading = _storage->download(file);
        bytes = co_await downloading;
    } catch (const SyncStorageException& failure) {
        run.report.failures.push_back("download " + file.name + ": " + failure.message());
        co_return;
    }
    ++run.report.downloadedStates;
    auto decoding = runThrough(_options.post, [bytes = std::move(bytes), before = run.remote]() {
        return syncServiceDecode(bytes, before);
    });
    SyncServiceDecodeResult result = co_await decoding;
    switch (result.outcome) {
        case SyncServiceDecodeOutcome::tooNew:
            run.report.formatTooNew = true;
            co_return;
        case SyncServiceDecodeOutcome::unreadable:
            run.report.unreadable.push_back(file.name);
            _unreadable.insert(file.name);
            co_return;
        case SyncServiceDecodeOutcome::decoded:
            break;
    }
    run.remote = std::move(result.decoded->folded);
    run.downloaded.emplace_back(device, file.name);
    if (result.decoded->device) run.report.devices.insert_or_assign(device, *result.decoded->device);
    run.column.forgotten = mergeForgotten(run.column.forgotten, result.decoded->forgotten);
}

Task<void> SyncService::mergeOnce(Run& run, bool join, bool limits, const std::set<std::string>& twinNodes) {
    MergeRemoteOptions options;
    options.join = join;
    options.twinNodes = twinNodes;
    if (limits) {
        options.maxSongDeletions = kMaxSongDeletions;
        options.twinBackupAbove = kTwinBackupAbove;
    }
    auto merging = _cycle.mergeRemote(*run.remote, std::move(options));
    co_await merging;
    if (!run.report.twinsMerged) run.report.twinsMerged = _cycle.twinSummary();
    if (_cycle.twinsSettled()) run.settled = true;
    if (_cycle.joinSummary()) run.report.firstLink = _cycle.joinSummary();
}

Task<void> SyncService::mergePasses(Run& run) {
    for (int pass = 0; pass < kMaxMergePasses; ++pass) {
        try {
            if (!run.remote) {
                auto stamping = _cycle.run();
                co_await stamping;
            } else {
                {
                    auto merging = mergeOnce(run, pass == 0 && run.join, !run.backupMade, run.twinNodes);
                    co_await merging;
                }
                if (_cycle.heldSongDeletions()) {
                    run.report.bigDeletion = _cycle.heldSongDeletions();
                    std::optional<std::string> backupError;
                    try {
                        auto backup = makeSafetyBackup();
                        co_await backup;
                    } catch (...) {
                        backupError = syncServiceErrorText(std::current_exception());
                    }
                    if (backupError) {
                        run.report.bigDeletionBackupError = *backupError;
                        AppLogger::debug("Sync: backup prima della cancellazione grossa non riuscito: " + *backupError,
                                         kSyncServiceTag);
                        run.report.pending = _cycle.pending();
                        run.ended = true;
                        co_return;
                    }
                    run.report.bigDeletionBackedUp = true;
                    run.backupMade = true;
                    auto merging = mergeOnce(run, false, false, run.twinNodes);
                    co_await merging;
                }
                if (_cycle.heldTwinSongs()) {
                    std::optional<std::string> backupError;
                    try {
                        auto backup = makeSafetyBackup();
                        co_await backup;
                    } catch (...) {
                        backupError = syncServiceErrorText(std::current_exception());
                    }
                    if (!backupError) {
                        run.backupMade = true;
                        auto merging = mergeOnce(run, false, false, run.twinNodes);
                        co_await merging;
                    } else {
                        run.report.twinBackupError = *backupError;
                        AppLogger::debug("Sync: backup prima dell'unione dei doppioni non riuscito: " + *backupError,
                                         kSyncServiceTag);
                        auto merging = mergeOnce(run, false, false, {});
                        co_await merging;
                    }
                }
            }
            run.merged = true;
            // Some 20,000 waits after a first sync: their keys and the
            // fetch's queue are made on a worker while this coroutine waits
            // (nothing else touches the cycle's waits during a run), and the
            // fetched keys are let go there too.
            std::deque<std::string> wanted;
            {
                auto preparing = runThrough(_options.post, [pending = &_cycle.pending()] {
                    return SyncBlobTransfer::wantedKeysOf(*pending);
                });
                wanted = co_await std::move(preparing);
            }
            if (wanted.empty()) break;
            auto fetching = _transfer->fetchQueued(std::move(wanted), run.blob);
            std::set<std::string> fetched = co_await std::move(fetching);
            run.absorbBlobLines();
            const bool fetchedAny = !fetched.empty();
            SyncBlobTransfer::releaseThrough(_options.post, std::move(fetched));
            if (!fetchedAny) break;
        } catch (const UnsupportedSyncValueException& failure) {
            run.report.unsupported = failure.message();
            break;
        }
    }
}

Task<void> SyncService::uploadPart(Run& run) {
    AppDatabase& database = _cycle.database();
    const SyncShadowStore shadow(database);
    {
        auto existing = shadow.exists();
        if (!co_await existing) co_return;
    }

    // 1. The blobs the storage lacks; the cache answers when it holds them all.
    // One job on the worker: the sets of some 20,000 keys each are built,
    // compared and dropped there, not on the main loop (about 70 ms of it).
    std::vector<std::string> missing;
    {
        // The cached names are shared with the job, not copied (a copy of
        // 20,000 is some ten milliseconds); the job lets go of them itself,
        // so an upload after it adds to them without copying.
        auto finding = syncDatabaseTask(
            database, [&shadow, remote = _transfer->remoteNames()](DatabaseSession& session) mutable {
                const auto names = std::move(remote);
                static const std::set<std::string> kNoNames;
                return SyncBlobTransfer::missingBlobsIn(session, shadow, SyncBlobTransfer::syncClosure(),
                                                        shadow.aliveBlobHashes(session), names ? *names : kNoNames);
            });
        missing = co_await std::move(finding);
    }

    // 2-4. The upload, unless the run is asked to stop.
    const bool cancelledBefore = run.blob.isCancelled && run.blob.isCancelled();
    if (cancelledBefore) {
        run.blob.cancelled = true;
        if (!missing.empty()) run.progress(SyncProgressPhase::uploading, 0, static_cast<std::int64_t>(missing.size()));
    }
    if (!cancelledBefore && !missing.empty()) {
        auto uploading = _transfer->upload(std::move(missing), run.blob);
        co_await uploading;
        run.absorbBlobLines();
    }
    if (run.blob.cancelled && !run.blob.uploadFailed) {
        run.report.stopped = true;
        co_return;
    }
    if (run.blob.uploadFailed) {
        _transfer->dropCache();
        co_return;
    }
    // 5. After a reset, a state naming blobs nobody can fetch stays home.
    if (run.reset && !run.blob.missingLocally.empty()) co_return;

    // 6-9. The own state file, pruning, forgotten devices, the restore point, statistics.
    run.progress(SyncProgressPhase::finishing, 0, 0);
    auto own = uploadOwnState(run);
    const OwnStateOutcome outcome = co_await own;
    if (outcome == OwnStateOutcome::failed) co_return;
    if (outcome == OwnStateOutcome::uploadedOrKept) {
        auto pruning = prune(run);
        co_await pruning;
        auto forgetting = deleteForgottenStates(run);
        co_await forgetting;
        if (_options.dailyRestorePoint) {
            try {
                auto keeping = _options.dailyRestorePoint(run.report, run.device);
                co_await keeping;
            } catch (const SyncStorageException& failure) {
                run.report.failures.push_back(failure.message());
            }
        }
    }
    auto stats = finishWithStats(run);
    co_await stats;
}

Task<void> SyncService::makeSafetyBackup() {
    // Without a backup there is no going back: treated as a failed one.
    if (!_safetyBackup) throw std::runtime_error("backup di sicurezza non disponibile");
    auto backup = _safetyBackup();
    co_await backup;
}

Task<std::optional<SyncDeviceInfo>> SyncService::readDeviceInfo() {
    if (!_deviceInfo) co_return std::nullopt;
    std::optional<std::string> failure;
    std::optional<SyncDeviceInfo> info;
    try {
        auto reading = _deviceInfo();
        info = co_await reading;
    } catch (...) {
        failure = syncServiceErrorText(std::current_exception());
    }
    if (failure) {
        AppLogger::debug("Sync: nome del dispositivo non letto: " + *failure, kSyncServiceTag);
        co_return std::nullopt;
    }
    co_return info;
}

Task<SyncService::OwnStateOutcome> SyncService::uploadOwnState(Run& run) {
    AppDatabase& database = _cycle.database();
    const SyncShadowStore shadow(database);
    const SyncLocalStateStore stateStore(database);
    const std::string& self = node();

    auto device = readDeviceInfo();
    const std::optional<SyncDeviceInfo> info = co_await device;
    run.device = info;
    SyncLocalState local;
    {
        auto loading = stateStore.load();
        local = co_await loading;
    }
    const ForgottenMap& forgotten = run.column.forgotten;

    std::int64_t seq = 0;
    {
        auto reading = shadow.seq();
        seq = co_await reading;
    }
    const std::string keyText = canonicalJsonEncode(
        JsonValue::list({info ? info->toJson() : JsonValue(), forgottenToJson(forgotten)}));
    const std::string key = std::to_string(seq) + ":" + syncServiceSha256(keyText);

    const bool missing =
        local.uploadedName && std::none_of(run.listing.own.begin(), run.listing.own.end(),
                                           [&](const RemoteFile& f) { return f.name == *local.uploadedName; });
    if (local.uploadedKey == key && local.uploadedHash && !missing) co_return OwnStateOutcome::uploadedOrKept;

    std::shared_ptr<const std::string> text;
    {
        // Taken, not copied: the text of a large library is megabytes.
        auto assembling = shadow.assembleText(info, forgotten);
        text = std::make_shared<const std::string>(co_await std::move(assembling));
    }
    // A large library's file takes a while to digest: away from the main loop.
    auto digesting = runThrough(_options.post, [text] { return syncServiceSha256(*text); });
    const std::string hash = co_await digesting;

    if (!local.uploadedHash && !local.uploadedName && forgotten.empty()) {
        // An untouched library is never published.
        std::int64_t rows = 0;
        {
            auto counting = shadow.count();
            rows = co_await counting;
        }
        bool empty = rows == 0;
        if (rows == 1) {
            const RowId defaultCollection("collection", std::string(kSyncServiceDefaultCollection));
            auto loading = shadow.loadRows({defaultCollection});
            SyncRowMap found = co_await loading;
            if (found.contains(defaultCollection)) {
                const LibrarySnapshot view = plainView(SyncState(std::move(found)), brametSyncSchema());
                const PlainRow pristine({{"name", JsonValue()},
                                         {"numbered", JsonValue(false)},
                                         {"position", JsonValue(0)},
                                         {"createdAt", JsonValue(std::string("1970-01-01T00:00:00.000Z"))}});
                const PlainRow* row = view.find(defaultCollection);
                empty = view.size() == 1 && row && *row == pristine;
            }
        }
        if (empty) co_return OwnStateOutcome::untouched;
    }

    const bool changed = local.uploadedHash != hash;
    if (!changed && !missing) {
        SyncTransportWrite write;
        write.uploadedKey = textColumn(key);
        auto saving = stateStore.saveTransport(write);
        co_await saving;
        co_return OwnStateOutcome::uploadedOrKept;
    }

    std::string name;
    if (changed) {
        std::optional<Hlc> start;
        if (local.lastHlc) start = Hlc::parse(*local.lastHlc);
        Hlc stamp = start ? *start : Hlc(0, 0, self);
        name = self + "~" + stamp.toString() + kStateSuffix;
        if (local.uploadedName && !(name > *local.uploadedName)) {
            if (auto recorded = parse(*local.uploadedName)) stamp = Hlc::max(stamp, Hlc::parse(recorded->stamp));
            HlcClock clock(self, stamp, _options.wallClockMs);
            name = self + "~" + clock.tick().toString() + kStateSuffix;
        }
        // Recorded first: a run killed during the upload finds the name
        // missing next time and uploads again.
        SyncTransportWrite write;
        write.uploadedName = textColumn(name);
        auto saving = stateStore.saveTransport(write);
        co_await saving;
    } else {
        name = *local.uploadedName;
    }

    auto zipping = runThrough(_options.post, [text = std::move(text)]() { return syncGzip(*text); });
    std::string gzipped = co_await std::move(zipping);
    std::optional<std::string> failure;
    try {
        auto creating = _storage->create(kStateFolder, name, std::move(gzipped));
        co_await creating;
    } catch (const SyncStorageException& error) {
        failure = error.message();
    }
    if (failure) {
        run.report.failures.push_back("create state " + name + ": " + *failure);
        co_return OwnStateOutcome::failed;
    }
    {
        SyncTransportWrite write;
        write.uploadedName = textColumn(name);
        write.uploadedHash = textColumn(hash);
        write.uploadedKey = textColumn(key);
        auto saving = stateStore.saveTransport(write);
        co_await saving;
    }
    run.report.uploadedState = name;
    {
        auto loading = stateStore.load();
        run.local = co_await loading;
    }
    co_return OwnStateOutcome::uploadedOrKept;
}

Task<void> SyncService::prune(Run& run) {
    if (!run.local.uploadedName) co_return;
    const std::string& recorded = *run.local.uploadedName;
    std::vector<std::string> names;
    for (const auto& file : run.listing.own) names.push_back(file.name);
    std::sort(names.begin(), names.end(), std::greater<>());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    std::set<std::string> kept(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(2, names.size())));
    kept.insert(recorded);
    for (const auto& file : run.listing.own) {
        if (kept.contains(file.name) || file.name > recorded) continue;
        std::optional<std::string> failure;
        try {
            auto removing = _storage->remove(file);
            co_await removing;
        } catch (const SyncStorageException& error) {
            failure = error.message();
        }
        if (failure) {
            run.report.failures.push_back("delete " + file.name + ": " + *failure);
        } else {
            ++run.report.deletedStates;
        }
    }
}

Task<void> SyncService::leave(Run& run, const ForgottenEntry& entry) {
    for (const auto& file : run.listing.own) {
        std::optional<std::string> failure;
        try {
            auto removing = _storage->remove(file);
            co_await removing;
        } catch (const SyncStorageException& error) {
            failure = error.message();
        }
        if (failure) {
            run.report.failures.push_back("delete " + file.name + ": " + *failure);
        } else {
            ++run.report.deletedStates;
        }
    }
    const SyncLocalStateStore stateStore(_cycle.database());
    auto switching = stateStore.setEnabled(false);
    co_await switching;
    run.report.forgottenBy = entry;
}

Task<void> SyncService::deleteForgottenStates(Run& run) {
    const std::vector<std::string> ids = forgottenIds(run.column.forgotten);
    if (ids.empty()) co_return;
    const std::string& self = node();
    std::map<std::string, std::pair<int, int>> handled;  // device -> (deleted, kept)
    std::set<std::string> listedDevices;
    for (const auto& parsed : run.listing.parsed) {
        listedDevices.insert(parsed.device);
        if (parsed.device == self || std::find(ids.begin(), ids.end(), parsed.device) == ids.end()) continue;
        auto& counts = handled[parsed.device];
        const bool unreadable = std::find(run.report.unreadable.begin(), run.report.unreadable.end(),
                                          parsed.file.name) != run.report.unreadable.end();
        auto seen = run.column.seen.find(parsed.device);
        const bool fresh = seen == run.column.seen.end() || parsed.file.name > seen->second;
        if (!unreadable && fresh) {
            ++counts.second;
            continue;
        }
        std::optional<std::string> failure;
        try {
            auto removing = _storage->remove(parsed.file);
            co_await removing;
        } catch (const SyncStorageException& error) {
            failure = error.message();
        }
        if (failure) {
            run.report.failures.push_back("delete " + parsed.file.name + ": " + *failure);
            ++counts.second;
        } else {
            ++run.report.forgottenStatesDeleted;
            ++counts.first;
        }
    }
    bool removed = false;
    for (const auto& id : ids) {
        if (id == self || !run.column.seen.contains(id)) continue;
        auto counts = handled.find(id);
        const bool allGone = counts != handled.end() && counts->second.first > 0 && counts->second.second == 0;
        if (allGone || !listedDevices.contains(id)) {
            run.column.seen.erase(id);
            removed = true;
        }
    }
    if (!removed) co_return;
    const SyncLocalStateStore stateStore(_cycle.database());
    SyncLocalState reloaded;
    {
        auto loading = stateStore.load();
        reloaded = co_await loading;
    }
    SyncTransportWrite write;
    write.remoteSeen = textColumn(encodeSeen(run.column.seen, run.column.forgotten, decodeTwin(reloaded.remoteSeen)));
    auto saving = stateStore.saveTransport(write);
    co_await saving;
}

Task<void> SyncService::finishWithStats(Run& run) {
    const SyncLocalStateStore stateStore(_cycle.database());
    StatsSync stats(*_storage, _playSessions, stateStore, node());
    auto syncing = stats.run();
    StatsSyncResult result = co_await syncing;
    for (auto& line : result.failures) run.report.failures.push_back(std::move(line));
}

// ---- forgotten devices ----

Task<void> SyncService::forgetDevice(std::string deviceId, std::optional<std::string> name) {
    if (deviceId == node()) {
        throw SyncArgumentError("deviceId", "un dispositivo non può scollegare sé stesso", deviceId);
    }
    auto writing = writeForgotten(std::move(deviceId), true, std::move(name));
    co_await writing;
}

Task<bool> SyncService::reconnectDevice(std::string deviceId) {
    const SyncLocalStateStore stateStore(_cycle.database());
    SyncLocalState local;
    {
        auto loading = stateStore.load();
        local = co_await loading;
    }
    const ForgottenMap forgotten = decodeForgotten(local.remoteSeen);
    const ForgottenEntry* entry = findForgotten(forgotten, deviceId);
    if (!entry || !entry->on()) co_return false;
    auto writing = writeForgotten(std::move(deviceId), false, std::nullopt);
    co_await writing;
    co_return true;
}

Task<void> SyncService::writeForgotten(std::string deviceId, bool on, std::optional<std::string> name) {
    // Read and write in one job on the worker: nothing can slip in between.
    const std::string self = node();
    auto clock = _options.wallClockMs;
    auto writing = syncDatabaseTask(_cycle.database(), [self, clock, deviceId, on, name](DatabaseSession& session) {
        const SyncLocalState local = SyncLocalStateStore::load(session);
        const SyncSeenColumn column = decodeSeenColumn(local.remoteSeen);
        ForgottenMap forgotten = column.forgotten;
        std::optional<Hlc> last;
        if (local.lastHlc) last = Hlc::parse(*local.lastHlc);
        HlcClock stamps(self, last, clock);
        auto existing = std::find_if(forgotten.begin(), forgotten.end(),
                                     [&](const auto& entry) { return entry.first == deviceId; });
        std::optional<Hlc> previous;
        std::optional<std::string> previousName;
        if (existing != forgotten.end()) {
            previous = existing->second.hlc();
            previousName = existing->second.name();
        }
        const Hlc stamp = stamps.tickAfter(previous);
        ForgottenEntry entry(on, stamp, self, name ? name : previousName);
        if (existing != forgotten.end()) {
            existing->second = std::move(entry);
        } else {
            forgotten.emplace_back(deviceId, std::move(entry));
        }
        SyncTransportWrite write;
        write.remoteSeen = textColumn(encodeSeen(column.seen, forgotten, column.twin));
        SyncLocalStateStore::saveTransport(session, write);
    });
    co_await writing;
}

// ---- the light check ----

Task<SyncNewsCheck> SyncService::inspectNews() {
    std::optional<std::string> failure;
    SyncNewsCheck answer = SyncNewsCheck::failed;
    try {
        auto checking = inspectNewsBody();
        answer = co_await checking;
    } catch (...) {
        failure = syncServiceErrorText(std::current_exception());
    }
    if (failure) {
        AppLogger::debug("Sync: controllo leggero non riuscito: " + *failure, kSyncServiceTag);
        co_return SyncNewsCheck::failed;
    }
    co_return answer;
}

Task<SyncNewsCheck> SyncService::inspectNewsBody() {
    std::vector<RemoteFile> files;
    {
        auto listing = _storage->list(kStateFolder);
        files = co_await listing;
    }
    SyncLocalState local;
    {
        auto loading = SyncLocalStateStore(_cycle.database()).load();
        local = co_await loading;
    }
    const auto seen = decodeSeen(local.remoteSeen);
    const std::string uploaded = local.uploadedName.value_or("");
    const std::string& self = node();
    bool ownPresent = false;
    std::map<std::string, RemoteFile> newest;
    for (const auto& file : files) {
        auto parsed = parse(file.name);
        if (!parsed) continue;
        if (parsed->device == self) {
            if (file.name > uploaded) co_return SyncNewsCheck::news;
            if (file.name == uploaded) ownPresent = true;
            continue;
        }
        if (_unreadable.contains(file.name)) continue;
        auto found = newest.find(parsed->device);
        if (found == newest.end() || syncServiceNewer(file, found->second)) newest[parsed->device] = file;
    }
    for (const auto& [device, file] : newest) {
        auto known = seen.find(device);
        if (known == seen.end() || file.name > known->second) co_return SyncNewsCheck::news;
    }
    if (local.uploadedName && !ownPresent) co_return SyncNewsCheck::news;
    co_return SyncNewsCheck::none;
}

}  // namespace bramet
