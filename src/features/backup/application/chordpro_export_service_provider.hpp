#pragma once

// The app's one ChordPro zip export over the main database and its private
// temporary folder; built once, never disposed. Its calls block: run them
// on backupWorkerProvider's thread.

#include "core/providers/provider_scope.hpp"

namespace bramet {

class ChordProExportService;
extern const Provider<ChordProExportService> chordProExportServiceProvider;

}  // namespace bramet
