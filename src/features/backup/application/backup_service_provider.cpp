#include "features/backup/application/backup_service_provider.hpp"

#include "core/data/database/app_database.hpp"
#include "core/providers/app_providers.hpp"
#include "core/utils/app_data_directory.hpp"
#include "core/utils/app_version.hpp"
#include "core/utils/serial_worker.hpp"
#include "features/backup/data/services/zip_backup_service.hpp"

namespace bramet {

const Provider<ZipBackupService> backupServiceProvider{
    "backupService", [](ProviderScope& scope) {
        return std::make_shared<ZipBackupService>(
            scope.get(appDatabaseProvider),
            ZipBackupServiceOptions{.appDataFolder = appDataDirectory(),
                                    .temporaryFolder = privateTemporaryFolder(),
                                    .appVersion = std::string(kAppVersion)});
    }};

const Provider<SerialWorker> backupWorkerProvider{
    "backupWorker", [](ProviderScope&) -> std::shared_ptr<SerialWorker> { return std::make_shared<ThreadSerialWorker>(); }};

}  // namespace bramet
