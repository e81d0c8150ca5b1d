/*
 * Drives the song import: searching a site, paging through results, and turning one chosen song
 * into a preview that can be saved. Every step replaces the whole state with a new immutable
 * value, going from idle through loading to a result list, a preview or an error. Lists and song
 * fetches have separate counters; a request notes its number before it waits and drops its outcome
 * if the number has moved on. A shared alive flag tells a resumed coroutine whether the controller
 * still exists. Loaded lists are also cached by site, query and filter, which lets a repeated
 * search skip the network.
 */
#include "features/ug_import/presentation/providers/ug_import_controller.hpp"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "core/logging/app_logger.hpp"
#include "core/text/text.hpp"
#include "core/utils/error_text.hpp"
#include "features/songs/domain/utils/library/version_instrument.hpp"
#include "features/ug_import/data/services/parse_on_worker.hpp"
#include "features/ug_import/domain/parsers/ug_page_data.hpp"
#include "features/ug_import/domain/parsers/ug_tab_conversion.hpp"

namespace bramet {

// Rethrows the error to sort it by type, the specific types first: nlohmann's exceptions derive
// from std::exception and would otherwise end up as unknown. An import exception passes through
// with its own failure and detail.
UgImportException ugImportExceptionOf(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const UgImportException& e) {
        return e;
    } catch (const SitePageFormatError& e) {
        return UgImportException(UgImportFailure::structureChanged, std::nullopt, e.what());
    } catch (const nlohmann::json::exception& e) {
        return UgImportException(UgImportFailure::structureChanged, std::nullopt, e.what());
    } catch (const std::exception& e) {
        return UgImportException(UgImportFailure::unknown, std::nullopt, e.what());
    } catch (...) {
        return UgImportException(UgImportFailure::unknown);
    }
}

namespace {

constexpr std::string_view kUgImportControllerTag = "UGImport";

}  // namespace

// A site that is not listed here is counted as ug.
ImportVia importViaOf(const SongSite& site) {
    if (site == SongSite::worshipTogether) return ImportVia::worshipTogether;
    if (site == SongSite::accordiSpartiti) return ImportVia::accordiSpartiti;
    if (site == SongSite::classicCountry) return ImportVia::classicCountry;
    if (site == SongSite::chordie) return ImportVia::chordie;
    return ImportVia::ug;
}

UGImportController::UGImportController(Deps deps)
    : _deps(std::move(deps)), _state(std::make_shared<const UGImportState>(UGImportIdle{})) {}

// Coroutines copy the pointer to this flag before they wait, so they can read it after the
// controller is gone. They must do so before they touch a member again.
UGImportController::~UGImportController() { *_alive = false; }

// A new object each time, so whoever holds an earlier state keeps it unchanged; fetchTab relies on
// that.
void UGImportController::set(UGImportState state) { _state.set(std::make_shared<const UGImportState>(std::move(state))); }

// For a site with id "x", the query "Let It Be" and the types B and A, the key is "x_let it
// be_A,B"; the set's order makes it the same however the types were picked. The page is not part
// of it, because an entry holds all pages loaded so far.
std::string UGImportController::cacheKey() const {
    std::string key = std::string(_site.id()) + "_" + text::toLower(_query) + "_";
    if (!_types) return key + "all";
    std::vector<std::string> names(_types->begin(), _types->end());
    return key + text::join(names, ",");
}

// Keeps _cache and _cacheOrder on the same keys. Storing under a known key replaces the entry but
// not its place in the order, so the entry evicted is the one first added, not the one least
// recently used.
void UGImportController::store(const std::string& key, CacheEntry entry) {
    if (!_cache.contains(key)) {
        // Room for the new key first: never more than kCacheSize entries.
        while (_cache.size() >= kCacheSize && !_cacheOrder.empty()) {
            _cache.erase(_cacheOrder.front());
            _cacheOrder.erase(_cacheOrder.begin());
        }
        _cacheOrder.push_back(key);
    }
    _cache[key] = std::move(entry);
}

// Works together with searchSite: a single type is sent to the site, while two or more are not,
// and their results are sorted out here. The filter values are first translated into the type
// names that results carry.
std::vector<UGSearchResult> UGImportController::filtered(std::vector<UGSearchResult> results) const {
    if (!_types || _types->size() < 2) return results;
    std::set<std::string> kept;
    for (const auto& filter : *_types) kept.insert(UgPageData::resultTypeOf(filter));
    std::erase_if(results, [&kept](const UGSearchResult& r) { return !kept.contains(r.type); });
    return results;
}

Task<std::vector<UGSearchResult>> UGImportController::searchSite(int page) {
    auto repository = _deps.sites ? _deps.sites->find(_site) : nullptr;
    // Covers both a controller without a site registry and a site the registry does not know.
    if (!repository) throw UgImportException(UgImportFailure::unknown, std::nullopt, "sito non disponibile");
    std::optional<std::string> type;
    if (_types && _types->size() == 1) type = *_types->begin();
    return repository->search(_query, page, type);
}

// Also logs the failure and reports it to analytics, so call it once per failure. A failed further
// page does not come through here.
UGImportError UGImportController::errorFor(std::exception_ptr error, const SongSite& site) {
    const UgImportException e = ugImportExceptionOf(error);
    AppLogger::warning("ug_import_failed code=" + e.code(), kUgImportControllerTag);
    if (e.detail()) AppLogger::info("ug_import_failed detail=" + *e.detail(), kUgImportControllerTag);
    if (_deps.importFailed) _deps.importFailed(importViaOf(site), analyticsError(e.failure()));
    return UGImportError{e.failure(), e.code()};
}

Task<void> UGImportController::search(std::string query, std::optional<std::set<std::string>> types,
                                      bool forceRefresh) {
    const std::string trimmed = text::trim(query);
    // A blank query leaves the shown state and any running search as they are.
    if (trimmed.empty()) co_return;
    // Copied before the first wait, because reading the member later would need a controller that
    // may be gone.
    auto alive = _alive;
    SongSite site = SongSite::ultimateGuitar;
    if (_deps.chosenSite) {
        auto choosing = _deps.chosenSite();
        site = co_await choosing;
        if (!*alive) co_return;
    }
    // Query, filter and page change together after the site is known, with no wait between here
    // and the cache key.
    _site = site;
    _query = trimmed;
    // Type filters apply to Ultimate Guitar alone; elsewhere they are dropped and the key ends in
    // "all".
    _types = site == SongSite::ultimateGuitar ? types : std::nullopt;
    // An empty set means no filter. Left as it is, it would get a cache key of its own beside
    // "all".
    if (_types && _types->empty()) _types.reset();
    _page = 1;
    _loaded.clear();
    // Taken before the cache is tried, so that a cached answer also outdates a search still under
    // way.
    const auto number = ++_requestCounter;
    const std::string key = cacheKey();
    if (!forceRefresh) {
        if (auto it = _cache.find(key); it != _cache.end()) {
            _loaded = it->second.results;
            // Lets loadMore go on where the cached list stopped: an entry with page 3 is followed
            // by page 4.
            _page = it->second.page;
            set(UGImportSearchResults{UGGroupedResult::groupResults(_loaded), false, false, {}, {}, {}});
            co_return;
        }
    }
    set(UGImportLoading{});
    std::vector<UGSearchResult> results;
    std::exception_ptr failure;
    try {
        auto searching = searchSite(1);
        results = co_await searching;
    } catch (...) {
        failure = std::current_exception();
    }
    // The flag comes first: if the controller is gone, the counter must not be read.
    if (!*alive || number != _requestCounter) co_return;
    if (failure) {
        set(errorFor(failure, site));
        co_return;
    }
    results = filtered(std::move(results));
    // Stores a copy before the results are moved into _loaded. They are cached after filtering, so
    // a hit needs no second pass.
    store(key, CacheEntry{results, 1});
    _loaded = std::move(results);
    set(UGImportSearchResults{UGGroupedResult::groupResults(_loaded), false, _loaded.empty(), {}, {}, {}});
}

// Works only from a shown result list that is neither fetching nor at its end; in other states the
// call does nothing.
Task<void> UGImportController::loadMore() {
    const auto* shown = std::get_if<UGImportSearchResults>(&current());
    if (!shown || shown->isFetchingMore || shown->reachedEnd) co_return;
    auto alive = _alive;
    // Copied because shown points into the current state, which the next set replaces. It is also
    // the list put back if the page fails.
    UGImportSearchResults before = *shown;
    before.fetchingUrl.reset();
    before.fetchError.reset();
    before.fetchFailure.reset();
    // Shares its counter with search, so a new search makes this page's answer worthless, as it
    // belongs to another list.
    const auto number = ++_requestCounter;
    const int page = ++_page;
    const std::string key = cacheKey();
    UGImportSearchResults loading = before;
    loading.isFetchingMore = true;
    set(loading);
    std::vector<UGSearchResult> more;
    std::exception_ptr failure;
    try {
        auto searching = searchSite(page);
        more = co_await searching;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive || number != _requestCounter) co_return;
    if (failure) {
        // A further page that fails is silent: the list stays as it was.
        AppLogger::warning("ug_import_more_failed " + errorText(failure), kUgImportControllerTag);
        set(before);
        co_return;
    }
    more = filtered(std::move(more));
    const bool reachedEnd = more.empty();
    _loaded.insert(_loaded.end(), more.begin(), more.end());
    // The longer list replaces the cached one under the same key, along with the page it reaches.
    store(key, CacheEntry{_loaded, page});
    set(UGImportSearchResults{UGGroupedResult::groupResults(_loaded), false, reachedEnd, {}, {}, {}});
}

Task<void> UGImportController::refresh() {
    if (_query.empty()) co_return;
    // Skips reading the cache but still writes to it. The site choice is asked for again, so a
    // refresh can go to another site than the search before it.
    auto searching = search(_query, _types, true);
    co_await searching;
}

// Raising both counters makes running searches and fetches drop their outcome instead of
// overwriting the idle state. The cache stays, which is what resetToResults can return to.
void UGImportController::reset() {
    ++_requestCounter;
    ++_fetchCounter;
    set(UGImportIdle{});
}

void UGImportController::resetToResults() {
    if (_cacheOrder.empty()) {
        set(UGImportIdle{});
        return;
    }
    // The back of the order is the key added last. It is present in _cache, since store changes
    // both together.
    _loaded = _cache[_cacheOrder.back()].results;
    set(UGImportSearchResults{UGGroupedResult::groupResults(_loaded), false, false, {}, {}, {}});
}

// Touches nothing but the fetch fields of a shown list; other states stay as they are.
void UGImportController::clearFetchError() {
    const auto* shown = std::get_if<UGImportSearchResults>(&current());
    if (!shown) return;
    UGImportSearchResults next = *shown;
    next.fetchingUrl.reset();
    next.fetchError.reset();
    next.fetchFailure.reset();
    set(next);
}

void UGImportController::setRequest(UGImportRequest request) {
    // Read before the request is moved away on the next line. It decides whether preview makes a
    // new song or a version of this one.
    _targetScore = request.targetScore;
    _request = std::move(request);
}

Task<UGTabContent> UGImportController::fetchFromSite(const std::string& url) {
    // The address decides the site, not the last search, so a link from another site reaches its
    // own repository. An address that matches no known site is tried as Ultimate Guitar.
    const auto site = SongSite::ofUrl(url).value_or(SongSite::ultimateGuitar);
    auto repository = _deps.sites ? _deps.sites->find(site) : nullptr;
    if (!repository) throw UgImportException(UgImportFailure::unknown, std::nullopt, "sito non disponibile: " + url);
    return repository->fetchSong(url);
}

// Converts the content, then looks for a score already imported from the same address. If there is
// one, the preview carries just its uuid; otherwise a new Score is built, with its settings and
// possibly a matching song. Nothing is saved here.
Task<UGImportTabPreview> UGImportController::preview(UGTabContent content) {
    auto alive = _alive;
    UgTabConversion conversion;
    if (content.isChordPro) {
        conversion = UgTabConversion::of(content);  // a copy and a key lookup
    } else {
        // Site markup goes through the whole converter: off the main loop.
        auto converting = parseOnWorker([content] { return UgTabConversion::of(content); });
        conversion = co_await converting;
        // Thrown because a preview has to be returned otherwise; fetchTab catches it and then
        // drops the outcome on seeing the flag.
        if (!*alive) throw std::runtime_error("Cancelled");
    }
    std::optional<Score> existing;
    if (_deps.scoreBySourceUrl) {
        auto reading = _deps.scoreBySourceUrl(content.pageUrl);
        existing = co_await reading;
    }
    if (existing) co_return UGImportTabPreview{content, existing->uuid(), std::nullopt, std::nullopt, std::nullopt};
    if (!*alive) throw std::runtime_error("Cancelled");
    const auto instrument = versionInstrumentStorageForUgType(conversion.type);
    // An empty address is stored as no source rather than as an empty text.
    const std::optional<std::string> sourceUrl =
        content.pageUrl.empty() ? std::nullopt : std::optional<std::string>(content.pageUrl);
    const std::optional<Score> target = _targetScore;
    // A version takes its song from the target, so title and artist of the page are passed only
    // when a new score is created.
    Score score = target ? Score::versionOf(*target, TextContent{conversion.chordPro},
                                            Score::VersionOptions{.instrument = instrument,
                                                                  .musicalKey = conversion.musicalKey,
                                                                  .bpm = content.bpm,
                                                                  .sourceUrl = sourceUrl})
                         : Score::create(TextContent{conversion.chordPro}, content.songName,
                                         Score::CreateOptions{.artist = content.artistName.empty()
                                                                            ? std::nullopt
                                                                            : std::optional(content.artistName),
                                                              .musicalKey = conversion.musicalKey,
                                                              .bpm = content.bpm,
                                                              .instrument = instrument,
                                                              .sourceUrl = sourceUrl});
    // Needs the score's uuid, so it comes after the score is made.
    const auto settings = conversion.initialSettings(
        score.uuid(), _deps.defaultInstrumentMode ? _deps.defaultInstrumentMode() : std::nullopt);
    std::optional<Score> sameSong;
    // Skipped with a target, where the song is already decided. A failed lookup is only logged,
    // and the preview goes out without a match.
    if (!target && _deps.findSameSong) {
        try {
            auto finding = _deps.findSameSong(content.songName, content.artistName);
            sameSong = co_await finding;
        } catch (const std::exception& e) {
            AppLogger::warning(std::string("same_song_lookup_failed ") + e.what(), kUgImportControllerTag);
        }
    }
    co_return UGImportTabPreview{content, std::nullopt, std::move(score), settings, std::move(sameSong)};
}

Task<void> UGImportController::fetchTab(std::string url) {
    auto alive = _alive;
    const auto number = ++_fetchCounter;
    // This reference keeps the old state alive, so list stays valid after set has put another
    // state in its place.
    const UGImportStateRef before = _state.get();
    const auto* list = std::get_if<UGImportSearchResults>(before.get());
    if (list) {
        UGImportSearchResults fetching = *list;
        fetching.fetchingUrl = url;
        fetching.fetchError.reset();
        fetching.fetchFailure.reset();
        set(fetching);
    } else {
        set(UGImportLoading{});
    }
    std::optional<UGImportTabPreview> ready;
    std::exception_ptr failure;
    try {
        auto fetching = fetchFromSite(url);
        UGTabContent content = co_await fetching;
        // Checked here as well as below, since the next lines use _deps and start a preview that
        // reads members.
        if (!*alive || number != _fetchCounter) co_return;
        if (content.isChordPro && _deps.markLyricsOnly) _deps.markLyricsOnly(content.pageUrl, !content.hasChords);
        auto preparing = preview(std::move(content));
        ready = co_await preparing;
    } catch (...) {
        failure = std::current_exception();
    }
    // A newer fetch, a reset or a new screen took over: this one's outcome is dropped.
    if (!*alive || number != _fetchCounter) co_return;
    if (ready) {
        set(std::move(*ready));
        co_return;
    }
    // Taken from the address, as in fetchFromSite, so analytics names the site that really failed.
    const SongSite site = SongSite::ofUrl(url).value_or(SongSite::ultimateGuitar);
    const UGImportError error = errorFor(failure, site);
    const auto* shownNow = std::get_if<UGImportSearchResults>(&current());
    if (list || shownNow) {
        // The list shown now is preferred over the one from the start, as it may have grown during
        // the fetch. The older one serves when no list is on show any more, so a failed song does
        // not cost the user the results.
        UGImportSearchResults failed = shownNow ? *shownNow : *list;
        failed.isFetchingMore = false;
        failed.fetchingUrl.reset();
        failed.fetchError = "Errore nel caricamento del tab: " + errorText(failure);
        failed.fetchFailure = error.failure;
        set(failed);
    } else {
        set(error);
    }
}

}  // namespace bramet
