/*
 * Carries out the sync engine's operations by joining the sync service, restore points, local
 * database, device identity and Drive sign-in. The methods mostly pass their dependencies to free
 * coroutines, which own copies of the arguments they need across a suspension. Operations on the
 * sync service first wait for the network stack, then for the slot that builds the service.
 * Sign-in and restore failures are translated into sync's own error types or result fields, while
 * other exceptions travel through the task.
 */
#include "app/providers/bound_sync_engine.hpp"

#include "core/data/database/app_database.hpp"
#include "core/data/network/network_warm_up.hpp"
#include "core/domain/analytics/analytics_service.hpp"
#include "core/logging/app_logger.hpp"
#include "core/providers/analytics_providers.hpp"
#include "core/providers/app_providers.hpp"
#include "features/backup/application/cloud/cloud_providers.hpp"
#include "features/backup/data/cloud/drive_authenticator.hpp"
#include "features/backup/domain/cloud/cloud_backup_error.hpp"
#include "features/stats/application/device_identity_service.hpp"
#include "features/sync/data/sync_database_task.hpp"
#include "features/sync/data/sync_local_state_store.hpp"
#include "features/sync/data/sync_restore_points.hpp"
#include "features/sync/data/sync_restorer_result.hpp"
#include "features/sync/data/sync_service.hpp"
#include "features/sync/data/sync_shadow_store.hpp"
#include "features/sync/domain/forgotten_devices.hpp"
#include "features/sync/domain/hlc.hpp"
#include "features/sync/domain/sync_report_text.hpp"
#include "features/sync/domain/sync_schema.hpp"
#include "features/sync/domain/sync_state.hpp"
#include "features/sync/domain/sync_storage.hpp"

namespace bramet {

namespace {

constexpr LogTag kBoundEngineTag = "Sync";

// The service, once the network stack is loaded: its first request then
// finds GIO's modules and the TLS backend in place instead of loading them
// on the main loop.
Task<std::shared_ptr<SyncService>> boundEngineService(SyncEngineSlot<SyncService>* slot, std::shared_ptr<NetworkWarmUp> network) {
    // A null warm-up means there is nothing to wait for. Otherwise the service is not even
    // requested before the warm-up ends, since building it may already lead to network use.
    if (network != nullptr) {
        // The task is kept in a named local so that it lives in the coroutine frame until the wait
        // is over; the same pattern is used in the coroutines below.
        auto warming = network->ready();
        co_await warming;
    }
    auto building = slot->get();
    co_return co_await building;
}

// The operation is taken as a function, not as a ready task, so that nothing of it starts before
// the warm-up has finished. Being a by-value parameter, it and its captures stay alive while its
// task runs.
Task<void> boundEngineAfterWarmUp(std::shared_ptr<NetworkWarmUp> network, std::function<Task<void>()> operation) {
    if (network != nullptr) {
        auto warming = network->ready();
        co_await warming;
    }
    auto running = operation();
    co_await running;
}

// The same sequence for operations that answer yes or no; the return type of the operation passed
// in selects the overload.
Task<bool> boundEngineAfterWarmUp(std::shared_ptr<NetworkWarmUp> network, std::function<Task<bool>()> operation) {
    if (network != nullptr) {
        auto warming = network->ready();
        co_await warming;
    }
    auto running = operation();
    co_return co_await running;
}

// The slot is a plain pointer into the engine's dependencies, so the engine must stay alive while
// this waits for the service. The service itself is held by a shared pointer and survives an
// invalidation during the run.
Task<SyncReport> boundEngineRun(SyncEngineSlot<SyncService>* slot, std::shared_ptr<NetworkWarmUp> network,
                                std::function<void(const SyncProgress&)> onProgress, std::function<bool()> isCancelled) {
    auto building = boundEngineService(slot, network);
    std::shared_ptr<SyncService> service = co_await building;
    auto running = service->syncNow(std::move(onProgress), std::move(isCancelled));
    co_return co_await running;
}

Task<SyncNewsCheck> boundEngineNews(SyncEngineSlot<SyncService>* slot, std::shared_ptr<NetworkWarmUp> network) {
    auto building = boundEngineService(slot, network);
    std::shared_ptr<SyncService> service = co_await building;
    auto checking = service->inspectNews();
    co_return co_await checking;
}

Task<void> boundEngineReconnect(SyncEngineSlot<SyncService>* slot, std::shared_ptr<NetworkWarmUp> network, std::string deviceId) {
    auto building = boundEngineService(slot, network);
    std::shared_ptr<SyncService> service = co_await building;
    // The value of the reconnection is discarded; the caller learns only that it finished, or gets
    // the exception it ended with.
    auto reconnecting = service->reconnectDevice(std::move(deviceId));
    (void)co_await reconnecting;
}

Task<SyncDeviceSelf> boundEngineIdentity(std::shared_ptr<DeviceIdentityService> identity) {
    // This is a coroutine, so a missing identity service shows up as a failed task and not as an
    // exception at the call.
    if (!identity) throw std::runtime_error("identità del dispositivo non disponibile");
    auto asking = identity->ensure();
    const DeviceIdentity self = co_await asking;
    co_return SyncDeviceSelf{.id = self.id, .name = self.name};
}

// Turns the cloud layer's error into SyncSignInError, keeping message and code, so that callers
// need not know the backup types. The new error is stored and thrown after the catch block has
// ended. Exceptions of other types pass unchanged, and false is a plain refusal without an error.
Task<bool> boundEngineAuthorize(std::shared_ptr<DriveAuthenticator> authenticator) {
    bool granted = false;
    std::optional<SyncSignInError> failure;
    try {
        auto asking = authenticator->authorize();
        granted = co_await asking;
    } catch (const CloudBackupError& error) {
        failure.emplace(error.message(), error.code());
    }
    if (failure) throw *failure;
    co_return granted;
}

// Forgetting the token is synchronous; the coroutine only gives it the Task form callers expect,
// so an exception from it also arrives through the task.
Task<void> boundEngineForget(std::shared_ptr<DriveAuthenticator> authenticator) {
    authenticator->forgetToken();
    co_return;
}

Task<void> boundEngineForgetDevice(SyncEngineSlot<SyncService>* slot, std::shared_ptr<NetworkWarmUp> network, std::string deviceId,
                                   std::optional<std::string> name) {
    auto building = boundEngineService(slot, network);
    std::shared_ptr<SyncService> service = co_await building;
    auto forgetting = service->forgetDevice(std::move(deviceId), std::move(name));
    co_await forgetting;
}

Task<std::string> boundEngineRename(std::shared_ptr<DeviceIdentityService> identity, std::string name) {
    if (!identity) throw std::runtime_error("identità del dispositivo non disponibile");
    auto renaming = identity->rename(std::move(name));
    const DeviceIdentity self = co_await renaming;
    // Answers with the name the identity service reports after the change, which callers should
    // show instead of the text they passed in.
    co_return self.name;
}

// Lists the state folder directly through the storage, without building the sync service. Names
// keep the order of the listing, and an empty folder gives an empty vector.
Task<std::vector<std::string>> boundEngineStateFiles(std::shared_ptr<SyncStorage> storage) {
    auto listing = storage->list(SyncService::kStateFolder);
    const std::vector<RemoteFile> files = co_await listing;
    std::vector<std::string> names;
    names.reserve(files.size());
    for (const auto& file : files) names.push_back(file.name);
    co_return names;
}

Task<std::optional<std::vector<SyncVersion>>> boundEngineVersions(
    std::shared_ptr<SyncEngineSlot<SyncRestorePoints>> slot) {
    // A chain that cannot be built leaves here as an exception, unlike in boundEngineVersionSongs
    // and boundEngineRestore, which answer notReady. An empty optional from the restore points is
    // passed on as it is.
    auto building = slot->get();
    std::shared_ptr<SyncRestorePoints> points = co_await building;
    auto listing = points->listVersions();
    co_return co_await listing;
}

// The restore points of the chain, or the reason the chain could not be built.
Task<std::shared_ptr<SyncRestorePoints>> boundEnginePoints(std::shared_ptr<SyncEngineSlot<SyncRestorePoints>> slot,
                                                           std::string* failure) {
    // A null result goes together with a filled failure text. The text belongs to the calling
    // coroutine, whose frame stays in place while it awaits this one, so the pointer remains valid
    // across the suspension.
    std::shared_ptr<SyncRestorePoints> points;
    try {
        auto building = slot->get();
        points = co_await building;
    } catch (const std::exception& e) {
        *failure = std::string("motore non pronto: ") + e.what();
    }
    // Covers a slot that answers null without throwing, so that callers still have a reason to log
    // or show.
    if (!points && failure->empty()) *failure = "motore non pronto";
    co_return points;
}

// Expected failures come back inside the answer: notReady when the chain is not available, or the
// problem named by the restore points. Exceptions other than SyncRestoreException still fail the
// task.
Task<SyncVersionSongs> boundEngineVersionSongs(std::shared_ptr<SyncEngineSlot<SyncRestorePoints>> slot,
                                               SyncVersion version) {
    std::string failure;
    auto finding = boundEnginePoints(slot, &failure);
    std::shared_ptr<SyncRestorePoints> points = co_await finding;
    if (!points) {
        AppLogger::info("Sync: canzoni della versione: " + failure, kBoundEngineTag);
        co_return SyncVersionSongs{.problem = SyncRestoreProblem::notReady};
    }
    SyncVersionSongs answer;
    try {
        auto reading = points->versionSongs(std::move(version));
        answer.songs = co_await reading;
    } catch (const SyncRestoreException& e) {
        AppLogger::info("Sync: canzoni della versione: " + e.toString(), kBoundEngineTag);
        // Makes sure that an answer with a problem carries no songs, so the two cannot be mistaken
        // for a partial list.
        answer.songs.reset();
        answer.problem = e.problem();
    }
    co_return answer;
}

// One whole run for the restorer: the controller's round, whose problem
// stops the restore as the restorer's own failure.
Task<SyncReport> boundEngineRound(SyncRestoreRoundRunner runRound) {
    auto running = runRound();
    SyncRestoreRound round = co_await running;
    // A round without a report did not complete. Throwing its problem and detail keeps the
    // restorer from going on as if the run had succeeded, and boundEngineRestore can turn the same
    // exception back into fields of the attempt.
    if (!round.report) throw SyncRestoreException(round.problem, round.detail);
    co_return std::move(*round.report);
}

// Reports the outcome in a SyncRestoreAttempt. After success beforeName holds the name given to
// the state before the restore; after a SyncRestoreException the problem, text and detail are
// filled instead.
Task<SyncRestoreAttempt> boundEngineRestore(std::shared_ptr<SyncEngineSlot<SyncRestorePoints>> slot,
                                            SyncVersion version, std::optional<std::set<std::string>> onlySongs,
                                            std::function<void(SyncRestoreStep)> onStep,
                                            SyncRestoreRoundRunner runRound) {
    std::string failure;
    auto finding = boundEnginePoints(slot, &failure);
    std::shared_ptr<SyncRestorePoints> points = co_await finding;
    if (!points) {
        // No exception with separate parts exists at this point, so the one reason serves as both
        // text and detail.
        co_return SyncRestoreAttempt{.problem = SyncRestoreProblem::notReady, .text = failure, .detail = failure};
    }
    SyncRestoreAttempt attempt;
    try {
        // The runner is captured by copy and copied again for each round, so the restorer may ask
        // for more than one. The step callback and the song selection are moved, as they are not
        // needed here afterwards.
        auto restoring = points->restoreVersion(std::move(version), std::move(onStep), std::move(onlySongs),
                                                [runRound] { return boundEngineRound(runRound); });
        const SyncRestoreResult result = co_await restoring;
        attempt.beforeName = result.beforeRestoreName;
    } catch (const SyncRestoreException& e) {
        attempt.problem = e.problem();
        attempt.text = e.toString();
        attempt.detail = e.detail();
    }
    co_return attempt;
}

// The awaited slots' own rows and the rows of their songs, read in two
// batches from the shadow, never the whole of it.
SyncState boundEnginePendingRows(DatabaseSession& session, const std::vector<PendingWait>& waits) {
    const SyncShadowStore shadow;
    // Runs before the first read, so that rows still stored in the legacy form can be found by
    // loadRows.
    shadow.migrateLegacyIfNeeded(session);
    // First batch: one id per wait, made of its kind and uuid. The rows it brings are needed to
    // find out which songs to load in the second.
    std::vector<RowId> own;
    own.reserve(waits.size());
    for (const auto& wait : waits) own.emplace_back(wait.kind(), wait.uuid());
    SyncRowMap rows = shadow.loadRows(session, own);
    std::vector<RowId> songs;
    for (const auto& wait : waits) {
        // A wait may have no row in the shadow, and a row may have no song or one that is not
        // text; such cases add no id here. A row whose song field is "a7" adds the id song/a7.
        if (const auto* row = rows.find(RowId(wait.kind(), wait.uuid()))) {
            if (const Reg* song = (*row)->field("song"); song && song->value().isString()) {
                songs.emplace_back("song", std::string(song->value().asString()));
            }
        }
        // For kinds other than setlist the uuid is also tried as a song id. A wait of kind "song"
        // with uuid "a7" adds song/a7 even when its row is absent, whereas a setlist's uuid never
        // stands for a song.
        if (wait.kind() != "setlist") songs.emplace_back("song", wait.uuid());
    }
    for (auto& [id, row] : shadow.loadRows(session, songs).entries()) rows.insertOrAssign(id, row);
    return SyncState(std::move(rows));
}

}  // namespace

// Reduces the stored state to what callers show. Each device's last seen file name is parsed for
// its stamp, and the stamp's milliseconds become the time of last contact. The forgotten devices
// are decoded from the same remoteSeen value.
SyncLocalView syncLocalViewOf(const SyncLocalState& state) {
    SyncLocalView view;
    view.enabled = state.enabled;
    view.pending = state.pending;
    for (const auto& [device, name] : SyncService::decodeSeen(state.remoteSeen)) {
        const auto parsed = SyncService::parse(name);
        // A name that does not parse skips only its own device, which then has no entry in
        // lastContacts; the other devices are still read.
        if (!parsed) continue;
        try {
            view.lastContacts[device] = Hlc::parse(parsed->stamp).millis();
        } catch (const std::exception&) {
            // A name whose stamp does not read tells nothing of the device.
        }
    }
    for (const auto& id : forgottenIds(SyncService::decodeForgotten(state.remoteSeen))) view.forgotten.insert(id);
    return view;
}

BoundSyncEngine::BoundSyncEngine(Deps deps) : _deps(std::move(deps)) {}

Task<SyncReport> BoundSyncEngine::syncNow(std::function<void(const SyncProgress&)> onProgress,
                                          std::function<bool()> isCancelled) {
    return boundEngineRun(_deps.service.get(), _deps.network, std::move(onProgress), std::move(isCancelled));
}

Task<SyncNewsCheck> BoundSyncEngine::inspectNews() { return boundEngineNews(_deps.service.get(), _deps.network); }

Task<void> BoundSyncEngine::reconnectDevice(std::string deviceId) {
    return boundEngineReconnect(_deps.service.get(), _deps.network, std::move(deviceId));
}

// Invalidation starts at the blob directory slot, which makeBoundSyncEngine supplies as the root
// of the chain, and not at the service or restore point slots.
void BoundSyncEngine::invalidate() { _deps.chainRoot->invalidate(); }

Task<SyncLocalView> BoundSyncEngine::loadLocalState() {
    // The lambda captures nothing, so loading and decoding depend only on the session and not on
    // this engine.
    return syncDatabaseTask(*_deps.database,
                            [](DatabaseSession& session) { return syncLocalViewOf(SyncLocalStateStore::load(session)); });
}

Task<void> BoundSyncEngine::setEnabled(bool enabled) { return SyncLocalStateStore(*_deps.database).setEnabled(enabled); }

Task<SyncDeviceSelf> BoundSyncEngine::deviceIdentity() { return boundEngineIdentity(_deps.identity); }

Task<std::vector<PendingItem>> BoundSyncEngine::describePending(std::vector<PendingWait> waits,
                                                                std::map<std::string, std::string> deviceNames) {
    // Waits and names are moved into the lambda, so the query does not depend on the caller's data
    // while it is pending.
    return syncDatabaseTask(*_deps.database, [waits = std::move(waits), names = std::move(deviceNames)](
                                                DatabaseSession& session) {
        // The qualification is needed because the member function of the same name hides the free
        // one.
        return bramet::describePending(waits, boundEnginePendingRows(session, waits), names);
    });
}

Task<bool> BoundSyncEngine::isAuthorized() { return _deps.authenticator->isAuthorized(); }

Task<void> BoundSyncEngine::forgetToken() { return boundEngineForget(_deps.authenticator); }

Task<bool> BoundSyncEngine::authorize() {
    // The lambda holds its own reference to the authenticator, which therefore stays alive through
    // both the warm-up and the sign-in.
    return boundEngineAfterWarmUp(_deps.network, [authenticator = _deps.authenticator] {
        return boundEngineAuthorize(authenticator);
    });
}

Task<void> BoundSyncEngine::checkAccess() {
    return boundEngineAfterWarmUp(_deps.network, [storage = _deps.storage] { return storage->checkAccess(); });
}

// The backup function is fetched anew on each call. This is not a coroutine, so when none is
// available the exception is thrown at the call itself, before a task exists.
Task<void> BoundSyncEngine::safetyBackup() {
    auto backup = _deps.safetyBackup();
    if (!backup) throw std::runtime_error("backup non disponibile");
    return backup();
}

Task<std::optional<std::vector<SyncVersion>>> BoundSyncEngine::listVersions() {
    // Passes a shared copy of the slot, so unlike the calls that use the service slot this one
    // does not need the engine to stay alive.
    return boundEngineVersions(_deps.points);
}

Task<SyncVersionSongs> BoundSyncEngine::versionSongs(SyncVersion version) {
    return boundEngineVersionSongs(_deps.points, std::move(version));
}

Task<SyncRestoreAttempt> BoundSyncEngine::restoreVersion(SyncVersion version,
                                                         std::optional<std::set<std::string>> onlySongs,
                                                         std::function<void(SyncRestoreStep)> onStep,
                                                         SyncRestoreRoundRunner runRound) {
    return boundEngineRestore(_deps.points, std::move(version), std::move(onlySongs), std::move(onStep),
                              std::move(runRound));
}

Task<void> BoundSyncEngine::forgetDevice(std::string deviceId, std::optional<std::string> name) {
    return boundEngineForgetDevice(_deps.service.get(), _deps.network, std::move(deviceId), std::move(name));
}

Task<std::string> BoundSyncEngine::renameDevice(std::string name) { return boundEngineRename(_deps.identity, std::move(name)); }

Task<std::vector<std::string>> BoundSyncEngine::listStateFiles() { return boundEngineStateFiles(_deps.storage); }

void BoundSyncEngine::recordSyncEnabled() {
    // Analytics is optional; without it the event is dropped silently.
    if (_deps.analytics) _deps.analytics->track(AnalyticsEvent::syncEnabled);
}

// Resolves the dependencies at once, so a missing provider fails here and not in the middle of a
// sync. Only the safety backup is looked up later, at the time it is needed.
std::shared_ptr<BoundSyncEngine> makeBoundSyncEngine(ProviderScope& scope) {
    std::weak_ptr<const void> scopeAlive = scope.lifetime();
    return std::make_shared<BoundSyncEngine>(BoundSyncEngine::Deps{
        .service = scope.share(syncServiceProvider),
        .points = scope.share(syncRestorePointsProvider),
        .chainRoot = scope.share(syncBlobDirectoryProvider),
        .database = scope.share(appDatabaseProvider),
        .identity = scope.share(deviceIdentityServiceProvider),
        .authenticator = scope.share(syncDriveAuthenticatorProvider),
        .storage = scope.share(syncStorageProvider),
        .safetyBackup =
            [&scope, scopeAlive]() -> SyncSafetyBackup {
                // The engine can be held longer than the scope, and the lambda has only a
                // reference to the scope. The weak lifetime token is tested before that reference
                // is used; an empty function tells safetyBackup() that no backup can be made.
                if (scopeAlive.expired()) return {};
                return scope.get(syncSafetyBackupProvider);
            },
        .analytics = analyticsOf(&scope),
        .kind = scope.get(syncDeviceKindProvider),
        .network = scope.share(networkWarmUpProvider),
    });
}

}  // namespace bramet
