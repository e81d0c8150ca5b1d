/*
 * Builds the sync engine over an opened library, runs it, and signs the grant in. A run awaits
 * open(), which settles the device identity first because the local cycle needs its id, then
 * builds storage, restore points and service on top of that cycle, and then awaits one round. The
 * run and the sign-in get their authenticator from the same helper, so both use the grant's token
 * store and the same scope; they differ in the browser callback they pass.
 */
#include "sync_device_run.hpp"

#include <gio/gio.h>

#include <chrono>
#include <cstdio>

#include "core/data/database/app_database.hpp"
#include "core/data/network/soup_http_client.hpp"
#include "core/providers/glib_timer_source.hpp"
#include "core/providers/provider_scope.hpp"
#include "core/providers/worker_task.hpp"
#include "features/backup/application/backup_service_provider.hpp"
#include "features/backup/data/cloud/desktop_drive_authenticator.hpp"
#include "features/backup/data/cloud/drive_api_client.hpp"
#include "features/backup/data/cloud/drive_sync_storage.hpp"
#include "features/backup/data/services/zip_backup_service.hpp"
#include "features/stats/application/device_identity_service.hpp"
#include "features/stats/data/sqlite_play_session_repository.hpp"
#include "features/sync/data/local_sync_cycle.hpp"
#include "features/sync/data/sync_restore_points.hpp"
#include "features/sync/data/sync_service.hpp"
#include "sync_device_library.hpp"

namespace bramet::tools {

namespace {

// The grant the app asks for when the library goes online.
constexpr const char* kSyncDeviceDriveScope = "https://www.googleapis.com/auth/drive.appdata";

// Uses the system clock because the value is counted from the epoch and keeps its meaning after a
// restart. It can step back when the machine's clock is set. The local cycle and the restore
// points both get this function, so they read the same time.
std::int64_t syncDeviceWallClockMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::shared_ptr<DesktopDriveAuthenticator> syncDeviceAuthenticator(SyncDeviceGrant& grant, const GoogleSettings& google,
                                                                   DesktopDriveAuthenticator::OpenBrowser browser) {
    DesktopDriveAuthenticator::Options options;
    options.oauthClient = {google.clientId, google.clientSecret};
    options.tokenStore = grant.tokens;
    options.httpClient = std::make_shared<SoupHttpClient>();
    options.openBrowser = std::move(browser);
    options.scopes = {kSyncDeviceDriveScope};
    options.authorizationBaseUrl = google.authorizationBaseUrl;
    options.tokenBaseUrl = google.tokenBaseUrl;
    return DesktopDriveAuthenticator::make(std::move(options));
}

}  // namespace

// ensure() runs before any rename, so there is an identity to compare with. A name equal to the
// stored one causes no write: with "Desk" stored and "Desk" asked for, rename() is not called.
Task<SyncDeviceIdentity> syncDeviceIdentity(SyncDeviceLibrary& library, std::optional<std::string> name) {
    auto identities = library.scope().share(deviceIdentityServiceProvider);
    if (!identities) throw std::runtime_error("the library has no settings row to keep a device identity in");
    auto ensuring = identities->ensure();
    DeviceIdentity identity = co_await ensuring;
    if (name && *name != identity.name) {
        auto renaming = identities->rename(*name);
        identity = co_await renaming;
    }
    co_return SyncDeviceIdentity{identity.id, identity.name};
}

// Members are destroyed in reverse order: the service goes first, then the restore points, while
// the play repository, timers, storage and cycle handed to them still exist. Keep anything they
// are built from declared above them.
struct SyncDeviceEngine::Parts {
    SyncDeviceRunOptions options;
    std::unique_ptr<LocalSyncCycle> cycle;
    std::shared_ptr<DriveSyncStorage> storage;
    GlibTimerSource timers;
    std::unique_ptr<SqlitePlaySessionRepository> plays;
    std::unique_ptr<SyncRestorePoints> points;
    std::unique_ptr<SyncService> service;
};

SyncDeviceEngine::SyncDeviceEngine(std::unique_ptr<Parts> parts) : _parts(std::move(parts)) {}
// Defined here because deleting the unique_ptr needs the complete Parts, which the header only
// declares.
SyncDeviceEngine::~SyncDeviceEngine() = default;

SyncService& SyncDeviceEngine::service() const { return *_parts->service; }
SyncRestorePoints& SyncDeviceEngine::points() const { return *_parts->points; }

// A static task instead of a public constructor, since reading the identity has to be awaited. The
// library and the grant are held by reference, so the caller keeps both alive until the task ends.
Task<std::shared_ptr<SyncDeviceEngine>> SyncDeviceEngine::open(SyncDeviceLibrary& library, SyncDeviceGrant& grant,
                                                               SyncDeviceRunOptions options) {
    auto identifying = syncDeviceIdentity(library, options.deviceName);
    const SyncDeviceIdentity identity = co_await identifying;
    // On the heap from the start: the cycle, timers and repository passed on below keep their
    // addresses when the parts move into the engine.
    auto parts = std::make_unique<Parts>();
    parts->options = options;
    parts->cycle = std::make_unique<LocalSyncCycle>(*library.blobs(), library.database(), identity.id,
                                                    &syncDeviceWallClockMs);
    // No browser: a run only uses the grant it has.
    auto authenticator =
        syncDeviceAuthenticator(grant, options.google, [](std::string) { return readyTask(false); });
    // The token callback owns a share of the authenticator, which therefore lives as long as the
    // client that asks it for tokens.
    auto client = std::make_shared<DriveApiClient>(
        std::make_shared<SoupHttpClient>(),
        [authenticator](bool force) { return authenticator->accessToken(force); }, options.google.driveBaseUrl);
    parts->storage = std::make_shared<DriveSyncStorage>(client);
    parts->plays = std::make_unique<SqlitePlaySessionRepository>(library.database());
    auto backups = library.scope().share(backupServiceProvider);
    // The worker's lambda takes its own share of the backup service, so the export can finish even
    // if this callback is gone by then.
    SyncService::SafetyBackup safetyBackup = [backups]() -> Task<void> {
        return runOnWorkerThread([backups] { (void)backups->exportBackup(BackupExportOptions{.includeAudio = false}); });
    };
    // The name is copied now, so a later rename shows only in an engine opened after it.
    SyncService::DeviceInfoSource deviceInfo = [name = identity.name]() {
        return readyTask(std::optional<SyncDeviceInfo>(SyncDeviceInfo{name, SyncDeviceKind::computer}));
    };
    // Gets a copy of deviceInfo, so this has to come before the service takes the original by
    // move. The service also needs the daily hook these points provide.
    parts->points = std::make_unique<SyncRestorePoints>(*parts->cycle, parts->storage, library.blobs(), deviceInfo,
                                                        &syncDeviceWallClockMs);
    SyncServiceOptions serviceOptions;
    serviceOptions.dailyRestorePoint = parts->points->dailyHook();
    parts->service = std::make_unique<SyncService>(library.blobs(), *parts->cycle, std::move(deviceInfo),
                                                   std::move(safetyBackup), parts->storage, parts->timers,
                                                   *parts->plays, std::move(serviceOptions));
    // The constructor is private, which rules out make_shared.
    co_return std::shared_ptr<SyncDeviceEngine>(new SyncDeviceEngine(std::move(parts)));
}

// The progress callback is always passed and stays silent unless verbose. It captures the flag by
// value, so it does not reach back into the engine.
Task<SyncReport> SyncDeviceEngine::round() {
    const bool verbose = _parts->options.verbose;
    return _parts->service->syncNow([verbose](const SyncProgress& progress) {
        if (verbose) std::fprintf(stderr, "%s\n", progress.toString().c_str());
    });
}

Task<SyncReport> runSyncDeviceRound(SyncDeviceLibrary& library, SyncDeviceGrant& grant, SyncDeviceRunOptions options) {
    auto opening = SyncDeviceEngine::open(library, grant, std::move(options));
    // Held in the coroutine until the round is over; the running task is declared later and so is
    // destroyed before the engine.
    const std::shared_ptr<SyncDeviceEngine> engine = co_await opening;
    auto running = engine->round();
    SyncReport report = co_await running;
    co_return report;
}

Task<bool> signInSyncDevice(SyncDeviceGrant& grant, const GoogleSettings& google) {
    // Decided by the authorization address alone; the token address is not looked at.
    const bool standIn = isLoopbackAddress(google.authorizationBaseUrl);
    auto http = std::make_shared<SoupHttpClient>();
    // The page the "browser" asked for: it is answered only once the sign-in
    // has exchanged the code, so it goes on while the sign-in waits.
    auto consent = std::make_shared<Task<HttpResponse>>();
    DesktopDriveAuthenticator::OpenBrowser browser = [standIn, http, consent](std::string url) -> Task<bool> {
        if (standIn) {
            // The stand-in's consent page sends its answer straight back to
            // the sign-in's own address on this machine.
            HttpRequest request;
            request.url = url;
            // Keeps the request on this machine: a redirect to any other host is not followed.
            request.allowRedirect = [](std::string_view to) { return isLoopbackAddress(to); };
            *consent = http->get(request);
            // Reports the page as opened without awaiting it. Awaiting here would block both
            // sides, as the page waits for the code exchange and the exchange waits for this
            // callback.
            return readyTask(true);
        }
        // Printed before the launch, so the address is at hand even when no browser starts.
        std::fprintf(stderr, "Open this address to sign in:\n%s\n", url.c_str());
        return readyTask(g_app_info_launch_default_for_uri(url.c_str(), nullptr, nullptr) != FALSE);
    };
    auto authenticator = syncDeviceAuthenticator(grant, google, std::move(browser));
    auto authorizing = authenticator->authorize();
    const bool signedIn = co_await authorizing;
    if (consent->valid()) {
        // The landing page's answer; its content does not matter here.
        try {
            (void)co_await *consent;
        } catch (const std::exception&) {
        }
    }
    co_return signedIn;
}

}  // namespace bramet::tools
