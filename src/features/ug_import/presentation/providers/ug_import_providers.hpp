#pragma once

// The web import's app-wide holders. The site registry holds one repository
// per site whose pages are read; a site registers itself in
// ug_import_providers.cpp. Main thread only.

#include "core/providers/provider_scope.hpp"

namespace bramet {

class KeyValueUGDisclaimerService;
class LyricsOnlySongs;
class SharedMusicLinkResolver;
class SongSiteController;
class SongSiteRegistry;
class UGImportController;
class WebImportPreferenceQueue;

class WebViewUGRepository;
class WorshipTogetherRepository;
class ClassicCountryIndexStore;

// Ultimate Guitar's repository over the app's one hidden page loader.
extern const Provider<WebViewUGRepository> ugRepositoryProvider;
// Worship Together's repository over the app's one site page reader.
extern const Provider<WorshipTogetherRepository> worshipTogetherRepositoryProvider;
extern const Provider<SongSiteRegistry> songSiteRegistryProvider;
extern const Provider<ClassicCountryIndexStore> classicCountryIndexStoreProvider;
extern const Provider<WebImportPreferenceQueue> webImportPreferenceQueueProvider;
extern const Provider<SongSiteController> songSiteProvider;
extern const Provider<KeyValueUGDisclaimerService> ugDisclaimerServiceProvider;
extern const Provider<LyricsOnlySongs> lyricsOnlySongsProvider;
extern const Provider<UGImportController> ugImportProvider;
// Turns shared music-service links into song searches (share receiver).
extern const Provider<SharedMusicLinkResolver> sharedMusicLinkResolverProvider;

}  // namespace bramet
