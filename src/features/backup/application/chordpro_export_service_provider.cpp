/*
 * Builds the ChordPro export from the main database and the private temporary folder, and hands it
 * out under its abstract type, so callers depend on ChordProExportService and not on the zip
 * class.
 */
#include "features/backup/application/chordpro_export_service_provider.hpp"

#include "core/data/database/app_database.hpp"
#include "core/providers/app_providers.hpp"
#include "features/backup/data/services/zip_chordpro_export_service.hpp"

namespace bramet {

const Provider<ChordProExportService> chordProExportServiceProvider{
    "chordProExportService", [](ProviderScope& scope) -> std::shared_ptr<ChordProExportService> {
        return std::make_shared<ZipChordProExportService>(
            scope.get(appDatabaseProvider),
            ZipChordProExportServiceOptions{.temporaryFolder = privateTemporaryFolder()});
    }};

}  // namespace bramet
