/*
 * Builds the functions through which the backup page reaches cloud backups, and the coroutines
 * behind two of them. The upload and download hooks start a coroutine that works through the cloud
 * backup controller, then tells a failure in a snack bar or hands on the local path. Their tasks
 * sit in one static list, so they outlive the page, and each checks that the scope still lives
 * before using it after an await. The subtitle and list hooks read the controller's state at the
 * moment they are called.
 */
#include "features/backup/presentation/cloud/backup_cloud_hooks.hpp"

#include "core/logging/app_logger.hpp"
#include "core/presentation/widgets/overlay_hosts.hpp"
#include "core/presentation/widgets/snack_bar_host.hpp"
#include "core/providers/app_providers.hpp"
#include "features/backup/presentation/cloud/cloud_backup_controller.hpp"
#include "features/backup/presentation/cloud/cloud_backup_sheet.hpp"
#include "features/backup/presentation/cloud/cloud_error_message.hpp"
#include "l10n/app_messages_provider.hpp"
#include "l10n/pick.hpp"

namespace bramet {

namespace {

void tellCloud(ProviderScope& scope, const CloudBackupError& error);

// Keeps an upload running after the page that started it is gone.
Task<void> uploadAndTell(ProviderScope& scope, std::weak_ptr<const void> scopeAlive, std::string path) {
    auto& controller = scope.get(cloudBackupProvider);
    CloudSyncOutcome outcome;
    try {
        auto uploading = controller.uploadArchive(path);
        outcome = co_await uploading;
    } catch (const std::exception& error) {
        AppLogger::error("Cloud upload after backup failed", error, "CloudBackup");
        co_return;
    }
    // The scope may have been torn down during the upload; nothing below may use it unless this
    // check passes.
    if (scopeAlive.expired()) co_return;
    if (outcome.skip == CloudSyncSkip::offline) {
        const auto& l = scope.get(appMessagesProvider).current();
        auto& host = scope.get(snackBarHostProvider);
        // "Uploading to Drive..." would stand for its whole time over what is true.
        if (host.currentText() == pick(l, {"Backup saved on the device. Uploading to Drive...",
                                           "Copia guardada en el dispositivo. Subiendo a Drive...",
                                           "Backup salvato sul dispositivo. Caricamento su Drive in corso..."})) {
            // The match is on the whole sentence in the current language, so a different message
            // on show is left in place.
            host.swipeCurrent();
        }
        SnackBar bar;
        bar.text = pick(l, {"No network: the backup goes to Drive as soon as the network is back.",
                            "Sin red: la copia se subirá a Drive en cuanto vuelva la red.",
                            "Nessuna rete: il backup andrà su Drive appena torna la rete."});
        bar.actionLabel = "OK";
        bar.onAction = [] {};
        showAutoSnackBar(scope.get(snackBarHostProvider), scope.get(timerSourceProvider), std::move(bar));
        co_return;
    }
    // A success and the other kinds of skip end without a message.
    if (!outcome.error) co_return;
    tellCloud(scope, *outcome.error);
}

void tellCloud(ProviderScope& scope, const CloudBackupError& error) {
    SnackBar bar;
    bar.text = cloudErrorMessage(error, scope.get(appMessagesProvider).current());
    bar.actionLabel = "OK";
    bar.onAction = [] {};
    showAutoSnackBar(scope.get(snackBarHostProvider), scope.get(timerSourceProvider), std::move(bar));
}

Task<void> downloadAndThen(ProviderScope& scope, std::weak_ptr<const void> scopeAlive, CloudBackupEntry entry,
                           std::function<void(std::string)> then) {
    auto& controller = scope.get(cloudBackupProvider);
    auto downloading = controller.downloadForRestore(std::move(entry));
    auto path = co_await downloading;
    // Neither the controller nor the page's callback is touched once the scope is gone.
    if (scopeAlive.expired()) co_return;
    if (path) {
        then(*path);
    } else if (controller.value().error) {
        // A download refused because another operation runs also yields no path; with no error in
        // the state, nothing is shown.
        tellCloud(scope, *controller.value().error);
    }
}

}  // namespace

BackupCloudHooks backupCloudHooks(ProviderScope& scope) {
    BackupCloudHooks hooks;
    // openDriveSheet stays empty, and driveOffered() answers false from that alone.
    if (!scope.get(driveAvailableProvider).get()) return hooks;
    auto& controller = scope.get(cloudBackupProvider);
    // Static, so the tasks belong to no page and every call of this function shares the list; the
    // lambdas below reach it without a capture.
    static std::vector<Task<void>> running;
    // The page's first show reads the account once.
    running.push_back(controller.load());
    ProviderScope* where = &scope;
    hooks.openDriveSheet = [where] { showCloudBackupSheet(*where); };
    // The first case that holds wins: a running upload hides waiting archives, and those hide the
    // account. With "a.bramet" uploading, English shows "Uploading a.bramet…".
    hooks.driveSubtitle = [&controller](const AppLocalizations& l) {
        const auto& state = controller.value();
        if (state.uploadingName) {
            return pick(l, {"Uploading ", "Subiendo ", "Caricamento di "}) + *state.uploadingName + "…";
        }
        if (!state.waitingForNetwork.empty()) {
            return pick(l, {"Waiting for the network to upload", "Esperando la red para subir",
                            "In attesa della rete per caricare"});
        }
        if (state.account) return state.account->emailAddress;
        return pick(l, {"Not connected", "No conectado", "Non collegato"});
    };
    hooks.watch = [&controller](std::function<void()> changed) {
        // The signal carries the new state, which the callback does not take; the returned
        // connection lets the caller stop listening.
        return controller.state().signalChanged().connect([changed](const CloudBackupState&) { changed(); });
    };
    hooks.uploadArchive = [where, alive = scope.lifetime()](std::string path) {
        // Finished tasks are dropped before a new one is added, so the list does not grow with
        // every backup.
        std::erase_if(running, [](const Task<void>& t) { return t.done(); });
        running.push_back(uploadAndTell(*where, alive, std::move(path)));
    };
    hooks.driveEntries = [&controller] { return controller.value().entries; };
    hooks.waitingForNetwork = [&controller] { return controller.value().waitingForNetwork; };
    hooks.downloadForRestore = [where, alive = scope.lifetime()](CloudBackupEntry entry,
                                                                 std::function<void(std::string)> then) {
        std::erase_if(running, [](const Task<void>& t) { return t.done(); });
        running.push_back(downloadAndThen(*where, alive, std::move(entry), std::move(then)));
    };
    return hooks;
}

}  // namespace bramet
