/*
 * Builds the app-wide objects of the web import and wires them together through the provider
 * scope. The site repositories go into one registry, which the site choice and the import
 * controller both receive. The site choice, the disclaimer and the lyrics-only marks keep their
 * values through one shared preference queue. The import controller sees none of the repositories,
 * settings or analytics directly: it gets callbacks that hold the shared objects they need.
 */
#include "features/ug_import/presentation/providers/ug_import_providers.hpp"

#include "core/data/network/soup_http_client.hpp"
#include "core/domain/analytics/analytics_shortcuts.hpp"
#include "core/logging/app_logger.hpp"
#include "core/utils/app_data_directory.hpp"
#include "core/utils/asset_bundle.hpp"
#include "core/providers/analytics_providers.hpp"
#include "core/providers/app_providers.hpp"
#include "core/providers/preferences_provider.hpp"
#include "features/songs/data/score_repository.hpp"
#include "features/settings/presentation/providers/app_settings_notifier.hpp"
#include "features/ug_import/data/repositories/accordi_spartiti_repository.hpp"
#include "features/ug_import/data/repositories/chordie_repository.hpp"
#include "features/ug_import/data/repositories/classic_country_repository.hpp"
#include "features/ug_import/data/services/classic_country_index_store.hpp"
#include "features/ug_import/data/repositories/web_view_ug_repository.hpp"
#include "features/ug_import/data/repositories/worship_together_repository.hpp"
#include "features/ug_import/data/services/shared_music_link_resolver.hpp"
#include "features/ug_import/data/services/song_site_endpoints.hpp"
#include "features/ug_import/data/services/web_import_preferences.hpp"
#include "features/ug_import/presentation/providers/headless_site_page_reader.hpp"
#include "features/ug_import/presentation/providers/ug_import_controller.hpp"
#include "features/ug_import/presentation/providers/web_import_holders.hpp"
#include "features/ug_import/presentation/providers/web_view_ug_service.hpp"

namespace bramet {

namespace {

// Turns a repository call that answers through a callback into a task that can be awaited. This is
// a plain function and no coroutine, so the call starts at once and not when the task is awaited.
// A failed outcome becomes the task's error, which reaches the caller at its co_await.
template <typename T>
Task<T> importAnswerOf(std::function<void(RepositoryDone<T>)> call) {
    // The task is taken before the call starts, so an answer given during the call already has a
    // task to settle. The callback holds its own copy of the completer and can answer after this
    // function has returned.
    Completer<T> done;
    auto task = done.task();
    call([done](Outcome<T> outcome) mutable {
        if (outcome.ok()) {
            done.complete(std::move(outcome.value()));
        } else {
            done.fail(outcome.error());
        }
    });
    return task;
}

}  // namespace

const Provider<WebViewUGRepository> ugRepositoryProvider{"ugRepository", [](ProviderScope& scope) {
    return std::make_shared<WebViewUGRepository>(scope.share(ugWebViewServiceProvider));
}};

// Classic Country's index: loaded on first use, refreshed from the site's
// sitemap once a week, kept for the app's life.
const Provider<ClassicCountryIndexStore> classicCountryIndexStoreProvider{
    "classicCountryIndexStore", [](ProviderScope& scope) {
        ClassicCountryIndexStore::Options options;
        options.timers = scope.share(timerSourceProvider);
        options.client = std::make_shared<SoupHttpClient>();
        options.assets = std::make_shared<FileAssetBundle>();
        // Passed as a function, so the folder is looked up when the store asks for it and not
        // while the provider is being built.
        options.dataFolder = [] { return appDataDirectory(); };
        options.endpoints = SongSiteEndpoints::fromEnvironment();
        return std::make_shared<ClassicCountryIndexStore>(std::move(options));
    }};

// Worship Together: searched through the app's one site page reader.
const Provider<WorshipTogetherRepository> worshipTogetherRepositoryProvider{
    "worshipTogetherRepository", [](ProviderScope& scope) {
        return std::make_shared<WorshipTogetherRepository>(scope.share(sitePageReaderProvider),
                                                           std::make_shared<SoupHttpClient>(),
                                                           SongSiteEndpoints::fromEnvironment());
    }};

// A site can be searched and read once it is added here. Ultimate Guitar and Worship Together come
// from their own providers, so other users of those providers share the same repository; the other
// three are made here and handed to the registry alone.
const Provider<SongSiteRegistry> songSiteRegistryProvider{"songSiteRegistry", [](ProviderScope& scope) {
    auto registry = std::make_shared<SongSiteRegistry>();
    const auto endpoints = SongSiteEndpoints::fromEnvironment();
    // One client serves the three repositories built here.
    auto client = std::make_shared<SoupHttpClient>();
    registry->add(scope.share(ugRepositoryProvider));
    registry->add(scope.share(worshipTogetherRepositoryProvider));
    registry->add(std::make_shared<AccordiSpartitiRepository>(client, endpoints));
    // Classic Country and Chordie.
    registry->add(std::make_shared<ClassicCountryRepository>(scope.share(classicCountryIndexStoreProvider), client,
                                                             endpoints));
    registry->add(std::make_shared<ChordieRepository>(client, endpoints));
    return registry;
}};

const Provider<WebImportPreferenceQueue> webImportPreferenceQueueProvider{
    "webImportPreferenceQueue", [](ProviderScope& scope) {
        // Stays null when the preferences store cannot be had. The queue is built all the same, so
        // a failing store costs the kept values but does not stop the providers that depend on the
        // queue from being built.
        std::shared_ptr<PreferencesStore> store;
        try {
            store = scope.share(preferencesStoreProvider);
        } catch (const std::exception& e) {
            AppLogger::warning(std::string("web import preferences not kept: ") + e.what(), "UGImport");
        }
        return std::make_shared<WebImportPreferenceQueue>(store, std::make_shared<ThreadSerialWorker>());
    }};

// Gets the registry besides the stored choice, the same one the import controller searches with,
// so both work on one set of sites.
const Provider<SongSiteController> songSiteProvider{"songSite", [](ProviderScope& scope) {
    return std::make_shared<SongSiteController>(
        std::make_shared<KeyValueSongSiteService>(scope.share(webImportPreferenceQueueProvider)),
        scope.share(songSiteRegistryProvider));
}};

const Provider<KeyValueUGDisclaimerService> ugDisclaimerServiceProvider{"ugDisclaimerService", [](ProviderScope& scope) {
    return std::make_shared<KeyValueUGDisclaimerService>(scope.share(webImportPreferenceQueueProvider));
}};

const Provider<LyricsOnlySongs> lyricsOnlySongsProvider{"lyricsOnlySongs", [](ProviderScope& scope) {
    return std::make_shared<LyricsOnlySongs>(
        std::make_shared<KeyValueLyricsOnlyService>(scope.share(webImportPreferenceQueueProvider)));
}};

// Everything is taken from the scope while the controller is built; the callbacks capture shared
// pointers by value and never the scope itself. The captured objects therefore live at least as
// long as the callbacks, however late a search or fetch calls them.
const Provider<UGImportController> ugImportProvider{"ugImport", [](ProviderScope& scope) {
    UGImportController::Deps deps;
    deps.sites = scope.share(songSiteRegistryProvider);
    auto siteController = scope.share(songSiteProvider);
    deps.chosenSite = [siteController] { return siteController->ready(); };
    auto lyricsOnly = scope.share(lyricsOnlySongsProvider);
    deps.markLyricsOnly = [lyricsOnly](const std::string& url, bool flag) { lyricsOnly->mark(url, flag); };
    auto scores = scope.share(scoreRepositoryProvider);
    // The inner callback copies the address and the repository pointer, since the outer parameters
    // are gone once this lambda returns its task.
    deps.scoreBySourceUrl = [scores](std::string url) {
        return importAnswerOf<std::optional<Score>>(
            [scores, url](RepositoryDone<std::optional<Score>> done) { scores->getScoreBySourceUrl(url, done); });
    };
    auto database = scope.share(appDatabaseProvider);
    // The call inside is the free function of the same name, not this field. The captured pointer
    // keeps the database it takes by reference.
    deps.findSameSong = [database](std::string title, std::string artist) {
        return findSameSong(std::move(title), std::move(artist), *database);
    };
    auto settings = scope.share(appSettingsProvider);
    // Read anew on each call, so a changed setting counts for the next import. While the settings
    // hold no value, the built-in default stands in.
    deps.defaultInstrumentMode = [settings]() -> std::optional<InstrumentMode> {
        const auto& value = settings->state().get();
        return value.value() ? value.value()->defaultInstrumentMode : AppSettings::defaults().defaultInstrumentMode;
    };
    auto analytics = analyticsOf(&scope);
    // Calls the free importFailed() with the analytics object resolved above; the controller
    // passes only how the song came in and what went wrong.
    deps.importFailed = [analytics](ImportVia via, ImportError error) { importFailed(*analytics, via, error); };
    return std::make_shared<UGImportController>(std::move(deps));
}};

const Provider<SharedMusicLinkResolver> sharedMusicLinkResolverProvider{"sharedMusicLinkResolver", [](ProviderScope&) {
    return std::make_shared<SharedMusicLinkResolver>(std::make_shared<SoupHttpClient>(),
                                                     SongSiteEndpoints::fromEnvironment());
}};

}  // namespace bramet
