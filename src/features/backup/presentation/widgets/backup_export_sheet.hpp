#pragma once

// "Create backup": what a new backup archive holds. Five switches, all on
// when the sheet opens; linked audio is offered only while songs are on and
// keeps its value while hidden. Completes with the choice, or none on Cancel
// or dismissal. Main thread only.

#include <optional>

#include "core/presentation/widgets/sheet_host.hpp"

namespace bramet {

class AppLocalizations;

struct BackupExportChoice {
    bool includeScores = true;
    bool includeSetlists = true;
    bool includeAppSettings = true;
    bool includeAudio = true;
    bool includePlayHistory = true;
    bool operator==(const BackupExportChoice&) const = default;
};

Pending<std::optional<BackupExportChoice>> showBackupExportSheet(SheetHost& host, const AppLocalizations& l10n);

}  // namespace bramet
