#include "features/backup/presentation/widgets/backup_point_actions.hpp"

#include "core/presentation/widgets/confirm_sheet.hpp"
#include "core/presentation/widgets/snack_bar_host.hpp"
#include "features/backup/presentation/providers/backup_provider.hpp"
#include "features/backup/presentation/widgets/restore_sheet.hpp"
#include "features/backup/presentation/cloud/cloud_backup_controller.hpp"
#include "l10n/pick.hpp"

namespace bramet {

void BackupPointActions::run(const BackupPoint& point, BackupPointAction action) const {
    switch (action) {
        case BackupPointAction::remove: remove(point); break;
        case BackupPointAction::share:
            if (point.local) controller.shareFile(point.local->path);
            break;
        case BackupPointAction::restore: restore(point); break;
    }
}

void BackupPointActions::startRestoreFlow(const std::string& archivePath, bool catchUp) const {
    auto* snackBarsPtr = &snackBars;
    auto* timersPtr = &timers;
    auto texts = l10n;
    auto shown = alive;
    showRestoreSheet(sheets, l10n, controller,
                     RestoreSheetRequest{.archivePath = archivePath,
                                         .catchUp = catchUp,
                                         .clock = clock,
                                         .sync = sync,
                                         .onPreviewFailed = [snackBarsPtr, timersPtr, texts, shown](const std::string& error) {
                                             if (!*shown) return;
                                             SnackBar bar;
                                             bar.text = error.empty() ? pick(texts(), {"An error occurred",
                                                                                       "Se ha producido un error",
                                                                                       "Si è verificato un errore"})
                                                                      : error;
                                             bar.actionLabel = "OK";
                                             bar.onAction = [] {};
                                             showAutoSnackBar(*snackBarsPtr, *timersPtr, std::move(bar));
                                         }});
}

void BackupPointActions::restore(const BackupPoint& point) const {
    if (point.local) {
        startRestoreFlow(point.local->path);
        return;
    }
    if (!point.cloud) return;
    const auto& meta = point.cloud->metadata;
    const auto own = ownDeviceId();
    // Another device's archive: what was deleted here after it stays deleted.
    const bool catchUp = meta && (!own || meta->deviceId != *own);
    auto self = *this;
    auto download = [self, entry = *point.cloud, catchUp] {
        auto task = self.cloud.downloadForRestore(entry);
        auto shown = self.alive;
        task.onDone([self, task, shown, catchUp] {
            if (!*shown || task.failed()) return;
            if (const auto& path = task.result()) self.startRestoreFlow(*path, catchUp);
        });
    };
    if (!catchUp) {
        download();
        return;
    }
    const auto& l = l10n();
    const std::string device =
        meta->deviceName.empty() ? pick(l, {"Unknown origin", "Origen desconocido", "Provenienza sconosciuta"})
                                 : meta->deviceName;
    showConfirmSheet(sheets, l,
                     ConfirmSheet{.title = pick(l, {"Catch up to this device", "Igualar a este dispositivo",
                                                    "Allinea a questo dispositivo"}),
                                  .message = pick(l, {"This backup comes from " + device +
                                                          ". Songs you deleted here after it was made will not come back.",
                                                      "Esta copia viene de " + device +
                                                          ". Las canciones que hayas eliminado aquí después de crearla no volverán.",
                                                      "Questo backup viene da " + device +
                                                          ". I brani che hai cancellato qui dopo che è stato fatto non torneranno indietro."}),
                                  .confirmLabel = pick(l, {"Confirm", "Confirmar", "Conferma"})})
        .then(host, [download, shown = alive](bool yes) {
            if (yes && *shown) download();
        });
}

void BackupPointActions::remove(const BackupPoint& point) const {
    const auto& l = l10n();
    const std::string where = point.local && point.cloud
                                  ? pick(l, {"Device and Drive", "Dispositivo y Drive", "Dispositivo e Drive"})
                              : point.cloud ? pick(l, {"On Drive", "En Drive", "Su Drive"})
                                            : pick(l, {"On the device", "En el dispositivo", "Sul dispositivo"});
    auto self = *this;
    showConfirmSheet(sheets, l,
                     ConfirmSheet{.title = pick(l, {"Delete this backup?", "¿Eliminar esta copia de seguridad?",
                                                    "Eliminare questo backup?"}),
                                  .message = where,
                                  .confirmLabel = pick(l, {"Delete", "Eliminar", "Elimina"}),
                                  .destructive = true})
        .then(host, [self, point](bool yes) {
            if (!yes || !*self.alive) return;
            Task<> local = point.local ? self.controller.deleteBackup(point.local->path) : readyTask();
            if (point.cloud) self.cloud.deleteEntry(*point.cloud);
            auto shown = self.alive;
            auto reload = self.reload;
            auto* snackBarsPtr = &self.snackBars;
            auto* timersPtr = &self.timers;
            auto texts = self.l10n;
            local.onDone([shown, reload, local, snackBarsPtr, timersPtr, texts] {
                if (!*shown) return;
                if (local.failed()) {
                    // The cause (a file the app may not remove, a folder it
                    // cannot write) is in the log.
                    SnackBar bar;
                    bar.text = pick(texts(), {"Error: the backup could not be deleted. Check that its folder can be "
                                              "written to, then try again.",
                                              "Error: no se ha podido eliminar la copia de seguridad. Comprueba que "
                                              "se puede escribir en su carpeta y vuelve a intentarlo.",
                                              "Errore: non è stato possibile eliminare il backup. Controlla che la "
                                              "sua cartella sia scrivibile e riprova."});
                    bar.actionLabel = "OK";
                    bar.onAction = [] {};
                    showAutoSnackBar(*snackBarsPtr, *timersPtr, std::move(bar));
                }
                if (reload) reload();
            });
        });
}

}  // namespace bramet
