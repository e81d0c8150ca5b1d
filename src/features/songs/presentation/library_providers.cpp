/*
 * Builds the library and tag holders, the lambdas fetching what a holder depends on from the scope
 * it lives in. The song list ties the rest together: it takes the refreshing flag, the read start
 * and three callbacks that look up the cache and the cover requests at the moment they are called.
 */
#include "features/songs/presentation/library_providers.hpp"

#include "core/providers/app_providers.hpp"
#include "features/songs/presentation/cover_art_requests.hpp"
#include "features/songs/presentation/providers/score_memory_cache.hpp"
#include "core/providers/sync_holds_provider.hpp"

namespace bramet {

const Provider<LibraryRefreshing> libraryRefreshingProvider{
    "libraryRefreshing", [](ProviderScope&) { return std::make_shared<LibraryRefreshing>(); }};

const Provider<LibraryReadStart> libraryReadStartProvider{
    "libraryReadStart", [](ProviderScope&) { return std::make_shared<LibraryReadStart>(); }};

const Provider<ScoreListController> scoreListControllerProvider{
    "scoreListController", [](ProviderScope& s) {
        // The library cache and the cover requests are changed only when
        // they exist: the list never creates them.
        LibraryListSideEffects effects;
        // All loaded versions go over in one map, so putAll publishes once: 300 versions wake the
        // cache's watchers one time, not 300.
        effects.seedCache = [&s](const std::vector<Score>& loaded) {
            auto cache = s.peek(scoreMemoryCacheProvider);
            if (!cache) return;
            ScoreMemoryCache::Map entries;
            entries.reserve(loaded.size());
            for (const Score& score : loaded) entries.emplace(score.uuid(), std::make_shared<const Score>(score));
            cache->putAll(entries);
        };
        effects.evictFromCache = [&s](const std::vector<std::string>& uuids) {
            if (auto cache = s.peek(scoreMemoryCacheProvider)) cache->removeAll(uuids);
        };
        // Runs after a successful commit, not at the deletion itself, so undoing a deletion leaves
        // the requests in place.
        effects.dropCoverRequests = [&s](const std::vector<std::string>& uuids) {
            if (auto requests = s.peek(coverArtAutoFetchRequestProvider)) requests->remove(uuids);
        };
        // The constructor asks the read start at once, so a hold() placed after this holder is
        // built no longer delays the library read.
        return std::make_shared<ScoreListController>(s.get(scoreRepositoryProvider), s.get(syncHoldsProvider),
                                                     s.get(libraryRefreshingProvider), std::move(effects),
                                                     &s.get(libraryReadStartProvider));
    }};

const Provider<TagListController> tagListControllerProvider{
    "tagListController", [](ProviderScope& s) { return std::make_shared<TagListController>(s.get(tagRepositoryProvider)); }};

const Provider<LibraryFirstPageSource> libraryFirstPageProvider{
    "libraryFirstPage",
    [](ProviderScope& s) { return std::make_shared<LibraryFirstPageSource>(s.get(scoreRepositoryProvider)); }};

}  // namespace bramet
