#pragma once

// The library search's state: the query (app-wide, so reopening the screen
// shows it again), the results of one screen visit, and the text match of a
// found version. A keystroke waits 250 ms; only a query still current after
// the wait reaches the database, and only the newest answer is shown.
// Main thread only.

#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/providers/async_value.hpp"
#include "core/providers/observable.hpp"
#include "core/providers/provider_scope.hpp"
#include "core/providers/subscriptions.hpp"
#include "core/providers/timer_source.hpp"
#include "features/songs/domain/models/score.hpp"
#include "features/songs/domain/utils/library/library_artists.hpp"
#include "features/songs/domain/utils/library/score_search_text.hpp"
#include "features/setlists/domain/setlist.hpp"

namespace bramet {

class ScoreRepository;
class SetlistRepository;
class ScoreListController;
class ScoreMemoryCache;

class SearchQueryNotifier : public Observable<std::string> {
public:
    SearchQueryNotifier() : Observable<std::string>("") {}
};
extern const Provider<SearchQueryNotifier> searchQueryProvider;

// The uncached rule: a snippet only when the query is not in the title or
// the artist, and only for ChordPro text that is loaded.
std::optional<ScoreTextMatch> textMatchOf(const Score& version, std::string_view query);

class SearchResults {
public:
    std::vector<LibraryArtist> artists;  // at most 3
    std::vector<Score> scores;           // one version per song, rank order
    std::vector<Setlist> setlists;
    std::string query;                   // as typed

    // Each version is examined once per results value; an absent match is kept too.
    std::optional<ScoreTextMatch> textMatchFor(const Score& version) const;

    bool empty() const { return artists.empty() && scores.empty() && setlists.empty(); }
    // Every computed value is new; two empty values of one query are the same.
    friend bool operator==(const SearchResults& a, const SearchResults& b) {
        if (a.empty() && b.empty()) return a.query == b.query;
        return a._textMatchCache == b._textMatchCache;
    }

private:
    mutable std::shared_ptr<std::map<std::string, std::optional<ScoreTextMatch>>> _textMatchCache =
        std::make_shared<std::map<std::string, std::optional<ScoreTextMatch>>>();
};

// The results of one visit of the search screen; made by the screen and
// gone with it.
class SearchResultsController {
public:
    static constexpr std::chrono::milliseconds kDebounce{250};
    static constexpr std::size_t kWarmCache = 30;

    struct Parts {
        SearchQueryNotifier& query;
        ScoreRepository& scores;
        SetlistRepository& setlists;
        ScoreListController& library;
        TimerSource& timers;
        ScoreMemoryCache* cache = nullptr;  // none: nothing is warmed
    };

    explicit SearchResultsController(Parts parts);
    ~SearchResultsController();
    SearchResultsController(const SearchResultsController&) = delete;
    SearchResultsController& operator=(const SearchResultsController&) = delete;

    // Empty results for a blank query; loading keeps the earlier results.
    Observable<AsyncValue<SearchResults>>& state() { return _state; }
    // What made the shown error state, for a plain text in the user's language.
    const std::exception_ptr& failure() const { return _failure; }
    // Searches that reached the database (for tests and the benchmark).
    int searchesRun() const { return _searchesRun; }

private:
    void schedule();
    void libraryChanged();
    void run(int generation);
    void finish(int generation, std::vector<Score> scores, std::vector<Setlist> setlists);
    void fail(std::exception_ptr error);

    Parts _parts;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    int _generation = 0;
    int _searchesRun = 0;
    bool _inFlight = false;
    bool _rerun = false;
    std::unique_ptr<TimerHandle> _timer;
    std::unique_ptr<TimerHandle> _warm;
    std::exception_ptr _failure;
    Observable<AsyncValue<SearchResults>> _state{AsyncValue<SearchResults>::data({})};
    Subscriptions _subscriptions;
};

}  // namespace bramet
