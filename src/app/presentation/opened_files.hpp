#pragma once

// Files other programs hand to the app: dropped on the window, or named on
// the command line (`bramet FILE...`). Each goes where the app's own screens
// would take it: a backup to the restore of the "Backup and devices" page, a
// SongBook Pro backup to its import, a PDF to the editor as a new version,
// ChordPro files, zips and MobileSheets backups to the add-song sheet's file
// import. Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "core/providers/provider_scope.hpp"

namespace bramet {

enum class OpenedFilesKind { backup, songbookPro, pdf, songFiles };

// Where the files go, by their names: a single backup, SongBook Pro backup
// or PDF goes to its own road; everything else (several files too) to the
// file import, which keeps the files it takes and names the rest.
OpenedFilesKind openedFilesKindOf(const std::vector<std::string>& paths);

// Opens `paths` (absolute local paths). `alive` expires when the caller
// goes; messages and progress of the imports stop with it.
void openFilesFromOutside(ProviderScope& scope, std::weak_ptr<void> alive, std::vector<std::string> paths);

}  // namespace bramet
