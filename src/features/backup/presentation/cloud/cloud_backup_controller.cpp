/*
 * Keeps the state of cloud backups and runs the Drive operations that change it. Loading,
 * connecting, disconnecting, deleting, downloading and signing in go through guarded(), which
 * raises the busy flag, runs the operation's body and turns an exception into the state's error.
 * Uploads go around it and may overlap the rest; one stopped for want of a network is remembered
 * and tried again when the network monitor signals a change. A shared flag, cleared by the
 * destructor, lets a resumed coroutine learn that the controller is gone.
 */
#include "features/backup/presentation/cloud/cloud_backup_controller.hpp"

#include <stdlib.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <memory>
#include <system_error>

#include "core/data/services/private_files.hpp"
#include "core/logging/app_logger.hpp"
#include "core/providers/analytics_providers.hpp"
#include "core/providers/app_providers.hpp"
#include "core/providers/worker_task.hpp"
#include "core/services/crash_reporting_service.hpp"
#include "core/utils/error_text.hpp"
#include "core/utils/main_thread_io.hpp"
#include "features/backup/application/cloud/cloud_providers.hpp"
#include "features/backup/application/cloud/google_settings.hpp"
#include "features/backup/data/cloud/cloud_backup_storage.hpp"
#include "features/backup/data/cloud/cloud_backup_sync_service.hpp"
#include "features/backup/data/cloud/drive_authenticator.hpp"
#include "features/backup/application/cloud/network_changes.hpp"
#include "features/stats/application/device_identity_service.hpp"
#include "features/settings/presentation/providers/app_settings_notifier.hpp"
#include "features/sync/presentation/sync_controller.hpp"

namespace bramet {

namespace {

// The kinds worth a crash report: the account's state, not the weather.
bool worthReporting(CloudBackupErrorType type) {
    return type == CloudBackupErrorType::notConnected || type == CloudBackupErrorType::permissionDenied ||
           type == CloudBackupErrorType::unknown;
}

std::optional<AppSettings> currentSettings(ProviderScope& scope) {
    auto settings = scope.share(appSettingsProvider);
    if (!settings) return std::nullopt;
    return settings->state().get().value();
}

// Each download gets a fresh folder of its own under `parent`: another
// instance of the app of this user (on another library) fetching an archive
// of the same name at the same moment must not write over the file this one
// is about to read. Folders of downloads older than a day, long read, go.
std::filesystem::path freshDownloadFolder(const std::filesystem::path& parent) {
    namespace fs = std::filesystem;
    noteBlockingIo("download folder");
    ensurePrivateTempFolder(parent.parent_path(), parent.filename().string());
    const auto dayAgo = fs::file_time_type::clock::now() - std::chrono::hours(24);
    std::error_code ignored;
    // A failed open gives the end iterator and a failed step sets `ignored`, so trouble in the
    // sweep ends it without an exception.
    for (fs::directory_iterator it(parent, ignored), end; !ignored && it != end; it.increment(ignored)) {
        std::error_code error;
        // last_write_time returns the earliest possible time when it fails, which would pass as
        // older than a day; the check of `error` after it keeps such a folder.
        if (it->is_directory(error) && it->last_write_time(error) < dayAgo && !error) fs::remove_all(it->path(), error);
    }
    // mkdtemp writes the chosen letters over the six X in place, so the pattern has to be a
    // writable buffer. It creates the folder with access for its owner only.
    std::string pattern = (parent / "XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw fs::filesystem_error("mkdtemp", parent, std::error_code(errno, std::generic_category()));
    }
    return pattern;
}

}  // namespace

CloudBackupController::CloudBackupController(ProviderScope& scope, TempFolder tempFolder)
    : _scope(scope), _tempFolder(std::move(tempFolder)) {
    if (!_tempFolder) _tempFolder = [] { return privateTemporaryFolder(); };
}

// Changes a copy and sets it once, so observers do not see half of a change.
void CloudBackupController::update(const std::function<void(CloudBackupState&)>& change) {
    CloudBackupState next = _state.get();
    change(next);
    _state.set(std::move(next));
}

bool CloudBackupController::libraryOnline() const {
    auto sync = _scope.share(syncControllerProvider);
    return sync && sync->value().enabled;
}

void CloudBackupController::report(const std::string& operation, const std::string& code) {
    if (auto crashes = _scope.share(crashReportingServiceProvider)) {
        crashes->recordHandledError("CloudBackup." + operation, code, "CloudBackupController." + operation);
    }
}

void CloudBackupController::reportIfWorthIt(const std::string& operation, const CloudBackupError& error) {
    if (!worthReporting(error.type())) return;
    report(operation, error.code().value_or(std::string(cloudBackupErrorTypeName(error.type()))));
}

// Cuts at the last slash of either kind: "a/b\c.bramet" gives "c.bramet", while "a/" leaves
// nothing and gets the fixed name.
std::string CloudBackupController::restoreFileName(const std::string& driveName) {
    const auto cut = driveName.find_last_of("/\\");
    std::string name = cut == std::string::npos ? driveName : driveName.substr(cut + 1);
    // Drive names are anyone's text: never a folder of ours.
    if (name.empty() || name == "." || name == "..") return "cloud_backup.bramet";
    return name;
}

// Runs `body` unless another guarded operation runs; true when it ran and
// succeeded. A failure becomes `error`, never the caller's.
template <>
Task<std::optional<bool>> CloudBackupController::guarded<bool>(std::string operation,
                                                              std::function<Task<bool>()> body) {
    // No await lies between this check and the raising of the flag, so on the one main thread two
    // operations cannot both pass.
    if (_state.get().busy) co_return std::nullopt;
    auto alive = _alive;
    update([](CloudBackupState& s) {
        s.busy = true;
        s.error.reset();
    });
    std::optional<CloudBackupError> failure;
    bool result = false;
    try {
        // A lambda coroutine reads its captures from the closure, not from its own frame; `body`
        // is a parameter of this coroutine and so outlives the run.
        auto running = body();
        result = co_await running;
    } catch (const CloudBackupError& error) {
        failure = error;
        if (*alive) reportIfWorthIt(operation, error);
    } catch (const std::exception& error) {
        const std::string code = "unexpected:" + errorTypeName(error);
        AppLogger::error("Cloud backup operation failed", error, "CloudBackup");
        if (*alive) report(operation, code);
        failure = CloudBackupError(CloudBackupErrorType::unknown, error.what(), code, std::current_exception());
    }
    if (!*alive) co_return std::nullopt;
    // Error and busy flag change together. With no failure the error is left alone, since the body
    // of load() may have set one itself.
    update([&](CloudBackupState& s) {
        if (failure) s.error = failure;
        s.busy = false;
    });
    // A failure and a busy refusal both come back empty; false is kept for a body that ran without
    // success, such as a sign-in that gave no account.
    if (failure) co_return std::nullopt;
    co_return result;
}

Task<void> CloudBackupController::reloadEntries() {
    auto alive = _alive;
    // Taken before the first await: if an upload's listing is number 4 and a deletion's starts as
    // 5, the reply to 4 no longer matches and is dropped.
    const int generation = ++_listGeneration;
    auto storage = _scope.share(cloudBackupStorageProvider);
    // A failed listing goes up to the caller; a failed quota request is swallowed below.
    auto listing = storage->list();
    auto entries = co_await listing;
    std::optional<CloudQuota> quota;
    // Tells a quota read as none, which replaces the old figure, from one that could not be read.
    bool quotaRead = false;
    try {
        auto asking = storage->quota();
        quota = co_await asking;
        quotaRead = true;
    } catch (const CloudBackupError&) {
        // The previous figure stays.
    }
    // The flag is tested first, as the counter is a member and may be gone.
    if (!*alive || generation != _listGeneration) co_return;
    update([&](CloudBackupState& s) {
        s.entries = std::move(entries);
        if (quotaRead) s.quota = quota;
    });
}

Task<void> CloudBackupController::load() {
    auto alive = _alive;
    auto settings = currentSettings(_scope);
    if (!settings || (!settings->cloudBackupProvider && !libraryOnline())) {
        // Resetting during another operation would clear its busy flag and let a further one start
        // beside it.
        if (!_state.get().busy) _state.set(CloudBackupState{});
        co_return;
    }
    auto running = guarded<bool>("load", [this, alive]() -> Task<bool> {
        auto storage = _scope.share(cloudBackupStorageProvider);
        std::optional<CloudAccount> account;
        try {
            auto asking = storage->currentAccount();
            account = co_await asking;
        } catch (const CloudBackupError& error) {
            // Handled here instead of in guarded(), a denied permission makes no crash report. The
            // state shrinks to the error, with busy still set until guarded() clears it.
            if (error.type() != CloudBackupErrorType::permissionDenied) throw;
            if (*alive) _state.set(CloudBackupState{.busy = true, .error = error});
            co_return true;
        }
        if (!*alive) co_return false;
        if (!account) {
            AppLogger::info("cloud_account_unresolved: nessun account dal sistema, impostazioni lasciate come sono",
                            "CloudBackup");
            _state.set(CloudBackupState{.busy = true});
            co_return true;
        }
        update([&](CloudBackupState& s) { s.account = account; });
        auto reloading = reloadEntries();
        co_await reloading;
        co_return true;
    });
    co_await running;
}

Task<void> CloudBackupController::connect() {
    auto alive = _alive;
    auto running = guarded<bool>("connect", [this, alive]() -> Task<bool> {
        auto storage = _scope.share(cloudBackupStorageProvider);
        auto signingIn = storage->connect();
        auto account = co_await signingIn;
        // A sign-in that ends without an account changes neither the settings nor the previous
        // account, and raises no error.
        if (!account || !*alive) co_return false;
        update([&](CloudBackupState& s) { s.account = account; });
        // Cloud backup is switched on before the listing, so a failure to list does not undo the
        // connection.
        if (auto settings = _scope.share(appSettingsProvider)) settings->setCloudBackupEnabled(true, "gdrive");
        auto reloading = reloadEntries();
        co_await reloading;
        co_return true;
    });
    co_await running;
}

Task<void> CloudBackupController::disconnect() {
    auto alive = _alive;
    auto running = guarded<bool>("disconnect", [this, alive]() -> Task<bool> {
        auto storage = _scope.share(cloudBackupStorageProvider);
        auto leaving = storage->disconnect();
        co_await leaving;
        if (!*alive) co_return false;
        // Reached only when the disconnect went through; a thrown error leaves account and
        // settings as they were. Busy stays set because guarded() is still running.
        _state.set(CloudBackupState{.busy = true});
        if (auto settings = _scope.share(appSettingsProvider)) settings->setCloudBackupEnabled(false);
        co_return true;
    });
    co_await running;
}

Task<CloudSyncOutcome> CloudBackupController::uploadArchive(std::string path, bool automatic) {
    auto alive = _alive;
    auto settings = currentSettings(_scope);
    if (!settings || !settings->cloudBackupEnabled) co_return CloudSyncOutcome::skipped(CloudSyncSkip::disabled);
    if (libraryOnline()) co_return CloudSyncOutcome::skipped(CloudSyncSkip::libraryOnline);
    auto identities = _scope.share(deviceIdentityServiceProvider);
    auto ensuring = identities->ensure();
    DeviceIdentity identity = co_await ensuring;
    if (!*alive) co_return CloudSyncOutcome::skipped(CloudSyncSkip::disabled);

    const auto slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    update([&](CloudBackupState& s) { s.uploadingName = name; });
    auto service = _scope.share(cloudBackupSyncServiceProvider);
    CloudSyncOutcome outcome;
    try {
        auto uploading = service->upload(path, identity, *settings);
        outcome = co_await uploading;
    } catch (...) {
        // Without this the state would go on naming an upload that has ended.
        if (*alive) update([](CloudBackupState& s) { s.uploadingName.reset(); });
        throw;
    }
    if (!*alive) co_return outcome;
    update([](CloudBackupState& s) { s.uploadingName.reset(); });
    if (outcome.skip == CloudSyncSkip::offline) {
        waitForNetwork(path, automatic);
    } else if (_waiting.erase(path) > 0) {
        // Sent, refused or no longer wanted (cloud backup switched off): it waits no more.
        update([&](CloudBackupState& s) { std::erase(s.waitingForNetwork, path); });
    }

    if (outcome.entry) {
        analyticsOf(&_scope)->track(AnalyticsEvent::backupDone,
                                    {{AnalyticsKey::to, "drive"}, {AnalyticsKey::autoBackup, automatic ? "1" : "0"}});
    }
    if (outcome.error) {
        // The count makes two identical failures in a row two different states, so an observer can
        // tell that a second one happened.
        update([&](CloudBackupState& s) {
            s.uploadFailure = outcome.error;
            s.uploadFailureCount += 1;
        });
    }
    // A skipped upload leaves the stored result of the last real one in place.
    if (outcome.entry || outcome.error) {
        if (auto holder = _scope.share(appSettingsProvider)) {
            holder->setCloudBackupResult(outcome.error ? std::optional<std::string>(outcome.error->message())
                                                       : std::nullopt,
                                         outcome.entry ? std::optional<DateTime>(DateTime::nowUtc()) : std::nullopt);
        }
    }
    if (outcome.entry) {
        // The archive is on Drive by now, so a failed refresh of the list is logged and the
        // outcome stays as it is.
        try {
            auto reloading = reloadEntries();
            co_await reloading;
        } catch (const CloudBackupError& error) {
            AppLogger::warning("Could not refresh cloud entries after upload: " + error.message(), "CloudBackup");
        }
    }
    co_return outcome;
}

void CloudBackupController::waitForNetwork(const std::string& path, bool automatic) {
    // A retry that is offline again finds its path already here, so the list gets no duplicate.
    if (_waiting.emplace(path, automatic).second) {
        update([&](CloudBackupState& s) { s.waitingForNetwork.push_back(path); });
    }
    if (_networkWatch.connected()) return;
    auto changes = _scope.share(networkChangesProvider);
    if (!changes) return;
    _networkWatch = changes->signalChanged().connect([this] { uploadWaiting(); });
}

void CloudBackupController::uploadWaiting() {
    std::erase_if(_retries, [](const Task<CloudSyncOutcome>& t) { return t.done(); });
    if (_waiting.empty()) {
        // waitForNetwork() connects again when another archive has to wait.
        _networkWatch.disconnect();
        return;
    }
    auto alive = _alive;
    // Loops over a copy because uploadArchive() erases from `_waiting` when an archive is settled.
    for (const auto& [path, automatic] : std::map<std::string, bool>(_waiting)) {
        // A change comes in bursts: one try at a time for each archive.
        if (!_retrying.insert(path).second) continue;
        auto retry = uploadArchive(path, automatic);
        // Frees the path for another try. If this one was offline again, the path is still in
        // `_waiting` and the next change picks it up.
        retry.onDone([this, alive, path = path] {
            if (*alive) _retrying.erase(path);
        });
        _retries.push_back(std::move(retry));
    }
}

// The list is read again only after the removal succeeded; a failed removal leaves the entries as
// they were.
Task<void> CloudBackupController::deleteEntry(CloudBackupEntry entry) {
    auto running = guarded<bool>("delete", [this, entry]() -> Task<bool> {
        auto storage = _scope.share(cloudBackupStorageProvider);
        auto removing = storage->remove(entry);
        co_await removing;
        auto reloading = reloadEntries();
        co_await reloading;
        co_return true;
    });
    co_await running;
}

Task<std::optional<std::string>> CloudBackupController::downloadForRestore(CloudBackupEntry entry) {
    // guarded() hands back only a bool, so the path travels through this shared slot.
    auto target = std::make_shared<std::optional<std::string>>();
    // Called below while the worker's lambda is built, thus on the main thread; only the resulting
    // path goes to the worker.
    auto folderOf = _tempFolder;
    auto running = guarded<bool>("download", [this, entry, target, folderOf]() -> Task<bool> {
        // Creating, scanning and clearing old folders touches the disk: off the main loop.
        auto preparing = runOnWorkerThread([parent = folderOf() / "cloud_restore"] { return freshDownloadFolder(parent); });
        const std::filesystem::path folder = co_await preparing;
        auto storage = _scope.share(cloudBackupStorageProvider);
        // The Drive name is reduced to a plain file name, so the file lands inside the fresh
        // folder.
        auto downloading = storage->download(entry, (folder / restoreFileName(entry.name)).string());
        *target = co_await downloading;
        co_return true;
    });
    auto ran = co_await running;
    if (!ran || !*ran) co_return std::nullopt;
    co_return *target;
}

Task<bool> CloudBackupController::authorizeDriveFile() {
    auto alive = _alive;
    auto running = guarded<bool>("authorizeDriveFile", [this]() -> Task<bool> {
        auto authenticator = _scope.share(driveAuthenticatorProvider);
        auto signingIn = authenticator->authorize();
        co_return co_await signingIn;
    });
    auto ran = co_await running;
    const bool authorized = ran && *ran;
    // load() is guarded too: started inside the body above, it would find the busy flag set and do
    // nothing.
    if (authorized && *alive) {
        auto loading = load();
        co_await loading;
    }
    // True tells of the sign-in alone; a load that failed leaves its error in the state.
    co_return authorized;
}

const Provider<CloudBackupController> cloudBackupProvider{
    "cloudBackup", [](ProviderScope& scope) { return std::make_shared<CloudBackupController>(scope); }};

const Provider<Observable<bool>> driveAvailableProvider{"driveAvailable", [](ProviderScope& scope) {
    return std::make_shared<Observable<bool>>(scope.get(googleSettingsProvider).available());
}};

const Provider<Observable<bool>> driveBackupsReachableProvider{
    "driveBackupsReachable", [](ProviderScope&) { return std::make_shared<Observable<bool>>(false); }};

}  // namespace bramet
