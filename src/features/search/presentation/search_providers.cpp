#include "features/search/presentation/search_providers.hpp"

#include "core/logging/app_logger.hpp"
#include "features/songs/presentation/providers/score_memory_cache.hpp"
#include "core/utils/error_text.hpp"
#include "features/songs/data/score_repository.hpp"
#include "features/songs/presentation/score_list_controller.hpp"
#include "features/setlists/data/setlist_repository.hpp"

namespace bramet {

const Provider<SearchQueryNotifier> searchQueryProvider{
    "searchQuery", [](ProviderScope&) { return std::make_shared<SearchQueryNotifier>(); }};

namespace {

bool isBlankQuery(std::string_view text) {
    return text.find_first_not_of(" \t\r\n\f\v") == std::string_view::npos;
}

}  // namespace

std::optional<ScoreTextMatch> textMatchOf(const Score& version, std::string_view query) {
    const std::string normal = ScoreSearchText::normalizeQuery(query);
    if (normal.empty()) return std::nullopt;
    if (ScoreSearchText::normalizeQuery(version.title()).find(normal) != std::string::npos) return std::nullopt;
    if (ScoreSearchText::normalizeQuery(version.artist().value_or("")).find(normal) != std::string::npos)
        return std::nullopt;
    const auto* text = std::get_if<TextContent>(&version.content());
    if (!text) return std::nullopt;
    return ScoreSearchText::matchIn(std::string_view(text->rawChordPro), query);
}

std::optional<ScoreTextMatch> SearchResults::textMatchFor(const Score& version) const {
    // A record without its text is asked again once the text is there.
    if (std::holds_alternative<UnloadedContent>(version.content())) return std::nullopt;
    auto it = _textMatchCache->find(version.uuid());
    if (it != _textMatchCache->end()) return it->second;
    auto match = textMatchOf(version, query);
    _textMatchCache->emplace(version.uuid(), match);
    return match;
}

SearchResultsController::SearchResultsController(Parts parts) : _parts(parts) {
    _subscriptions += _parts.query.signalChanged().connect([this](const std::string&) {
        _timer.reset();  // the overtaken computation never reaches the database
        schedule();
    });
    // A library change re-runs the current query, at most once per window:
    // an import of many songs does not search once per song.
    _subscriptions += _parts.library.state().signalChanged().connect([this](const auto&) { libraryChanged(); });
    schedule();
}

void SearchResultsController::libraryChanged() {
    if (isBlankQuery(_parts.query.get()) || _timer) return;  // the pending search will see the change
    if (_inFlight) {
        _rerun = true;  // once the running search is shown
        return;
    }
    // The shown results stay while the same query runs again.
    const int generation = _generation;
    std::weak_ptr<bool> alive = _alive;
    _timer = _parts.timers.startOneShot(kDebounce, [this, alive, generation] {
        if (alive.expired()) return;
        _timer.reset();
        run(generation);
    });
}

SearchResultsController::~SearchResultsController() { *_alive = false; }

void SearchResultsController::schedule() {
    const int generation = ++_generation;
    _inFlight = false;
    _rerun = false;
    if (isBlankQuery(_parts.query.get())) {
        _timer.reset();
        _state.set(AsyncValue<SearchResults>::data({}));
        return;
    }
    _state.set(AsyncValue<SearchResults>::loading(_state.get().value()));
    std::weak_ptr<bool> alive = _alive;
    _timer = _parts.timers.startOneShot(kDebounce, [this, alive, generation] {
        if (alive.expired()) return;
        _timer.reset();
        run(generation);
    });
}

void SearchResultsController::run(int generation) {
    if (generation != _generation) return;
    ++_searchesRun;
    _inFlight = true;
    struct Pending {
        std::optional<std::vector<Score>> scores;
        std::optional<std::vector<Setlist>> setlists;
        std::exception_ptr error;
        int left = 2;
    };
    auto pending = std::make_shared<Pending>();
    std::weak_ptr<bool> alive = _alive;
    auto done = [this, alive, generation, pending] {
        if (--pending->left > 0 || alive.expired()) return;
        if (generation != _generation) return;  // overtaken: a newer search is on its way
        _inFlight = false;
        if (_rerun) {
            _rerun = false;
            libraryChanged();
        }
        if (pending->error) {
            fail(pending->error);
            return;
        }
        finish(generation, std::move(*pending->scores), std::move(*pending->setlists));
    };
    const std::string query = _parts.query.get();
    LibraryList known;
    if (const auto& library = _parts.library.value(); library.value()) known = *library.value();
    _parts.scores.searchScoresWithin(query, known, [pending, done](Outcome<std::vector<Score>> outcome) {
        if (outcome.ok()) pending->scores = std::move(outcome.value());
        else if (!pending->error) pending->error = outcome.error();
        done();
    });
    _parts.setlists.searchSetlists(query, [pending, done](Outcome<std::vector<Setlist>> outcome) {
        if (outcome.ok()) pending->setlists = std::move(outcome.value());
        else if (!pending->error) pending->error = outcome.error();
        done();
    });
}

void SearchResultsController::fail(std::exception_ptr error) {
    // The whole text, statement included, is for the log; the screen says it plainly.
    const std::string text = errorText(error);
    AppLogger::warning("search failed: " + text, "Search");
    _failure = std::move(error);
    _state.set(AsyncValue<SearchResults>::error(text, _state.get().value()));
}

void SearchResultsController::finish(int generation, std::vector<Score> scores, std::vector<Setlist> setlists) {
    const auto& library = _parts.library.value();
    // The library list only adds the artists: without it the songs and
    // setlists found are still shown (the home screen says why it is missing).
    if (library.hasError()) AppLogger::warning("search without artists: " + library.errorMessage(), "Search");
    SearchResults results;
    results.query = _parts.query.get();
    if (library.value() && *library.value()) results.artists = artistsMatching(**library.value(), results.query);
    results.scores = std::move(scores);
    results.setlists = std::move(setlists);
    // The warm-up runs as its own task so it never delays the results.
    if (_parts.cache && !results.scores.empty()) {
        auto first = std::make_shared<ScoreMemoryCache::Map>();
        // Only whole records: the song screen opens what the cache holds.
        for (std::size_t i = 0; i < results.scores.size() && i < kWarmCache; ++i)
            if (!std::holds_alternative<UnloadedContent>(results.scores[i].content()))
                (*first)[results.scores[i].uuid()] = std::make_shared<const Score>(results.scores[i]);
        std::weak_ptr<bool> alive = _alive;
        _warm = _parts.timers.startOneShot(std::chrono::milliseconds(0), [this, alive, first] {
            if (!alive.expired()) _parts.cache->putAll(*first);
        });
    }
    (void)generation;
    _state.set(AsyncValue<SearchResults>::data(std::move(results)));
}

}  // namespace bramet
