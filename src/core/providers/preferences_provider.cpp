#include "core/providers/preferences_provider.hpp"

#include "core/data/preferences/json_preferences_store.hpp"
#include "core/utils/app_data_directory.hpp"

namespace bramet {

const Provider<PreferencesStore> preferencesStoreProvider{
    "preferencesStore", [](ProviderScope&) -> std::shared_ptr<PreferencesStore> {
        return std::make_shared<JsonPreferencesStore>(appDataDirectory());
    }};

}  // namespace bramet
