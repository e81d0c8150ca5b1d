#pragma once

// The subtitle of the settings hub's "Backup and devices" row: whether the
// library lives only here, is synced (and how long ago), or sync stopped.

#include <string>

#include "core/domain/date_time.hpp"
#include "features/sync/presentation/sync_controller.hpp"
#include "l10n/app_localizations.hpp"

namespace bramet {

std::string librarySettingsSubtitle(const AppLocalizations& l10n, const SyncUiState& state, const DateTime& now);

}  // namespace bramet
