#pragma once

// The app-wide collection holders: the collection list with its summaries,
// the current collection's uuid, the songs of the current collection and
// the song to resume in it. The derived holders recompute whenever one of
// their inputs changes. Main thread only.

#include "core/providers/subscriptions.hpp"
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/providers/async_value.hpp"
#include "core/providers/observable.hpp"
#include "features/collections/data/collection_repository.hpp"
#include "features/collections/presentation/stream_holder.hpp"
#include "features/songs/presentation/score_list_controller.hpp"

#include <sigc++/connection.h>

namespace bramet {

using CollectionsHolder = StreamHolder<std::vector<CollectionSummary>>;
using CurrentCollectionUuidHolder = StreamHolder<std::string>;
// Every song that was ever opened, most recent first.
using RecentScoresHolder = StreamHolder<std::vector<Score>>;

std::unique_ptr<CollectionsHolder> makeCollectionsHolder(CollectionRepository& repository);
std::unique_ptr<CurrentCollectionUuidHolder> makeCurrentCollectionUuidHolder(CollectionRepository& repository);
std::unique_ptr<RecentScoresHolder> makeRecentScoresHolder(ScoreRepository& repository);

// The library cut to the current collection, in the library's order; loads
// and fails with either input.
AsyncValue<LibraryList> currentCollectionScoresOf(const AsyncValue<LibraryList>& library,
                                                  const AsyncValue<std::string>& currentUuid);
// The most recently opened song of the current collection, or none.
AsyncValue<std::optional<Score>> currentCollectionResumeOf(const AsyncValue<std::vector<Score>>& recent,
                                                           const AsyncValue<std::string>& currentUuid);

// A value computed from two holders, recomputed when either changes.
template <typename T>
class DerivedHolder {
public:
    DerivedHolder() = default;
    DerivedHolder(const DerivedHolder&) = delete;
    DerivedHolder& operator=(const DerivedHolder&) = delete;
    ~DerivedHolder() {
        _connections.clear();
    }

    Observable<AsyncValue<T>>& state() { return _state; }
    const AsyncValue<T>& value() const { return _state.get(); }

protected:
    template <typename A, typename B, typename F>
    void follow(Observable<A>& a, Observable<B>& b, F compute) {
        auto recompute = [this, &a, &b, compute] { _state.set(compute(a.get(), b.get())); };
        _connections.add(a.signalChanged().connect([recompute](const A&) { recompute(); }));
        _connections.add(b.signalChanged().connect([recompute](const B&) { recompute(); }));
        recompute();
    }

private:
    Observable<AsyncValue<T>> _state{AsyncValue<T>::loading()};
    Subscriptions _connections;
};

class CurrentCollectionScores : public DerivedHolder<LibraryList> {
public:
    CurrentCollectionScores(ScoreListController& library, CurrentCollectionUuidHolder& currentUuid) {
        follow(library.state(), currentUuid.state(), &currentCollectionScoresOf);
    }
};

class CurrentCollectionResume : public DerivedHolder<std::optional<Score>> {
public:
    CurrentCollectionResume(RecentScoresHolder& recent, CurrentCollectionUuidHolder& currentUuid) {
        follow(recent.state(), currentUuid.state(), &currentCollectionResumeOf);
    }
};

}  // namespace bramet
