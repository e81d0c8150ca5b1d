/*
 * Turns a query into a page of hits, or a song address into song content, by asking Chordie over
 * HTTP. Both paths settle the address first, wait for the page, then parse its HTML on a worker,
 * which shares ownership of the text. Each coroutine keeps its own copy of the client and touches
 * no member once it has started waiting.
 */
#include "features/ug_import/data/repositories/chordie_repository.hpp"

#include "core/text/text.hpp"
#include "features/ug_import/data/services/form_encoded.hpp"
#include "features/ug_import/data/services/parse_on_worker.hpp"
#include "features/ug_import/data/services/site_song_content.hpp"
#include "features/ug_import/domain/models/ug_import_failure.hpp"
#include "features/ug_import/domain/parsers/chordie_parser.hpp"
#include "features/ug_import/domain/utils/chordie_link.hpp"

namespace bramet {

ChordieRepository::ChordieRepository(std::shared_ptr<HttpClient> client, SongSiteEndpoints endpoints,
                                     SitePageOptions pageOptions)
    : _client(std::move(client)), _endpoints(std::move(endpoints)), _pageOptions(std::move(pageOptions)) {}

Task<std::vector<UGSearchResult>> ChordieRepository::search(std::string query, int page, std::optional<std::string>) {
    auto client = _client;  // the repository may go while the request runs
    // The site counts hits from 0: page 1 gives 0 and page 3 gives (3 - 1) * 20 = 40. Zero and
    // negative pages count as page 1.
    const int from = (std::max(page, 1) - 1) * kPageSize;
    const std::string url = _endpoints.originOf(site(), ChordieLink::canonicalOrigin()) +
                            "/result.php?q=" + formEncoded(text::trim(query)) + "&mode=song&size=" +
                            std::to_string(kPageSize) + "&from=" + std::to_string(from);
    auto fetching = fetchSitePage(*client, url, "la ricerca", _pageOptions);
    auto html = std::make_shared<const std::string>(co_await fetching);
    // Named tasks, not temporaries inside co_await: g++ 12 mishandles those.
    auto parsing = parseOnWorker([html] { return ChordieParser::parseSearchResults(*html); });
    std::vector<UGSearchResult> results = co_await parsing;
    co_return results;
}

Task<UGTabContent> ChordieRepository::fetchSong(std::string url) {
    const auto link = ChordieLink::find(url);
    if (!link) throw SitePageFormatError("Link di Chordie non valido");
    auto client = _client;
    // A copy, because the error handler set below belongs to this fetch; the shared options keep
    // the handler they came with.
    SitePageOptions options = _pageOptions;
    // A song taken down answers with an error status and a notice page.
    options.onError = [earlier = _pageOptions.onError](int status, const std::string& body) {
        if (ChordieParser::isRemovedPage(body)) {
            throw UgImportException(UgImportFailure::songRemoved, status, "Chordie: brano tolto per copyright");
        }
        // A handler set by the caller still runs, but only for error pages that are not the
        // removal notice.
        if (earlier) earlier(status, body);
    };
    auto fetching = fetchSitePage(*client, _endpoints.transportUrl(site(), *link), "la pagina del brano", options);
    auto html = std::make_shared<const std::string>(co_await fetching);
    auto parsing = parseOnWorker([html] { return ChordieParser::parse(*html); });
    const ChordieSong song = co_await parsing;
    co_return chordProContentOf(song, *link);
}

}  // namespace bramet
