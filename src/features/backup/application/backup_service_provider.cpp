/*
 * Builds the three shared objects behind backup and restore: the archive service, the chooser for
 * picking an archive and the thread for the blocking work. Nothing here ties them together, so a
 * caller takes both the service and the worker from the scope and posts the service's calls
 * itself.
 */
#include "features/backup/application/backup_service_provider.hpp"

#include <gtkmm/window.h>

#include "core/data/database/app_database.hpp"
#include "core/presentation/root_overlay.hpp"
#include "core/services/native_file_chooser.hpp"
#include "core/providers/app_data_folder_provider.hpp"
#include "core/providers/app_providers.hpp"
#include "core/utils/app_version.hpp"
#include "core/utils/serial_worker.hpp"
#include "features/backup/data/services/zip_backup_service.hpp"

namespace bramet {

const Provider<ZipBackupService> backupServiceProvider{
    "backupService", [](ProviderScope& scope) {
        return std::make_shared<ZipBackupService>(
            scope.get(appDatabaseProvider),
            ZipBackupServiceOptions{.appDataFolder = appDataFolderOf(scope),
                                    .temporaryFolder = privateTemporaryFolder(),
                                    .appVersion = std::string(appVersionText())});
    }};

const Provider<FileChooser> backupFileChooserProvider{"backupFileChooser", [](ProviderScope& scope) {
    // The parent window is looked up when the chooser is built, not each time it opens. A top
    // level that is no Gtk::Window gives the chooser a null parent.
    auto* top = dynamic_cast<Gtk::Window*>(scope.get(rootOverlayProvider).get_toplevel());
    return std::make_shared<NativeFileChooser>(top ? top->gobj() : nullptr);
}};

const Provider<SerialWorker> backupWorkerProvider{
    "backupWorker", [](ProviderScope&) -> std::shared_ptr<SerialWorker> { return std::make_shared<ThreadSerialWorker>(); }};

}  // namespace bramet
