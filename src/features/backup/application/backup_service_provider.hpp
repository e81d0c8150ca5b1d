#pragma once

// The app's one archive service over the main database, its app-data folder
// and its private temporary folder; built once, never disposed. Its calls
// block: run them off the main loop.

#include "core/providers/provider_scope.hpp"

namespace bramet {

class ZipBackupService;
extern const Provider<ZipBackupService> backupServiceProvider;

}  // namespace bramet
