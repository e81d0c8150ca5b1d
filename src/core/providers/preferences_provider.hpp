#pragma once

// The one preferences store of the app (one-time hints, the cover retry
// queue, the duration look-ups already tried), in the app-data folder.
// Main thread only.

#include "core/data/preferences/preferences_store.hpp"
#include "core/providers/provider_scope.hpp"

namespace bramet {

extern const Provider<PreferencesStore> preferencesStoreProvider;

}  // namespace bramet
