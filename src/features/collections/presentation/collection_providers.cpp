/*
 * Describes how a scope builds the collection repository and the holders that depend on it. The
 * chain runs from the database to the repository, then to the collection list and the current
 * uuid, and ends in two derived holders that pair that uuid with the library or the opening
 * history.
 */
#include "features/collections/presentation/collection_providers.hpp"

#include "core/providers/app_providers.hpp"
#include "features/collections/data/sqlite_collection_repository.hpp"
#include "features/songs/presentation/library_providers.hpp"

namespace bramet {
namespace {

// Every song ever opened, most recent first; read only by the resume holder.
const Provider<RecentScoresHolder> allRecentScoresProvider{
    "allRecentScores", [](ProviderScope& s) {
        return std::shared_ptr<RecentScoresHolder>(makeRecentScoresHolder(s.get(scoreRepositoryProvider)));
    }};

}  // namespace

const Provider<CollectionRepository> collectionRepositoryProvider{
    "collectionRepository", [](ProviderScope& s) -> std::shared_ptr<CollectionRepository> {
        // The declared return type hands out the interface, so users of this provider don't depend
        // on the SQLite class.
        return std::make_shared<SqliteCollectionRepository>(s.get(appDatabaseProvider));
    }};

const Provider<CollectionsHolder> collectionsProvider{
    "collections", [](ProviderScope& s) {
        return std::shared_ptr<CollectionsHolder>(makeCollectionsHolder(s.get(collectionRepositoryProvider)));
    }};

const Provider<CurrentCollectionUuidHolder> currentCollectionUuidProvider{
    "currentCollectionUuid", [](ProviderScope& s) {
        return std::shared_ptr<CurrentCollectionUuidHolder>(
            makeCurrentCollectionUuidHolder(s.get(collectionRepositoryProvider)));
    }};

const Provider<CurrentCollectionScores> currentCollectionScoresProvider{
    "currentCollectionScores", [](ProviderScope& s) {
        // The derived holder's slots keep references to both inputs, so these must live at least
        // as long as it does.
        return std::make_shared<CurrentCollectionScores>(s.get(scoreListControllerProvider),
                                                         s.get(currentCollectionUuidProvider));
    }};

const Provider<CurrentCollectionResume> currentCollectionResumeProvider{
    "currentCollectionResume", [](ProviderScope& s) {
        // Uses the same uuid provider as the scores above, so list and resume song follow one
        // current collection.
        return std::make_shared<CurrentCollectionResume>(s.get(allRecentScoresProvider),
                                                         s.get(currentCollectionUuidProvider));
    }};

}  // namespace bramet
