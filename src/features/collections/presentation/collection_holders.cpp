/*
 * Wraps the repositories' watch functions in stream holders and holds the pure functions that
 * narrow the library and the opening history to the current collection. Both narrowing functions
 * go through one helper that settles loading and error before any song is looked at. The derived
 * holders call them again on each input change, so they keep no state of their own.
 */
#include "features/collections/presentation/collection_holders.hpp"

#include <algorithm>

namespace bramet {

namespace {

// Every song ever opened: in effect no limit.
constexpr int kAllRecent = 1 << 20;

// The uuid is checked first: if it is still loading while the input has failed, the result is
// loading, not the error. compute runs only when both have data, so it may dereference both.
template <typename T, typename In, typename F>
AsyncValue<T> combine(const AsyncValue<In>& input, const AsyncValue<std::string>& uuid, F&& compute) {
    if (uuid.hasError()) return AsyncValue<T>::errorOf(uuid);
    if (!uuid.hasData()) return AsyncValue<T>::loading();
    if (input.hasError()) return AsyncValue<T>::errorOf(input);
    if (!input.hasData()) return AsyncValue<T>::loading();
    return AsyncValue<T>::data(compute(*input.value(), *uuid.value()));
}

bool inCollection(const Score& score, const std::string& uuid) {
    // A song without its own collection uuid counts as part of the default collection, so it
    // matches only when uuid is the default one.
    const auto& own = score.collectionUuid();
    return own ? *own == uuid : uuid == defaultCollectionUuid;
}

}  // namespace

std::unique_ptr<CollectionsHolder> makeCollectionsHolder(CollectionRepository& repository) {
    return std::make_unique<CollectionsHolder>(
        [&repository](auto listener) { return repository.watchCollections(std::move(listener)); });
}

std::unique_ptr<CurrentCollectionUuidHolder> makeCurrentCollectionUuidHolder(CollectionRepository& repository) {
    return std::make_unique<CurrentCollectionUuidHolder>(
        [&repository](auto listener) { return repository.watchCurrentCollectionUuid(std::move(listener)); });
}

std::unique_ptr<RecentScoresHolder> makeRecentScoresHolder(ScoreRepository& repository) {
    return std::make_unique<RecentScoresHolder>(
        [&repository](auto listener) { return repository.watchRecentlyAccessedScores(kAllRecent, std::move(listener)); });
}

AsyncValue<LibraryList> currentCollectionScoresOf(const AsyncValue<LibraryList>& library,
                                                  const AsyncValue<std::string>& currentUuid) {
    return combine<LibraryList>(library, currentUuid, [](const LibraryList& all, const std::string& uuid) {
        // A library in one collection is its own list: no second copy of
        // every song's handle.
        if (std::all_of(all->begin(), all->end(), [&](const Score& s) { return inCollection(s, uuid); })) return all;
        // An empty library never gets here, because all_of is true for an empty range.
        auto out = std::make_shared<std::vector<Score>>();
        for (const Score& score : *all) {
            if (inCollection(score, uuid)) out->push_back(score);
        }
        out->shrink_to_fit();
        return LibraryList(std::move(out));
    });
}

AsyncValue<std::optional<Score>> currentCollectionResumeOf(const AsyncValue<std::vector<Score>>& recent,
                                                           const AsyncValue<std::string>& currentUuid) {
    return combine<std::optional<Score>>(
        recent, currentUuid, [](const std::vector<Score>& scores, const std::string& uuid) -> std::optional<Score> {
            // Returning the first match gives the latest opened song only because the list comes
            // most recent first.
            for (const Score& score : scores) {
                if (inCollection(score, uuid)) return score;
            }
            // This is data holding no song, which differs from loading.
            return std::nullopt;
        });
}

}  // namespace bramet
