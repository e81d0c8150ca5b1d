/*
 * Builds the JSON preferences store and wires it both ways to the scope's failure holder: a failed
 * write travels from the store to the holder through the main loop, and a retry travels from the
 * holder back to the store. Both links are weak, so neither object keeps the other alive.
 */
#include "core/providers/preferences_provider.hpp"

#include "core/data/database/main_loop_post.hpp"
#include "core/data/preferences/json_preferences_store.hpp"
#include "core/providers/app_data_folder_provider.hpp"

namespace bramet {

const Provider<PreferenceWriteFailures> preferenceWriteFailuresProvider{
    "preferenceWriteFailures", [](ProviderScope&) { return std::make_shared<PreferenceWriteFailures>(); }};

std::shared_ptr<PreferencesStore> makeWatchedPreferencesStore(ProviderScope& scope, std::filesystem::path folder) {
    auto store = std::make_shared<JsonPreferencesStore>(std::move(folder));
    // The shared pointer returned here is dropped at once; the scope's own copy keeps the holder
    // alive for the lock() below.
    const std::weak_ptr<PreferenceWriteFailures> failures = scope.share(preferenceWriteFailuresProvider);
    // Told on the writer thread; the scope may be gone by the time the main loop runs it.
    store->onWriteFailed([failures](const std::string&, const std::string&) {
        postToMainContext(nullptr, [failures] {
            if (auto f = failures.lock()) f->failed();
        });
    });
    const std::weak_ptr<JsonPreferencesStore> weakStore = store;
    if (auto f = failures.lock()) {
        f->setRetry([weakStore] {
            if (auto s = weakStore.lock()) s->retryFailedWrites();
        });
    }
    return store;
}

const Provider<PreferencesStore> preferencesStoreProvider{
    "preferencesStore", [](ProviderScope& scope) -> std::shared_ptr<PreferencesStore> {
        return makeWatchedPreferencesStore(scope, appDataFolderOf(scope));
    }};

}  // namespace bramet
