#pragma once

// The release notes' store and the shipped texts they read, app-wide.

#include <memory>

#include "core/providers/preferences_provider.hpp"
#include "core/providers/provider_scope.hpp"
#include "core/utils/asset_bundle.hpp"
#include "features/whats_new/data/whats_new_store.hpp"

namespace bramet {

inline const Provider<WhatsNewStore> whatsNewStoreProvider{"whatsNewStore", [](ProviderScope& scope) {
    return std::make_shared<WhatsNewStore>(scope.share(preferencesStoreProvider));
}};

// The release-note texts; tests give a bundle in memory.
inline const Provider<AssetBundle> releaseNotesAssetsProvider{
    "releaseNotesAssets", [](ProviderScope&) -> std::shared_ptr<AssetBundle> { return std::make_shared<FileAssetBundle>(); }};

}  // namespace bramet
