#pragma once

// The library-online card's "Update Bramet", for a library another device
// writes in a newer format: the app's own update where the build has one,
// else the app's listing. Sync stands below the update check: the app hands
// this in. Main thread only.

#include <functional>
#include <string>

#include "core/providers/provider_scope.hpp"
#include "core/utils/task.hpp"

namespace bramet {

class AppLocalizations;

// False when nothing could be opened (the caller says so).
using SyncUpdateOpener = std::function<Task<bool>()>;

extern const Provider<SyncUpdateOpener> syncUpdateOpenerProvider;

// "Couldn't open the update." in the message set's language.
std::string syncUpdateNotOpenedText(const AppLocalizations& l10n);

}  // namespace bramet
