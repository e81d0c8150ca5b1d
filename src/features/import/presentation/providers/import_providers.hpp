#pragma once

// The import services for the whole app, built on first read. Tests
// override the file chooser with a scripted one. Main thread only.

#include "core/data/services/file_chooser.hpp"
#include "core/data/services/local_file_service.hpp"
#include "core/providers/provider_scope.hpp"
#include "core/services/file_chooser_provider.hpp"
#include "features/import/application/chordpro_import_service.hpp"
#include "features/import/application/pdf_import_service.hpp"
#include "features/import/application/songbook_pro_import_service.hpp"

namespace bramet {

extern const Provider<FileService> importFileServiceProvider;
extern const Provider<ChordProImportService> chordProImportServiceProvider;
extern const Provider<PdfImportService> pdfImportServiceProvider;
extern const Provider<SongbookProImporter> songbookProImporterProvider;
extern const Provider<SongbookProImportService> songbookProImportServiceProvider;

}  // namespace bramet
