#pragma once

// The collection holders in the app's scope. Main thread only.

#include "core/providers/provider_scope.hpp"
#include "features/collections/presentation/collection_holders.hpp"

namespace bramet {

extern const Provider<CollectionRepository> collectionRepositoryProvider;
extern const Provider<CollectionsHolder> collectionsProvider;
extern const Provider<CurrentCollectionUuidHolder> currentCollectionUuidProvider;
extern const Provider<CurrentCollectionScores> currentCollectionScoresProvider;
extern const Provider<CurrentCollectionResume> currentCollectionResumeProvider;

}  // namespace bramet
