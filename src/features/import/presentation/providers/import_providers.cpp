/*
 * Wires the import services together: the providers build their objects from others found in the
 * given scope. ChordPro and PDF imports share one file chooser and one file service, while the
 * SongBook Pro import joins a backup reader, the backup service and the backup worker. Objects
 * taken with `get` are borrowed and must outlive the service; those taken with `share` are kept
 * alive by it.
 */
#include "features/import/presentation/providers/import_providers.hpp"

#include "core/providers/analytics_providers.hpp"
#include "core/providers/app_providers.hpp"
#include "core/utils/app_data_directory.hpp"
#include "core/utils/serial_worker.hpp"
#include "features/backup/application/backup_service_provider.hpp"
#include "features/backup/data/services/zip_backup_service.hpp"
#include "features/import/data/songbook_pro_backup_reader.hpp"
#include "core/providers/sync_holds_provider.hpp"
#include "features/settings/presentation/providers/app_settings_notifier.hpp"
#include "core/providers/app_data_folder_provider.hpp"

namespace bramet {

const Provider<FileService> importFileServiceProvider{"importFileService", [](ProviderScope& scope) {
    // The folder is looked up once, when the service is built; the callback returns that same
    // value each time.
    return std::make_shared<LocalFileService>(scope.get(importFileChooserProvider), [folder = appDataFolderOf(scope)] { return folder; });
}};

const Provider<ChordProImportService> chordProImportServiceProvider{
    "chordProImportService", [](ProviderScope& scope) {
        ChordProImportService::Dependencies d;
        d.chooser = &scope.get(importFileChooserProvider);
        d.files = &scope.get(importFileServiceProvider);
        d.database = &scope.get(appDatabaseProvider);
        auto* settings = &scope.get(appSettingsProvider);
        // Read at each call, so the caller sees the settings of that moment and not those of the
        // service's creation.
        d.settings = [settings]() -> std::optional<AppSettings> { return settings->state().get().value(); };
        d.temporaryFolder = &privateTemporaryFolder;
        d.reports = importReportsOf(scope);
        return std::make_shared<ChordProImportService>(std::move(d));
    }};

const Provider<PdfImportService> pdfImportServiceProvider{"pdfImportService", [](ProviderScope& scope) {
    return std::make_shared<PdfImportService>(scope.get(importFileChooserProvider), scope.get(importFileServiceProvider),
                                              nullptr, importReportsOf(scope));
}};

// Offered under the interface type, so another reader can take its place without a change to the
// service below.
const Provider<SongbookProImporter> songbookProImporterProvider{
    "songbookProImporter", [](ProviderScope&) { return std::make_shared<SongbookProBackupReader>(); }};

const Provider<SongbookProImportService> songbookProImportServiceProvider{
    "songbookProImportService", [](ProviderScope& scope) {
        // Imports queue with the backups and restores on their worker.
        std::shared_ptr<SerialWorker> worker = scope.share(backupWorkerProvider);
        SongbookProImportService::Dependencies d;
        d.importer = scope.share(songbookProImporterProvider);
        d.backups = scope.share(backupServiceProvider);
        d.database = &scope.get(appDatabaseProvider);
        d.holds = &scope.get(syncHoldsProvider);
        // The callback holds the worker by shared pointer, so the worker lives at least as long as
        // the callback does.
        d.post = [worker](std::function<void()> job) { worker->post(std::move(job)); };
        return std::make_shared<SongbookProImportService>(std::move(d));
    }};

}  // namespace bramet
