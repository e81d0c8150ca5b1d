#pragma once

// "Confirm reset": what a factory reset deletes and keeps, with "Keep my
// playing history" when there is a history to keep. "Reset everything" runs
// the reset and the sheet stays, saying "Deleting…", until it ends; meanwhile
// neither Cancel, Esc nor a click outside closes it. Completes with true
// after a reset that succeeded, false after one that failed, none when
// cancelled. Main thread only.

#include <functional>

#include "core/presentation/widgets/sheet_host.hpp"
#include "core/utils/task.hpp"

namespace bramet {

class AppLocalizations;

Pending<std::optional<bool>> showFactoryResetSheet(SheetHost& host, const AppLocalizations& l10n, bool hasPlayHistory,
                                                   std::function<Task<>(bool keepPlayHistory)> reset);

// "The database has errors": the integrity check found damage. OK closes it.
Pending<std::optional<bool>> showDamagedDatabaseSheet(SheetHost& host, const AppLocalizations& l10n);

}  // namespace bramet
