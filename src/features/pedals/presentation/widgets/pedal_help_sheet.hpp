#pragma once

// "Pedal not responding?": five pieces of advice in a bottom sheet, from the
// pedal page's help tile. Main thread only.

#include "core/presentation/widgets/sheet_host.hpp"
#include "l10n/app_localizations.hpp"

namespace bramet {

Pending<std::optional<bool>> showPedalHelpSheet(SheetHost& sheets, const AppLocalizations& l10n);

}  // namespace bramet
