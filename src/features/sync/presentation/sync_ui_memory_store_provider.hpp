#pragma once

// The app-wide holder of what the sync screens and the weekly public copy
// remember in the preferences store. Main thread only.

#include "core/providers/provider_scope.hpp"

namespace bramet {

class KeyValueSyncUiMemoryStore;
extern const Provider<KeyValueSyncUiMemoryStore> syncUiMemoryStoreProvider;

}  // namespace bramet
