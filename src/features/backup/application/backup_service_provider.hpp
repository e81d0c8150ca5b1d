#pragma once

// The app's one archive service over the main database, its app-data folder
// and its private temporary folder; built once, never disposed. Its calls
// block: run them off the main loop.

#include "core/providers/provider_scope.hpp"

namespace bramet {

class FileChooser;
class SerialWorker;
class ZipBackupService;
extern const Provider<ZipBackupService> backupServiceProvider;
// The thread backups and restores run on, one after another, off the main loop.
extern const Provider<SerialWorker> backupWorkerProvider;
// The chooser of archives to restore.
extern const Provider<FileChooser> backupFileChooserProvider;

}  // namespace bramet
