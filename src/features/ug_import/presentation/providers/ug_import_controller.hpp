#pragma once

// The web import's state holder: searches the chosen site, pages through its
// hits, keeps the last 50 result lists, fetches one song page from the site
// its address belongs to and prepares what the screen hands to the editor.
// App-wide: its cache and last results outlive the screen. Main loop only.
//
// Searches and further pages are numbered: only the newest answer is applied.
// Song fetches are numbered apart, so the newest fetch wins as well.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/domain/analytics/analytics_vocabulary.hpp"
#include "core/providers/observable.hpp"
#include "core/utils/task.hpp"
#include "core/domain/score_enums.hpp"
#include "features/ug_import/data/repositories/song_site_repository.hpp"
#include "features/ug_import/presentation/providers/ug_import_state.hpp"

namespace bramet {

class UGImportController {
public:
    static constexpr std::size_t kCacheSize = 50;

    struct Deps {
        std::shared_ptr<SongSiteRegistry> sites;
        // The site chosen for searching (waits for the stored choice).
        std::function<Task<SongSite>()> chosenSite;
        // Remembers whether a fetched page has lyrics only.
        std::function<void(const std::string& pageUrl, bool lyricsOnly)> markLyricsOnly;
        // The version imported before from a page address, if any.
        std::function<Task<std::optional<Score>>(std::string pageUrl)> scoreBySourceUrl;
        // A library song with the same title and artist (its first version).
        std::function<Task<std::optional<Score>>(std::string title, std::string artist)> findSameSong;
        std::function<std::optional<InstrumentMode>()> defaultInstrumentMode;
        std::function<void(ImportVia, ImportError)> importFailed;
    };

    explicit UGImportController(Deps deps);
    ~UGImportController();
    UGImportController(const UGImportController&) = delete;
    UGImportController& operator=(const UGImportController&) = delete;

    Observable<UGImportStateRef>& state() { return _state; }
    const UGImportState& current() const { return *_state.get(); }

    // An empty query (after trimming) does nothing. Type filters count only
    // on Ultimate Guitar.
    Task<void> search(std::string query, std::optional<std::set<std::string>> types, bool forceRefresh = false);
    Task<void> loadMore();
    Task<void> refresh();
    void reset();
    void resetToResults();
    void clearFetchError();
    Task<void> fetchTab(std::string url);

    void setRequest(UGImportRequest request);
    const std::optional<UGImportRequest>& request() const { return _request; }
    const std::optional<Score>& targetScore() const { return _targetScore; }
    // The site searched last (the chosen one when the search started).
    const SongSite& currentSite() const { return _site; }
    std::size_t cacheSize() const { return _cache.size(); }

private:
    struct CacheEntry {
        std::vector<UGSearchResult> results;
        int page = 1;  // the last page loaded, so a cache hit pages on from there
    };

    void set(UGImportState state);
    std::string cacheKey() const;
    void store(const std::string& key, CacheEntry entry);
    std::vector<UGSearchResult> filtered(std::vector<UGSearchResult> results) const;
    Task<std::vector<UGSearchResult>> searchSite(int page);
    UGImportError errorFor(std::exception_ptr error, const SongSite& site);
    Task<UGTabContent> fetchFromSite(const std::string& url);
    Task<UGImportTabPreview> preview(UGTabContent content);

    Deps _deps;
    Observable<UGImportStateRef> _state;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    std::map<std::string, CacheEntry> _cache;
    std::vector<std::string> _cacheOrder;  // keys, oldest first
    std::uint64_t _requestCounter = 0;
    std::uint64_t _fetchCounter = 0;
    SongSite _site = SongSite::ultimateGuitar;
    std::string _query;
    std::optional<std::set<std::string>> _types;
    int _page = 1;
    std::vector<UGSearchResult> _loaded;
    std::optional<UGImportRequest> _request;
    std::optional<Score> _targetScore;
};

ImportVia importViaOf(const SongSite& site);

// Any error of a fetch as the import's one exception: a page of an unexpected
// shape is structureChanged, anything else unknown.
UgImportException ugImportExceptionOf(std::exception_ptr error);

}  // namespace bramet
