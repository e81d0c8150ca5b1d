/*
 * Wires the Drive features together out of providers. A token store feeds an authenticator, the
 * backup authenticator feeds the Drive client and the storage, and the storage feeds both the
 * upload service and the public library copy. Backups and sync go through the same builder with
 * their own scope, keyring key and report prefix, which keeps the two grants apart. Archive work
 * is posted to the backup worker and comes back as a task. The callbacks hold shared pointers to
 * the services they use, or reach them through the scope when called.
 */
#include "features/backup/application/cloud/cloud_providers.hpp"

#include "core/data/network/soup_http_client.hpp"
#include "core/data/services/private_files.hpp"
#include "core/platform/platform_channels.hpp"
#include "core/providers/package_info_provider.hpp"
#include "core/providers/worker_task.hpp"
#include "core/services/crash_reporting_service.hpp"
#include "features/backup/application/backup_service_provider.hpp"
#include "features/backup/data/services/zip_backup_service.hpp"
#include "features/backup/application/cloud/google_settings.hpp"
#include "features/backup/application/cloud/secure_refresh_token_store.hpp"
#include "features/backup/application/cloud/sign_in_address.hpp"
#include "features/backup/data/cloud/cloud_backup_sync_service.hpp"
#include "features/backup/data/cloud/desktop_drive_authenticator.hpp"
#include "features/backup/data/cloud/drive_api_client.hpp"
#include "features/backup/data/cloud/google_drive_backup_storage.hpp"
#include "features/backup/data/cloud/network_probe.hpp"
#include "core/utils/serial_worker.hpp"
#include "core/providers/post_back.hpp"
#include "core/data/database/app_database.hpp"
#include "core/data/database/app_tables.hpp"
#include "core/logging/app_logger.hpp"
#include "core/providers/app_providers.hpp"
#include "features/backup/data/cloud/public_library_copy_service.hpp"
#include "features/stats/application/device_identity_service.hpp"
#include "features/sync/data/key_value_sync_ui_memory_store.hpp"
#include "features/sync/data/sync_local_state_store.hpp"
#include "features/sync/presentation/sync_ui_memory_store_provider.hpp"

namespace bramet {

namespace {

// Two narrow scopes: backups are ordinary Drive files, limited to those the app made or was given,
// while sync data goes to the app's hidden data folder.
constexpr const char* kBackupScope = "https://www.googleapis.com/auth/drive.file";
constexpr const char* kSyncScope = "https://www.googleapis.com/auth/drive.appdata";

// Both grants are built here; only the store, the scope and the prefix differ. The prefix goes
// before the operation in a handled-error report, so "DriveAuthorization." and
// "SyncDriveAuthorization." tell which grant had the trouble.
std::shared_ptr<DriveAuthenticator> makeAuthenticator(ProviderScope& scope, std::shared_ptr<RefreshTokenStore> store,
                                                      std::string scopeName, std::string reasonPrefix) {
    const auto& google = scope.get(googleSettingsProvider);
    DesktopDriveAuthenticator::Options options;
    options.oauthClient = {google.clientId, google.clientSecret};
    options.tokenStore = std::move(store);
    options.httpClient = std::make_shared<SoupHttpClient>();
    options.openBrowser = scope.get(openInBrowserProvider);
    // The presenter is asked for only when a browser did not open; the scope
    // outlives the authenticators it holds.
    options.showAddress = [&scope](const std::string& url, std::function<void()> stop) {
        // A presenter that cannot be built, or that throws while showing, counts as no place to
        // show the address. The false tells the authenticator so, and the exception stays out of
        // the sign-in.
        try {
            scope.get(signInAddressPresenterProvider).show(url, std::move(stop));
            return true;
        } catch (const std::exception& e) {
            AppLogger::warning(std::string("no place to show the sign-in address: ") + e.what(), "DriveAuth");
            return false;
        }
    };
    options.hideAddress = [&scope] {
        try {
            scope.get(signInAddressPresenterProvider).hide();
        } catch (const std::exception&) {
            // Nothing was shown.
        }
    };
    // Taken while building and captured, so a report needs no lookup in the scope; the lambda
    // tests it for null before use.
    auto crashReports = scope.share(crashReportingServiceProvider);
    options.diagnostics = [crashReports, reasonPrefix](const std::string& operation, const std::string& code,
                                                       const std::string& stack) {
        if (crashReports) crashReports->recordHandledError(reasonPrefix + operation, code, stack);
    };
    options.scopes = {std::move(scopeName)};
    // Both addresses come from the settings, so a configured base address redirects the sign-in
    // page and the token requests together.
    options.authorizationBaseUrl = google.authorizationBaseUrl;
    options.tokenBaseUrl = google.tokenBaseUrl;
    return DesktopDriveAuthenticator::make(std::move(options));
}

}  // namespace

Task<NetworkKind> readPlatformNetwork() { return runOnWorkerThread([] { return readNetworkMonitor(); }); }

// The environment is read when this is first built, so a variable changed later has no effect
// while the app runs.
const Provider<GoogleSettings> googleSettingsProvider{
    "googleSettings", [](ProviderScope&) { return std::make_shared<GoogleSettings>(GoogleSettings::fromEnvironment()); }};

const Provider<OpenInBrowser> openInBrowserProvider{"openInBrowser", [](ProviderScope& scope) {
    auto channels = scope.share(platformChannelsProvider);
    return std::make_shared<OpenInBrowser>([channels](std::string url) {
        Completer<bool> opened;
        channels->invoke("bramet/url_launcher", {"launch", {{"url", url}}}, [opened](engine::MethodResponse r) mutable {
            // Only a successful response whose value is true counts as opened. An error or another
            // value answers false instead of failing the task, so the caller has one case to
            // handle.
            opened.complete(r.isSuccess() && r.value == true);
        });
        return opened.task();
    });
}};

// The two stores differ only in their key. Removing the token under one key leaves the other
// grant's token in place.
const Provider<RefreshTokenStore> driveTokenStoreProvider{"driveTokenStore", [](ProviderScope& scope) {
    return std::make_shared<SecureRefreshTokenStore>(scope.share(platformChannelsProvider),
                                                     SecureRefreshTokenStore::kBackupKey);
}};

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
        // The client gets its access tokens through the callback, with `force` passed on to the
        // authenticator. The storage below receives the same authenticator, so both work on the
        // one backup grant.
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
            Completer<BackupSummaryData> done;
            worker->post([backups, path, done]() mutable {
                auto value = backups->getZipContentSummary(path);
                // The value is carried back before the task completes, because the upload waiting
                // for it belongs to the main thread and not to the backup worker.
                postToMainLoop([done, value]() mutable { done.complete(value); });
            });
            return done.task();
        };
        auto packageInfo = scope.share(packageInfoProvider);
        return std::make_shared<CloudBackupSyncService>(
            scope.share(cloudBackupStorageProvider), std::move(summary), scope.get(networkProbeProvider),
            [packageInfo] {
                // Looked up at each call, so an upload made after the package info has arrived
                // uses it. While the state holds none, appVersionText() is the answer.
                const auto& info = packageInfo->state().get();
                return info ? info->version : std::string(appVersionText());
            });
    }};

const Provider<LibraryOnlineCheck> libraryOnlineActiveProvider{"libraryOnlineActive", [](ProviderScope& scope) {
    ProviderScope* s = &scope;
    // The check may be called after the scope is gone. The raw pointer is therefore used only once
    // this weak handle shows that the scope still exists; an expired scope answers false, as does
    // a missing database.
    std::weak_ptr<const void> scopeAlive = scope.lifetime();
    return std::make_shared<LibraryOnlineCheck>([s, scopeAlive]() -> Task<bool> {
        if (scopeAlive.expired()) return readyTask(false);
        auto database = s->share(appDatabaseProvider);
        if (!database) return readyTask(false);
        Completer<bool> answer;
        database->runThen(
            [](DatabaseSession& session) { return SyncLocalStateStore::isEnabled(session); },
            [answer](Outcome<bool> outcome) mutable {
                if (!outcome.ok()) {
                    try {
                        // Asking a failed outcome for its value throws the stored error, which is
                        // how its text reaches the log.
                        outcome.value();
                    } catch (const std::exception& e) {
                        AppLogger::warning(std::string("Could not read the sync state: ") + e.what(), "CloudBackup");
                    }
                }
                // ok() is tested first, so a failed outcome is not asked for its value again
                // outside the try and answers false.
                answer.complete(outcome.ok() && outcome.value());
            });
        return answer.task();
    });
}};

// Fills a Parts record with callbacks and shared services, through which the copy service reaches
// archives, Drive, the network and its stored state. It takes the backup grant's authenticator and
// storage, not the ones for sync.
const Provider<PublicLibraryCopyService> publicLibraryCopyServiceProvider{
    "publicLibraryCopyService", [](ProviderScope& scope) {
        ProviderScope* s = &scope;
        auto backups = scope.share(backupServiceProvider);
        auto worker = scope.share(backupWorkerProvider);
        auto memory = scope.share(syncUiMemoryStoreProvider);
        auto identities = scope.share(deviceIdentityServiceProvider);
        auto packageInfo = scope.share(packageInfoProvider);
        auto crashReports = scope.share(crashReportingServiceProvider);
        PublicLibraryCopyService::Parts parts;
        parts.available = false;
        parts.signIn = scope.share(driveAuthenticatorProvider);
        parts.storage = scope.share(cloudBackupStorageProvider);
        // The provider is looked up in the scope when the question is asked, and the check it
        // holds reads the database anew, so a library switched on or off in the meantime is
        // noticed.
        parts.libraryOnline = [s] { return s->get(libraryOnlineActiveProvider)(); };
        parts.probe = scope.get(networkProbeProvider);
        // The archive is written like any backup, then moved into the app's
        // private temp folder: it is not one of this device's backups, and
        // lives only for the upload.
        parts.writeArchive = [backups, worker] {
            // The job goes through the backup worker's queue, so this export does not run
            // alongside a backup or restore posted there. The whole move is part of the same job,
            // which keeps the file work off the main loop.
            return runThrough([worker](std::function<void()> job) { worker->post(std::move(job)); },
                              [backups]() -> std::string {
                                  const auto written = backups->exportBackup(BackupExportOptions{.includeAudio = false});
                                  const std::filesystem::path from(written.path);
                                  const auto folder = privateTemporaryFolder() / "public_copy";
                                  // The archive keeps its file name: an export written as
                                  // backups/a.zip ends up as public_copy/a.zip inside the private
                                  // temporary folder.
                                  const auto to = folder / from.filename();
                                  try {
                                      // Inside the try because the archive has already been
                                      // exported by now: if the folder cannot be made, the handler
                                      // still removes it from the backups.
                                      ensurePrivateTempFolder(privateTemporaryFolder(), "public_copy");
                                      std::error_code renamed;
                                      // The error_code form reports a failed rename instead of
                                      // throwing, which leaves room for the copy below. A rename
                                      // cannot cross file systems, and the temporary folder may
                                      // well be on another one.
                                      std::filesystem::rename(from, to, renamed);
                                      if (renamed) {
                                          // Another file system: copy, then drop the original.
                                          std::filesystem::copy_file(
                                              from, to, std::filesystem::copy_options::overwrite_existing);
                                          // Reached only once the copy is complete, so the
                                          // original is not lost to a copy that failed halfway. If
                                          // this removal throws, the handler drops both files.
                                          std::filesystem::remove(from);
                                      }
                                  } catch (...) {
                                      // Never left among this device's backups, nor half-copied.
                                      std::error_code ignored;
                                      // The error_code forms keep the cleanup from throwing over
                                      // the failure being handled. A path that does not exist is
                                      // no error to them, so both calls fit whichever step failed.
                                      std::filesystem::remove(from, ignored);
                                      std::filesystem::remove(to, ignored);
                                      // The caller gets the first failure, not a path to a file
                                      // that was just removed.
                                      throw;
                                  }
                                  return to.string();
                              });
        };
        // The summary opens the archive too, so it takes its turn on the same worker as the
        // export.
        parts.readSummary = [backups, worker](std::string path) {
            return runThrough([worker](std::function<void()> job) { worker->post(std::move(job)); },
                              [backups, path] { return backups->getZipContentSummary(path); });
        };
        parts.identity = [identities] { return identities->ensure(); };
        parts.appVersion = [packageInfo] {
            // The same fallback as for the upload service, wrapped in a ready task because this
            // callback has to return one.
            const auto& info = packageInfo->state().get();
            return readyTask(info ? info->version : std::string(appVersionText()));
        };
        parts.loadLastCopy = [memory] { return memory->loadPublicCopyLastAt(); };
        parts.saveLastCopy = [memory](DateTime time) { return memory->savePublicCopyLastAt(time); };
        parts.reportFailure = [crashReports](const std::string& reason, const std::string& code,
                                             const std::string& stack) {
            if (crashReports) crashReports->recordHandledError(reason, code, stack);
        };
        return std::make_shared<PublicLibraryCopyService>(std::move(parts));
    }};

}  // namespace bramet
