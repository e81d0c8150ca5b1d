/*
 * Narrows the setlists in two steps, first to the current collection and then by the filter. The
 * two functions take and return AsyncValue, so loading and error states travel down the chain; the
 * providers connect them to the holders they follow.
 */
#include "features/setlists/presentation/providers/setlists_view_providers.hpp"

#include "core/data/database/app_database.hpp"
#include "features/collections/presentation/collection_providers.hpp"

namespace bramet {

AsyncValue<std::vector<Setlist>> currentCollectionSetlistsOf(const AsyncValue<std::vector<Setlist>>& setlists,
                                                             const AsyncValue<std::string>& currentUuid) {
    if (setlists.isLoading()) return AsyncValue<std::vector<Setlist>>::loading();
    if (setlists.hasError()) return AsyncValue<std::vector<Setlist>>::errorOf(setlists);
    if (currentUuid.hasError()) return AsyncValue<std::vector<Setlist>>::errorOf(currentUuid);
    // Until the current uuid is known the answer is loading, not an empty list, which would read
    // as a collection without setlists. Past this line both values are present and can be
    // dereferenced.
    if (!currentUuid.hasData() || !currentUuid.value()) return AsyncValue<std::vector<Setlist>>::loading();
    std::vector<Setlist> out;
    for (const auto& s : *setlists.value()) {
        const std::string collection = s.collectionUuid.value_or(std::string(AppDatabase::kDefaultCollectionUuid));
        if (collection == *currentUuid.value()) out.push_back(s);
    }
    return AsyncValue<std::vector<Setlist>>::data(std::move(out));
}

AsyncValue<std::vector<Setlist>> filteredSetlistsOf(const AsyncValue<std::vector<Setlist>>& setlists,
                                                    const SetlistFilter& filter) {
    // Loading and error states pass through unfiltered.
    if (!setlists.hasData()) return setlists;
    return AsyncValue<std::vector<Setlist>>::data(filterSetlists(*setlists.value(), filter));
}

const Provider<CurrentCollectionSetlists> currentCollectionSetlistsProvider{
    "currentCollectionSetlists", [](ProviderScope& scope) {
        return std::make_shared<CurrentCollectionSetlists>(scope.get(setlistsProvider),
                                                           scope.get(currentCollectionUuidProvider));
    }};

const Provider<FilteredSetlists> filteredSetlistsProvider{"filteredSetlists", [](ProviderScope& scope) {
    // Follows the collection's list rather than setlistsProvider, so the filter cannot bring in
    // setlists of another collection.
    return std::make_shared<FilteredSetlists>(scope.get(currentCollectionSetlistsProvider),
                                              scope.get(setlistFilterProvider));
}};

}  // namespace bramet
