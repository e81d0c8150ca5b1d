#pragma once

// The setlists of the current collection, and those narrowed by the list's
// filter. Recomputed only when the setlists, the current collection or the
// filter change. Main thread only.

#include <vector>

#include "features/collections/presentation/collection_holders.hpp"
#include "features/setlists/presentation/providers/setlists_provider.hpp"

namespace bramet {

// A setlist without a collection counts as the default collection's.
AsyncValue<std::vector<Setlist>> currentCollectionSetlistsOf(const AsyncValue<std::vector<Setlist>>& setlists,
                                                             const AsyncValue<std::string>& currentUuid);
AsyncValue<std::vector<Setlist>> filteredSetlistsOf(const AsyncValue<std::vector<Setlist>>& setlists,
                                                    const SetlistFilter& filter);

class CurrentCollectionSetlists : public DerivedHolder<std::vector<Setlist>> {
public:
    CurrentCollectionSetlists(SetlistsHolder& setlists, CurrentCollectionUuidHolder& currentUuid) {
        follow(setlists.state(), currentUuid.state(), &currentCollectionSetlistsOf);
    }
};

class FilteredSetlists : public DerivedHolder<std::vector<Setlist>> {
public:
    FilteredSetlists(CurrentCollectionSetlists& setlists, SetlistFilterNotifier& filter) {
        follow(setlists.state(), filter.state(), &filteredSetlistsOf);
    }
};

extern const Provider<CurrentCollectionSetlists> currentCollectionSetlistsProvider;
extern const Provider<FilteredSetlists> filteredSetlistsProvider;

}  // namespace bramet
