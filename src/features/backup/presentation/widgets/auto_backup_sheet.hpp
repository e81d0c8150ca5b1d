#pragma once

// "Auto backup": whether and how often a backup is made at start or on
// return to the app, and what it holds. OK saves the six choices (also with
// automatic backup switched off, so the others are kept); it is enabled when
// automatic backup is off or songs, setlists or app settings are on (audio
// alone makes no backup). Cancel or dismissal saves nothing. Main thread only.

#include <functional>
#include <string>

#include "core/presentation/widgets/sheet_host.hpp"
#include "features/settings/domain/app_settings.hpp"

namespace bramet {

class AppLocalizations;

struct AutoBackupChoice {
    bool enabled = false;
    int intervalDays = 3;
    bool includeScores = true;
    bool includeSetlists = true;
    bool includeAppSettings = true;
    bool includeAudio = false;
    bool operator==(const AutoBackupChoice&) const = default;
};

// "1 day", "3 days" in the current language.
std::string autoBackupIntervalLabel(const AppLocalizations& l10n, int days);

Pending<std::optional<AutoBackupChoice>> showAutoBackupSheet(SheetHost& host, const AppLocalizations& l10n,
                                                             const AppSettings& settings);

}  // namespace bramet
