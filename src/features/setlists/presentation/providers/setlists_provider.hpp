#pragma once

// The app-wide holders of setlists: the store, every setlist, the list
// filter, each setlist's entries, the folders, and one aggregate of totals
// and cover songs that the rows read per setlist. Main thread only.

#include <optional>
#include <string>
#include <vector>

#include "core/providers/observable.hpp"
#include "core/providers/provider_scope.hpp"
#include "core/providers/subscriptions.hpp"
#include "features/collections/presentation/stream_holder.hpp"
#include "features/setlists/data/setlist_repository.hpp"
#include "features/setlists/domain/setlist_filter.hpp"

namespace bramet {

using SetlistsHolder = StreamHolder<std::vector<Setlist>>;
using SetlistItemsHolder = StreamHolder<std::vector<SetlistItem>>;
using SetlistTagsHolder = StreamHolder<std::vector<SetlistTag>>;
using SetlistSummariesHolder = StreamHolder<SetlistSummaries>;

// Starts at "all" on every start of the app; set by the folder bar, reset by
// deleting the filtered folder and by restores.
class SetlistFilterNotifier {
public:
    Observable<SetlistFilter>& state() { return _state; }
    void set(SetlistFilter filter) { _state.set(std::move(filter)); }

private:
    Observable<SetlistFilter> _state{SetlistFilter::all()};
};

// The latest folder list, or empty while none has come; an error after a
// list keeps that list.
class AllSetlistTags {
public:
    explicit AllSetlistTags(SetlistTagsHolder& source);
    Observable<std::vector<SetlistTag>>& state() { return _state; }

private:
    Observable<std::vector<SetlistTag>> _state;
    Subscriptions _subscriptions;
};

// One setlist's share of the aggregate (zero totals and no covers while it
// has not come, or for a setlist without entries).
class SetlistSummaryHolder {
public:
    SetlistSummaryHolder(SetlistSummariesHolder& source, std::string setlistUuid);
    Observable<SetlistSummary>& state() { return _state; }
    const SetlistTotals& totals() const { return _state.get().totals; }
    int songCount() const { return _state.get().totals.songCount; }
    const std::vector<Score>& coverScores() const { return _state.get().coverScores; }

private:
    void take(const AsyncValue<SetlistSummaries>& all);

    std::string _uuid;
    Observable<SetlistSummary> _state;
    Subscriptions _subscriptions;
};

extern const Provider<SetlistRepository> setlistRepositoryProvider;
extern const Provider<SetlistsHolder> setlistsProvider;
extern const Provider<SetlistFilterNotifier> setlistFilterProvider;
extern const Family<std::string, SetlistItemsHolder> setlistDetailProvider;
extern const Provider<SetlistTagsHolder> persistentTagsProvider;
extern const Provider<AllSetlistTags> allSetlistTagsProvider;
extern const Provider<SetlistSummariesHolder> setlistSummariesProvider;
// Totals, song count and cover songs of one setlist, all from the aggregate.
extern const Family<std::string, SetlistSummaryHolder> setlistTotalsProvider;
inline const Family<std::string, SetlistSummaryHolder>& setlistSongCountProvider = setlistTotalsProvider;
inline const Family<std::string, SetlistSummaryHolder>& setlistCoverScoresProvider = setlistTotalsProvider;

}  // namespace bramet
