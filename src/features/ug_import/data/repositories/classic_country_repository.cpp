/*
 * Searches songs in a local index and fetches a chosen song page over HTTP. A search waits for the
 * index to load, starts a refresh without waiting for it, and ranks a snapshot on a worker. The
 * two paths meet when a fetch finds that a page is gone: the store is told to forget it, so later
 * searches omit it.
 */
#include "features/ug_import/data/repositories/classic_country_repository.hpp"

#include <functional>

#include "features/ug_import/data/services/classic_country_index_store.hpp"
#include "features/ug_import/data/services/parse_on_worker.hpp"
#include "features/ug_import/data/services/site_song_content.hpp"
#include "features/ug_import/domain/models/ug_import_failure.hpp"
#include "features/ug_import/domain/parsers/classic_country_parser.hpp"
#include "features/ug_import/domain/utils/classic_country_index.hpp"
#include "features/ug_import/domain/utils/classic_country_link.hpp"

namespace bramet {

ClassicCountryRepository::ClassicCountryRepository(std::shared_ptr<ClassicCountryIndexStore> store,
                                                   std::shared_ptr<HttpClient> client, SongSiteEndpoints endpoints,
                                                   SitePageOptions pageOptions)
    : _store(std::move(store)),
      _client(std::move(client)),
      _endpoints(std::move(endpoints)),
      _pageOptions(std::move(pageOptions)) {}

Task<std::vector<UGSearchResult>> ClassicCountryRepository::search(std::string query, int page,
                                                                   std::optional<std::string>) {
    if (page > 1) co_return std::vector<UGSearchResult>{};
    auto store = _store;  // the repository may go while the index loads
    auto loading = store->load();
    co_await loading;
    // Runs on by itself: the search answers from the index as it stands.
    store->refreshIfStale();
    // The worker gets its own snapshot, so a refresh or a forgotten page that changes the store
    // meanwhile does not touch this search.
    const ClassicCountryIndexSnapshot index = store->snapshot();
    // Over a large index a short query matches thousands of songs: ranked on a worker.
    auto searching = parseOnWorker([index, query = std::move(query)] { return index.search(query); });
    const std::vector<ClassicCountryEntry> entries = co_await searching;
    std::vector<UGSearchResult> results;
    results.reserve(entries.size());
    for (const auto& entry : entries) {
        const std::string url = ClassicCountryIndex::urlOf(entry.page);
        UGSearchResult result;
        // The id is derived from the address, so the same song gets the same id within one run of
        // the program; std::hash promises nothing across runs.
        result.id = static_cast<std::int64_t>(std::hash<std::string>{}(url));
        result.title = entry.title;
        result.artistName = entry.artist;
        result.type = "Chords";
        result.tabUrl = url;
        results.push_back(std::move(result));
    }
    co_return results;
}

bool ClassicCountryRepository::indexComplete() const { return _store && _store->lastCheck().has_value(); }

Task<UGTabContent> ClassicCountryRepository::fetchSong(std::string url) {
    const auto link = ClassicCountryLink::find(url);
    if (!link) throw SitePageFormatError("Link di classic-country non valido");
    auto client = _client;
    auto store = _store;
    std::optional<std::string> page;
    std::exception_ptr gone;
    try {
        auto fetching =
            fetchSitePage(*client, _endpoints.transportUrl(site(), *link), "la pagina del brano", _pageOptions);
        page = co_await fetching;
    } catch (const UgImportException& e) {
        // Only 404 and 410 say that the page itself is gone. Any other failure may pass, so it
        // leaves at once and the index stays as it is.
        if (e.statusCode() != 404 && e.statusCode() != 410) throw;
        // The exception is set aside because co_await is not allowed inside a catch handler, and
        // forgetting the page has to be awaited.
        gone = std::current_exception();
    }
    // A page of the index the site no longer has is left out of the next searches.
    if (gone) {
        if (const auto name = ClassicCountryIndex::pageOf(*link); name && store) {
            auto forgetting = store->forget(*name);
            co_await forgetting;
        }
        // The caller still gets the original failure, after the index has been updated.
        std::rethrow_exception(gone);
    }
    // The page is set here: each path that left it empty has already thrown.
    auto html = std::make_shared<const std::string>(std::move(*page));
    auto parsing = parseOnWorker([html] { return ClassicCountryParser::parse(*html); });
    const ClassicCountrySong song = co_await parsing;
    co_return chordProContentOf(song, *link);
}

}  // namespace bramet
