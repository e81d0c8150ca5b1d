/*
 * Builds the parts of sync and hands them out through the scope's holders. An engine slot captures
 * the slots it reads and a coroutine that awaits them in turn, so asking for the service pulls the
 * chain up from the blob folder, and a failure on the way comes out of the task that was asked
 * for. The slot is also registered with the ones it reads through feeds(); the two must match, or
 * an object built on a dropped one would stay in use. Objects that refer to others keep them alive
 * through their deleters, and functions that look into the scope later check its lifetime first.
 */
#include "app/providers/sync_providers.hpp"

#include <chrono>
#include <system_error>

#include "app/providers/bound_sync_engine.hpp"
#include "core/data/database/app_database.hpp"
#include "core/data/network/network_warm_up.hpp"
#include "core/data/network/soup_http_client.hpp"
#include "core/data/services/file_hand_off.hpp"
#include "core/data/services/private_files.hpp"
#include "core/logging/app_logger.hpp"
#include "core/providers/analytics_providers.hpp"
#include "core/providers/app_data_folder_provider.hpp"
#include "core/providers/app_providers.hpp"
#include "core/providers/post_back.hpp"
#include "core/providers/worker_task.hpp"
#include "features/backup/application/backup_service_provider.hpp"
#include "features/backup/application/cloud/cloud_providers.hpp"
#include "features/backup/application/cloud/google_settings.hpp"
#include "features/backup/data/cloud/drive_api_client.hpp"
#include "features/backup/data/cloud/drive_authenticator.hpp"
#include "features/backup/data/cloud/drive_sync_storage.hpp"
#include "features/backup/domain/cloud/drive_file.hpp"
#include "features/backup/presentation/providers/backup_provider.hpp"
#include "features/settings/presentation/providers/app_settings_notifier.hpp"
#include "features/stats/application/device_identity_service.hpp"
#include "features/stats/application/play_session_repository_provider.hpp"
#include "features/sync/data/file_blob_store.hpp"
#include "features/sync/data/local_sync_cycle.hpp"
#include "features/sync/data/sync_restore_points.hpp"
#include "features/sync/data/sync_service.hpp"
#include "features/sync/presentation/sync_automation_providers.hpp"
#include "features/sync/presentation/sync_account_row.hpp"
#include "features/sync/presentation/sync_controller.hpp"
#include "features/sync/presentation/sync_report_sharer.hpp"
#include "features/sync/presentation/sync_ui_memory_store_provider.hpp"

namespace bramet {

namespace {

constexpr LogTag kSyncProvidersTag = "Sync";
// Applies to each Drive client made here, the one of the storage and those made for the account
// question.
constexpr std::chrono::seconds kSyncProvidersDriveTimeout{30};

// Every call makes a new client with its own HTTP client, but all of them share the scope's sync
// authenticator. The token is asked for through the function, not read once here, so the client
// can ask again and pass force when it needs to; the captured pointer keeps the authenticator
// alive as long as the client holds that function.
std::shared_ptr<DriveApiClient> syncProvidersDriveClient(ProviderScope& scope) {
    std::shared_ptr<DriveAuthenticator> authenticator = scope.share(syncDriveAuthenticatorProvider);
    return std::make_shared<DriveApiClient>(
        std::make_shared<SoupHttpClient>(),
        [authenticator](bool force) { return authenticator->accessToken(force); },
        scope.get(googleSettingsProvider).driveBaseUrl, kSyncProvidersDriveTimeout);
}

// The parameters are taken by value, here and in the other builders, because the coroutine
// outlives the call that starts it: its frame holds the slot and the database while it waits for
// the folder.
Task<std::shared_ptr<FileBlobStore>> syncProvidersBuildBlobStore(
    std::shared_ptr<SyncEngineSlot<std::filesystem::path>> directory, std::shared_ptr<AppDatabase> database) {
    auto reading = directory->get();
    const std::shared_ptr<std::filesystem::path> folder = co_await reading;
    co_return std::make_shared<FileBlobStore>(*folder, FileBlobStore::scoreTextLookup(*database));
}

Task<std::shared_ptr<LocalSyncCycle>> syncProvidersBuildCycle(std::shared_ptr<SyncEngineSlot<FileBlobStore>> blobSlot,
                                                              std::shared_ptr<AppDatabase> database,
                                                              std::shared_ptr<DeviceIdentityService> identity,
                                                              SyncWallClock wallClock) {
    auto reading = blobSlot->get();
    std::shared_ptr<FileBlobStore> blobs = co_await reading;
    // The constructor needs this device's id, so a missing identity service ends the build. As
    // this is a coroutine, the exception is kept in the task and reaches whoever awaits the slot,
    // not the code that called get().
    if (!identity) throw std::runtime_error("identità del dispositivo non disponibile");
    auto asking = identity->ensure();
    const DeviceIdentity self = co_await asking;
    // The cycle refers to the blob store and the database; it keeps both alive as long as it lives.
    auto* cycle = new LocalSyncCycle(*blobs, *database, self.id, std::move(wallClock));
    // The deleter runs while its captures still hold the store and the database, so the cycle is
    // destroyed before either can go. A plain shared_ptr would leave the cycle's references
    // dangling once the slots drop their values.
    co_return std::shared_ptr<LocalSyncCycle>(cycle, [blobs, database](LocalSyncCycle* c) { delete c; });
}

// The cycle was itself built from the blob slot, so the second wait normally gets the kept build
// and the same store the cycle uses, not a second one. Both slots must therefore come from the
// same chain.
Task<std::shared_ptr<SyncRestorePoints>> syncProvidersBuildPoints(
    std::shared_ptr<SyncEngineSlot<LocalSyncCycle>> cycleSlot, std::shared_ptr<SyncEngineSlot<FileBlobStore>> blobSlot,
    std::shared_ptr<SyncStorage> storage, SyncDeviceInfoSource deviceInfo, SyncWallClock wallClock) {
    auto cycleReading = cycleSlot->get();
    std::shared_ptr<LocalSyncCycle> cycle = co_await cycleReading;
    auto blobReading = blobSlot->get();
    std::shared_ptr<FileBlobStore> blobs = co_await blobReading;
    auto* points =
        new SyncRestorePoints(*cycle, std::move(storage), blobs, std::move(deviceInfo), std::move(wallClock));
    // The points refer to the cycle: they keep it alive as long as they live.
    co_return std::shared_ptr<SyncRestorePoints>(points, [cycle](SyncRestorePoints* p) { delete p; });
}

// What a service build needs, gathered when the holder is made. The slot keeps one set and passes
// a copy to each build, so the moves out of the copy leave the kept set whole for a rebuild after
// an invalidation.
struct SyncProvidersServiceInputs {
    std::shared_ptr<SyncEngineSlot<LocalSyncCycle>> cycle;
    std::shared_ptr<SyncEngineSlot<SyncRestorePoints>> points;
    std::shared_ptr<SyncEngineSlot<FileBlobStore>> blobs;
    std::shared_ptr<SyncStorage> storage;
    SyncDeviceInfoSource deviceInfo;
    SyncService::SafetyBackup safetyBackup;
    std::shared_ptr<TimerSource> timers;
    std::shared_ptr<PlaySessionRepository> playSessions;
    SyncWallClock wallClock;
};

// Waits for the cycle, the blobs and the restore points before it creates anything, so a failure
// in one of them leaves no half-built service. The restore points must come before the options,
// which take their daily hook.
Task<std::shared_ptr<SyncService>> syncProvidersBuildService(SyncProvidersServiceInputs in) {
    auto cycleReading = in.cycle->get();
    std::shared_ptr<LocalSyncCycle> cycle = co_await cycleReading;
    auto blobReading = in.blobs->get();
    std::shared_ptr<FileBlobStore> blobs = co_await blobReading;
    auto pointsReading = in.points->get();
    std::shared_ptr<SyncRestorePoints> points = co_await pointsReading;
    // Null means that the statistics could not be had when the holder was made. The service takes
    // them by reference, so the build must stop before the pointer is dereferenced below.
    if (!in.playSessions) throw std::runtime_error("statistiche non disponibili");
    SyncServiceOptions options;
    options.wallClockMs = in.wallClock;
    options.dailyRestorePoint = points->dailyHook();
    auto* service = new SyncService(blobs, *cycle, std::move(in.deviceInfo), std::move(in.safetyBackup), in.storage,
                                    *in.timers, *in.playSessions, std::move(options));
    // The service refers to the cycle, the restore points its daily hook
    // calls, the timers and the statistics: it keeps them alive.
    co_return std::shared_ptr<SyncService>(
        service, [cycle, points, playSessions = in.playSessions, timers = in.timers](SyncService* s) { delete s; });
}

// An identity service that is already gone gives no device info instead of an error. Once locked,
// the shared pointer in the coroutine's frame keeps the service alive until its answer is in.
Task<std::optional<SyncDeviceInfo>> syncProvidersDeviceInfo(std::weak_ptr<DeviceIdentityService> identity,
                                                            SyncDeviceKind kind) {
    auto service = identity.lock();
    if (!service) co_return std::nullopt;
    auto asking = service->ensure();
    const DeviceIdentity self = co_await asking;
    co_return SyncDeviceInfo(self.name, kind);
}

// Turns the backup controller's state into success or an exception, since the awaited export may
// report its failure only through that state. Both pointers are borrowed and must stay valid until
// the export ends.
Task<void> syncProvidersSafetyBackup(BackupController* controller, AppSettingsNotifier* settings) {
    // The controller holds a single state and result, so a backup under way is refused: with two
    // at once, the checks below could not tell whose outcome they read.
    if (controller->value() == BackupState::exporting) throw std::runtime_error("un altro backup è già in corso");
    // The settings are read before the first screen shows; a store that
    // failed to load gives the defaults (no audio).
    const auto& held = settings->state().get().value();
    BackupController::ExportOptions options;
    options.includeAudio = held ? held->autoBackupIncludeAudio : false;
    auto exporting = controller->exportBackup(options);
    co_await exporting;
    if (controller->value() == BackupState::exportError) {
        throw std::runtime_error(controller->errorMessage().value_or("backup non riuscito"));
    }
    // Leaving the error state out is not enough: success also needs an export result. An export
    // that ends with neither an error nor a result falls through to the exception, so the caller
    // never takes it for a finished backup.
    if (controller->lastExport()) co_return;
    throw std::runtime_error("il backup non ha prodotto nessun archivio");
}

// Any standard exception, such as a network or sign-in failure, is logged at debug level and
// becomes no account, so callers have a single empty case to handle. The client is held by the
// frame until the answer arrives.
Task<std::optional<CloudAccount>> syncProvidersAccount(std::shared_ptr<DriveApiClient> client) {
    std::optional<CloudAccount> account;
    try {
        auto asking = client->accountInfo();
        account = co_await asking;
    } catch (const std::exception& e) {
        AppLogger::debug(std::string("Sync: account non letto: ") + e.what(), kSyncProvidersTag);
        account.reset();
    }
    co_return account;
}

// A missing chooser is reported through the task when a report is shared. The chooser is passed on
// by reference, so the wait below must stay in this coroutine, whose parameter keeps it alive
// until the sharing ends.
Task<void> syncProvidersShareReport(std::shared_ptr<FileChooser> chooser, std::string text) {
    if (!chooser) throw std::runtime_error("nessun modo di salvare il rapporto");
    auto sharing = shareSyncReport(*chooser, std::move(text),
                                   [] { return ensurePrivateTempFolder(privateTemporaryFolder()); });
    co_await sharing;
}

// Maps the Drive account to the one the card shows, with no account staying no account. The source
// is copied into the frame, so it lives through the wait even if the caller drops its own.
Task<std::optional<SyncAccount>> syncProvidersCardAccount(SyncCloudAccountSource account) {
    auto asking = account();
    const std::optional<CloudAccount> found = co_await asking;
    if (!found) co_return std::nullopt;
    // Empty text counts as absent: a display name of "" becomes none, while "Anna" passes
    // unchanged. The card then has one missing case to handle. The email address is copied as it
    // is.
    auto nonEmpty = [](const std::optional<std::string>& text) {
        return text && !text->empty() ? text : std::nullopt;
    };
    co_return SyncAccount{.emailAddress = found->emailAddress,
                          .displayName = nonEmpty(found->displayName),
                          .photoLink = nonEmpty(found->photoLink)};
}

Task<std::string> syncProvidersFetch(std::shared_ptr<SoupHttpClient> http, std::string url) {
    auto getting = http->get(HttpRequest{.url = std::move(url)});
    const HttpResponse answer = co_await getting;
    // An HTTP error is still an answer with a body, so the status must be checked before the bytes
    // count as a photo. 200 and 299 pass; 199, 304 and 404 throw.
    if (answer.status < 200 || answer.status >= 300) throw std::runtime_error("foto non scaricata");
    co_return answer.body;
}

// The co_return is never reached, but it makes this a coroutine. Without it the exception would
// leave the call itself instead of being carried by the returned task, where callers expect
// failures.
Task<void> syncProvidersClosed() {
    throw std::runtime_error("app chiusa");
    co_return;
}

}  // namespace

// The root of the chain. Its value is ready at once and a rebuild gives the same path, so its use
// as a slot lies in invalidation: dropping it drops the store, the cycle, the restore points and
// the service in turn.
const Provider<SyncEngineSlot<std::filesystem::path>> syncBlobDirectoryProvider{
    "syncBlobDirectory", [](ProviderScope& scope) {
        // Each library keeps its own blobs beside its database (several data
        // folders never share them); the folder is made where a blob is saved.
        const auto folder = syncBlobFolder(appDataFolderOf(scope));
        return std::make_shared<SyncEngineSlot<std::filesystem::path>>(
            [folder] { return readyTask(std::make_shared<std::filesystem::path>(folder)); });
    }};

const Provider<SyncEngineSlot<FileBlobStore>> syncBlobStoreProvider{
    "syncBlobStore", [](ProviderScope& scope) {
        auto directory = scope.share(syncBlobDirectoryProvider);
        auto database = scope.share(appDatabaseProvider);
        // Shared, not borrowed: a run still going when the app's holders go keeps what it reads.
        auto slot = std::make_shared<SyncEngineSlot<FileBlobStore>>(
            [directory, database] { return syncProvidersBuildBlobStore(directory, database); });
        // Registers the new slot so that dropping the folder drops this store too. The link keeps
        // a plain pointer with a weak life flag, so it does not own the slot and skips it once it
        // is destroyed.
        directory->feeds(*slot);
        return slot;
    }};

const Provider<SyncWallClock> syncWallClockProvider{"syncWallClock", [](ProviderScope&) {
    return std::make_shared<SyncWallClock>([] {
        const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                                std::chrono::system_clock::now().time_since_epoch())
                                .count();
        // Integer division drops the part below a millisecond: 1,234,999 microseconds give 1,234.
        // This is the system clock, so it can jump back when the time is set, and a later reading
        // is not certain to be larger.
        return static_cast<std::int64_t>(micros / 1000);
    });
}};

const Provider<SyncEngineSlot<LocalSyncCycle>> syncCycleProvider{
    "syncCycle", [](ProviderScope& scope) {
        auto blobs = scope.share(syncBlobStoreProvider);
        auto database = scope.share(appDatabaseProvider);
        auto identity = scope.share(deviceIdentityServiceProvider);
        // Read at each call, so a clock a test puts in the holder drives the cycle.
        auto clock = scope.share(syncWallClockProvider);
        // The build captures shared holders and never the scope, so it can still run or finish
        // after the scope has gone.
        auto slot = std::make_shared<SyncEngineSlot<LocalSyncCycle>>([blobs, database, identity, clock] {
            return syncProvidersBuildCycle(blobs, database, identity, [clock] { return (*clock)(); });
        });
        blobs->feeds(*slot);
        return slot;
    }};

const Provider<SyncStorage> syncStorageProvider{"syncStorage", [](ProviderScope& scope) -> std::shared_ptr<SyncStorage> {
    return std::make_shared<DriveSyncStorage>(syncProvidersDriveClient(scope));
}};

const Provider<SyncDeviceKind> syncDeviceKindProvider{
    "syncDeviceKind", [](ProviderScope&) { return std::make_shared<SyncDeviceKind>(SyncDeviceKind::computer); }};

// The identity is held weakly, so the copies of this function kept by the restore points and the
// service do not extend its life. The kind is copied once, when the holder is made.
const Provider<SyncDeviceInfoSource> syncDeviceInfoProvider{"syncDeviceInfo", [](ProviderScope& scope) {
    std::weak_ptr<DeviceIdentityService> identity = scope.share(deviceIdentityServiceProvider);
    const SyncDeviceKind kind = scope.get(syncDeviceKindProvider);
    return std::make_shared<SyncDeviceInfoSource>([identity, kind] { return syncProvidersDeviceInfo(identity, kind); });
}};

const Provider<SyncEngineSlot<SyncRestorePoints>> syncRestorePointsProvider{
    "syncRestorePoints", [](ProviderScope& scope) {
        auto cycle = scope.share(syncCycleProvider);
        auto blobs = scope.share(syncBlobStoreProvider);
        auto storage = scope.share(syncStorageProvider);
        SyncDeviceInfoSource deviceInfo = scope.get(syncDeviceInfoProvider);
        auto clock = scope.share(syncWallClockProvider);
        auto slot = std::make_shared<SyncEngineSlot<SyncRestorePoints>>([cycle, blobs, storage, deviceInfo, clock] {
            return syncProvidersBuildPoints(cycle, blobs, storage, deviceInfo, [clock] { return (*clock)(); });
        });
        // Registered with both slots it reads. Dropping the blobs reaches this slot through the
        // cycle and again directly; the second drop finds no value and changes nothing.
        cycle->feeds(*slot);
        blobs->feeds(*slot);
        return slot;
    }};

const Provider<SyncEngineSlot<SyncService>> syncServiceProvider{
    "syncService", [](ProviderScope& scope) {
        auto cycle = scope.share(syncCycleProvider);
        auto blobs = scope.share(syncBlobStoreProvider);
        auto points = scope.share(syncRestorePointsProvider);
        std::weak_ptr<const void> scopeAlive = scope.lifetime();
        // The backup wiring is looked up only when the engine asks for a backup.
        SyncService::SafetyBackup safety = [&scope, scopeAlive]() -> Task<void> {
            // The scope is captured by reference and the service may outlive it, so its lifetime
            // must be checked before the lookup. Once it has ended, the caller gets a failed task
            // and the scope is not touched.
            if (scopeAlive.expired()) return syncProvidersClosed();
            return scope.get(syncSafetyBackupProvider)();
        };
        std::shared_ptr<PlaySessionRepository> playSessions;
        // A failure here is logged and leaves the pointer null, so the holder and its links are
        // still made. The error then shows when the service is built, as a failed task like other
        // build errors.
        try {
            playSessions = scope.share(playSessionRepositoryProvider);
        } catch (const std::exception& e) {
            AppLogger::warning(std::string("Sync: statistiche non disponibili: ") + e.what(), kSyncProvidersTag);
        }
        auto clock = scope.share(syncWallClockProvider);
        SyncProvidersServiceInputs inputs{.cycle = cycle,
                                          .points = points,
                                          .blobs = blobs,
                                          .storage = scope.share(syncStorageProvider),
                                          .deviceInfo = scope.get(syncDeviceInfoProvider),
                                          .safetyBackup = std::move(safety),
                                          .timers = scope.share(timerSourceProvider),
                                          .playSessions = std::move(playSessions),
                                          .wallClock = [clock] { return (*clock)(); }};
        auto slot = std::make_shared<SyncEngineSlot<SyncService>>(
            [inputs] { return syncProvidersBuildService(inputs); });
        // All three links are needed, as the service holds objects from each slot. If the restore
        // points alone were dropped, a service without the third link would go on calling the
        // daily hook of the old ones.
        cycle->feeds(*slot);
        blobs->feeds(*slot);
        points->feeds(*slot);
        return slot;
    }};

// The function borrows the controller and the settings from the scope, so it may be called only
// while their holders live. The service's backup function meets this by checking the scope's
// lifetime before it looks this one up.
const Provider<SyncSafetyBackup> syncSafetyBackupProvider{"syncSafetyBackup", [](ProviderScope& scope) {
    auto* controller = &scope.get(backupProvider);
    auto* settings = &scope.get(appSettingsProvider);
    return std::make_shared<SyncSafetyBackup>(
        [controller, settings] { return syncProvidersSafetyBackup(controller, settings); });
}};

const Provider<SyncCloudAccountSource> syncAccountProvider{"syncAccount", [](ProviderScope& scope) {
    std::weak_ptr<const void> scopeAlive = scope.lifetime();
    // A client per question: it is closed once the answer is in.
    return std::make_shared<SyncCloudAccountSource>([&scope, scopeAlive]() -> Task<std::optional<CloudAccount>> {
        // The client is made from the scope, so the check must come first. A scope that has ended
        // gives no account, the same answer as a failed request.
        if (scopeAlive.expired()) return readyTask(std::optional<CloudAccount>());
        return syncProvidersAccount(syncProvidersDriveClient(scope));
    });
}};

const Provider<SyncReportSharer> syncReportSharerProvider{"syncReportSharer", [](ProviderScope& scope) {
    std::shared_ptr<FileChooser> chooser = scope.share(backupFileChooserProvider);
    return std::make_shared<SyncReportSharer>(
        [chooser](std::string text) { return syncProvidersShareReport(chooser, std::move(text)); });
}};

const Provider<NetworkWarmUp> networkWarmUpProvider{
    "networkWarmUp", [](ProviderScope&) { return std::make_shared<NetworkWarmUp>(); }};

std::shared_ptr<SyncController> makeBoundSyncController(ProviderScope& scope) {
    auto engine = makeBoundSyncEngine(scope);
    auto controller = std::make_shared<SyncController>(SyncController::Services{
        .engine = std::move(engine),
        .memory = scope.share(syncUiMemoryStoreProvider),
        .clock = [clock = scope.share(syncClockProvider)] { return (*clock)(); },
        .isForeground = *scope.share(syncIsForegroundProvider),
    });
    // The first load starts once the holder is in place.
    std::weak_ptr<SyncController> weak = controller;
    // The callback holds the controller weakly: if it is released before the main loop gets here,
    // nothing is loaded and its life is not extended. Calling load() directly would run it while
    // the scope is still building the holder.
    postToMainLoop([weak] {
        if (auto live = weak.lock()) live->load();
    });
    return controller;
}

// The account function is copied out of its holder, and a single HTTP client, shared by the fetch
// function, serves every photo. Account questions do not use it: they go through a Drive client of
// their own.
ProviderOverride boundSyncAccountSourceOverride() {
    return syncAccountSourceProvider.overrideWith([](ProviderScope& scope) {
        auto account = scope.get(syncAccountProvider);
        auto http = std::make_shared<SoupHttpClient>();
        return std::make_shared<SyncAccountSource>(SyncAccountSource{
            .load = [account] { return syncProvidersCardAccount(account); },
            .fetch = [http](std::string url) { return syncProvidersFetch(http, std::move(url)); }});
    });
}

// Only wraps the factory. The engine, the controller and its posted first load come into being
// when the scope builds the holder, not when this override is made.
ProviderOverride boundSyncControllerOverride() {
    return syncControllerProvider.overrideWith([](ProviderScope& scope) { return makeBoundSyncController(scope); });
}

}  // namespace bramet
