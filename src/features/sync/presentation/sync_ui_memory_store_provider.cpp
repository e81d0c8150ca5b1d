/*
 * Gives the sync UI memory store a callback that looks up the preferences store on request, not
 * the store itself.
 */
#include "features/sync/presentation/sync_ui_memory_store_provider.hpp"

#include "core/providers/preferences_provider.hpp"
#include "features/sync/data/key_value_sync_ui_memory_store.hpp"

namespace bramet {

const Provider<KeyValueSyncUiMemoryStore> syncUiMemoryStoreProvider{
    "syncUiMemoryStore", [](ProviderScope& scope) {
        // The callback may outlive the scope, so this weak token is checked before the captured
        // reference is used.
        std::weak_ptr<const void> scopeAlive = scope.lifetime();
        return std::make_shared<KeyValueSyncUiMemoryStore>(
            [&scope, scopeAlive]() -> std::shared_ptr<PreferencesStore> {
                if (scopeAlive.expired()) return nullptr;
                return scope.share(preferencesStoreProvider);
            });
    }};

}  // namespace bramet
