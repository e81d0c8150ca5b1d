#pragma once

// The sheet "Where shall we keep it?" with the places the library can live
// (Google Drive only). Main thread only.

#include <optional>

#include "core/utils/task.hpp"
#include "features/sync/presentation/turn_on_library_online.hpp"

namespace bramet {

class AppLocalizations;
class SheetHost;
struct ThemeData;

// Completes with the chosen place, or none when the sheet is dismissed.
Task<std::optional<LibraryService>> showLibraryServicesSheet(SheetHost& sheets, const AppLocalizations& l10n,
                                                            const ThemeData* theme);

}  // namespace bramet
