#pragma once

// The restore sheet: reads the chosen archive, asks what to restore, shows
// what the restore will do, settles each conflict, then starts the restore
// and closes (the backup page shows the progress and the result). All the
// work is the backup controller's; the sheet keeps the choices and its step.
// Each step checks that the sheet is still open before it moves on. Main
// thread only.

#include <functional>
#include <string>

#include "core/domain/date_time.hpp"
#include "core/presentation/widgets/sheet_host.hpp"

namespace bramet {

class AppLocalizations;
class BackupController;
class SyncController;

struct RestoreSheetRequest {
    std::string archivePath;
    // Songs deleted here after the archive was made stay deleted.
    bool catchUp = false;
    std::function<DateTime()> clock = &DateTime::nowLocal;
    // Warns in the summary while the synced library is on; none: no warning.
    SyncController* sync = nullptr;
    // The preview failed with this text: the sheet closes and the caller says so.
    std::function<void(const std::string&)> onPreviewFailed;
};

// Completes when the sheet closes (after starting the restore, on Cancel,
// when reading failed, or when dismissed).
// `l10n` gives the texts of the language in use at each call.
Pending<std::optional<bool>> showRestoreSheet(SheetHost& host, std::function<const AppLocalizations&()> l10n,
                                              BackupController& controller, RestoreSheetRequest request);

}  // namespace bramet
