#pragma once

// "What to export": the current collection only, or all collections as
// folders. Completes with false for the current one, true for all, none when
// dismissed. Main thread only.

#include <optional>
#include <string>

#include "core/presentation/widgets/sheet_host.hpp"

namespace bramet {

class AppLocalizations;

// "Only “Worship”" in English, "Solo «Worship»" in Spanish and Italian.
std::string chordProScopeCurrentLabel(const AppLocalizations& l10n, const std::string& collectionName);

Pending<std::optional<bool>> showChordProScopeSheet(SheetHost& host, const AppLocalizations& l10n,
                                                    const std::string& collectionDisplayName);

}  // namespace bramet
