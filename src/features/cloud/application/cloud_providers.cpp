/*
 * Builds the Google Drive backup feature out of providers that fetch one another from the scope.
 * One helper makes two separate sign-ins, for backups and for sync, which differ in scope, token
 * store and error prefix. On the backup side, calls go from the sync service to the storage, then
 * to the Drive client, which asks the backup authenticator for a token before it can reach Drive.
 * Archive summaries and network reads run on other threads, and their answers come back as tasks.
 */
#include "features/cloud/application/cloud_providers.hpp"

#include "core/data/network/soup_http_client.hpp"
#include "core/platform/platform_channels.hpp"
#include "core/providers/package_info_provider.hpp"
#include "core/providers/worker_task.hpp"
#include "core/services/crash_reporting_service.hpp"
#include "features/backup/application/backup_service_provider.hpp"
#include "features/backup/data/services/zip_backup_service.hpp"
#include "features/cloud/application/google_settings.hpp"
#include "features/cloud/application/secure_refresh_token_store.hpp"
#include "features/cloud/data/cloud_backup_sync_service.hpp"
#include "features/cloud/data/desktop_drive_authenticator.hpp"
#include "features/cloud/data/drive_api_client.hpp"
#include "features/cloud/data/google_drive_backup_storage.hpp"
#include "features/cloud/data/network_probe.hpp"
#include "core/utils/serial_worker.hpp"
#include "core/providers/post_back.hpp"

namespace bramet {

namespace {

// Drive grants this scope per file: it covers files the app created or the user opened with it,
// not the rest of the Drive.
constexpr const char* kBackupScope = "https://www.googleapis.com/auth/drive.file";
// This scope covers the application's own hidden data folder, which does not appear among the
// user's files, so the two sign-ins need separate tokens.
constexpr const char* kSyncScope = "https://www.googleapis.com/auth/drive.appdata";

// Store, scope and prefix are what tell the two sign-ins apart; client credentials, base URLs and
// the browser opener are the same for both.
std::shared_ptr<DriveAuthenticator> makeAuthenticator(ProviderScope& scope, std::shared_ptr<RefreshTokenStore> store,
                                                      std::string scopeName, std::string reasonPrefix) {
    const auto& google = scope.get(googleSettingsProvider);
    DesktopDriveAuthenticator::Options options;
    options.oauthClient = {google.clientId, google.clientSecret};
    options.tokenStore = std::move(store);
    options.httpClient = std::make_shared<SoupHttpClient>();
    options.openBrowser = scope.get(openInBrowserProvider);
    auto crashReports = scope.share(crashReportingServiceProvider);
    // The callback holds a share of the crash service, so it can still report after this function
    // returns. The prefix shows which sign-in failed: an operation "refresh" on the sync side is
    // recorded as "SyncDriveAuthorization.refresh".
    options.diagnostics = [crashReports, reasonPrefix](const std::string& operation, const std::string& code,
                                                       const std::string& stack) {
        if (crashReports) crashReports->recordHandledError(reasonPrefix + operation, code, stack);
    };
    options.scopes = {std::move(scopeName)};
    options.authorizationBaseUrl = google.authorizationBaseUrl;
    options.tokenBaseUrl = google.tokenBaseUrl;
    return DesktopDriveAuthenticator::make(std::move(options));
}

}  // namespace

// Reads the monitor on a worker thread, so the calling loop does not wait for it.
Task<NetworkKind> readPlatformNetwork() { return runOnWorkerThread([] { return readNetworkMonitor(); }); }

const Provider<GoogleSettings> googleSettingsProvider{
    "googleSettings", [](ProviderScope&) { return std::make_shared<GoogleSettings>(GoogleSettings::fromEnvironment()); }};

const Provider<OpenInBrowser> openInBrowserProvider{"openInBrowser", [](ProviderScope& scope) {
    auto channels = scope.share(platformChannelsProvider);
    // The task gives true only when the channel succeeds and its value is true. A failed call, or
    // a success with another value, gives false, so callers have one negative case to handle.
    return std::make_shared<OpenInBrowser>([channels](std::string url) {
        Completer<bool> opened;
        channels->invoke("bramet/url_launcher", {"launch", {{"url", url}}}, [opened](engine::MethodResponse r) mutable {
            opened.complete(r.isSuccess() && r.value == true);
        });
        return opened.task();
    });
}};

const Provider<RefreshTokenStore> driveTokenStoreProvider{"driveTokenStore", [](ProviderScope& scope) {
    return std::make_shared<SecureRefreshTokenStore>(scope.share(platformChannelsProvider),
                                                     SecureRefreshTokenStore::kBackupKey);
}};

// Same store class as for backups but under the sync key, so each sign-in looks up its own refresh
// token.
const Provider<RefreshTokenStore> syncDriveTokenStoreProvider{"syncDriveTokenStore", [](ProviderScope& scope) {
    return std::make_shared<SecureRefreshTokenStore>(scope.share(platformChannelsProvider),
                                                     SecureRefreshTokenStore::kSyncKey);
}};

const Provider<DriveAuthenticator> driveAuthenticatorProvider{"driveAuthenticator", [](ProviderScope& scope) {
    return makeAuthenticator(scope, scope.share(driveTokenStoreProvider), kBackupScope, "DriveAuthorization.");
}};

const Provider<DriveAuthenticator> syncDriveAuthenticatorProvider{
    "syncDriveAuthenticator", [](ProviderScope& scope) {
        return makeAuthenticator(scope, scope.share(syncDriveTokenStoreProvider), kSyncScope,
                                 "SyncDriveAuthorization.");
    }};

const Provider<CloudBackupStorage> cloudBackupStorageProvider{
    "cloudBackupStorage", [](ProviderScope& scope) -> std::shared_ptr<CloudBackupStorage> {
        auto authenticator = scope.share(driveAuthenticatorProvider);
        // The client asks for a token through the authenticator at each need and passes `force`
        // on, so it holds no token of its own here. Storage and client share the same
        // authenticator.
        auto client = std::make_shared<DriveApiClient>(
            std::make_shared<SoupHttpClient>(),
            [authenticator](bool force) { return authenticator->accessToken(force); },
            scope.get(googleSettingsProvider).driveBaseUrl);
        return std::make_shared<GoogleDriveBackupStorage>(authenticator, client);
    }};

const Provider<NetworkProbe> networkProbeProvider{
    "networkProbe", [](ProviderScope&) { return std::make_shared<NetworkProbe>([] { return readPlatformNetwork(); }); }};

const Provider<CloudBackupSyncService> cloudBackupSyncServiceProvider{
    "cloudBackupSyncService", [](ProviderScope& scope) {
        auto backups = scope.share(backupServiceProvider);
        auto worker = scope.share(backupWorkerProvider);
        // The summary opens the archive: on the backup thread, answered here.
        CloudBackupSyncService::ReadSummary summary = [backups, worker](std::string path) {
            // The worker lambda and the main loop lambda carry copies of this Completer, and both
            // stand for the one task returned below.
            Completer<BackupSummaryData> done;
            worker->post([backups, path, done]() mutable {
                auto value = backups->getZipContentSummary(path);
                postToMainLoop([done, value]() mutable { done.complete(value); });
            });
            return done.task();
        };
        auto packageInfo = scope.share(packageInfoProvider);
        return std::make_shared<CloudBackupSyncService>(
            scope.share(cloudBackupStorageProvider), std::move(summary), scope.get(networkProbeProvider),
            [packageInfo] {
                // Read at each call, not when the service is built, because the package info may
                // still be loading then; until it is there, the built-in version text serves.
                const auto& info = packageInfo->state().get();
                return info ? info->version : std::string(appVersionText());
            });
    }};

}  // namespace bramet
