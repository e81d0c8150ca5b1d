/*
 * Searches the song site and fetches single songs from it, in the same steps for both: build the
 * address, download the page, parse it on a worker and return the result. Each coroutine copies
 * the client pointer before its first wait, and the downloaded page is shared with the worker's
 * closure.
 */
#include "features/ug_import/data/repositories/accordi_spartiti_repository.hpp"

#include "core/text/text.hpp"
#include "features/ug_import/data/services/form_encoded.hpp"
#include "features/ug_import/data/services/parse_on_worker.hpp"
#include "features/ug_import/data/services/site_song_content.hpp"
#include "features/ug_import/domain/models/ug_import_failure.hpp"
#include "features/ug_import/domain/parsers/accordi_spartiti_parser.hpp"
#include "features/ug_import/domain/utils/accordi_spartiti_link.hpp"

namespace bramet {

AccordiSpartitiRepository::AccordiSpartitiRepository(std::shared_ptr<HttpClient> client, SongSiteEndpoints endpoints,
                                                     SitePageOptions pageOptions)
    : _client(std::move(client)), _endpoints(std::move(endpoints)), _pageOptions(std::move(pageOptions)) {}

Task<std::vector<UGSearchResult>> AccordiSpartitiRepository::search(std::string query, int page,
                                                                    std::optional<std::string>) {
    if (page > 1) co_return std::vector<UGSearchResult>{};
    auto client = _client;  // the repository may go while the request runs
    const std::string url = _endpoints.originOf(site(), AccordiSpartitiLink::canonicalOrigin()) +
                            "/?s=" + formEncoded(text::trim(query));
    auto fetching = fetchSitePage(*client, url, "la ricerca", _pageOptions);
    // The closure copies the pointer, not the page, and keeps the text alive for as long as the
    // worker needs it.
    auto html = std::make_shared<const std::string>(co_await fetching);
    // Named tasks, not temporaries inside co_await: g++ 12 mishandles those.
    auto parsing = parseOnWorker([html] { return AccordiSpartitiParser::parseSearchResults(*html); });
    std::vector<UGSearchResult> results = co_await parsing;
    co_return results;
}

Task<UGTabContent> AccordiSpartitiRepository::fetchSong(std::string url) {
    // Checked before the client is used, so an invalid address fails without a request.
    const auto link = AccordiSpartitiLink::find(url);
    if (!link) throw SitePageFormatError("Link di Accordi e Spartiti non valido");
    auto client = _client;
    // The request goes to the transport address the endpoints derive from the link, which needn't
    // equal the link.
    auto fetching = fetchSitePage(*client, _endpoints.transportUrl(site(), *link), "la pagina del brano", _pageOptions);
    auto html = std::make_shared<const std::string>(co_await fetching);
    auto parsing = parseOnWorker([html] { return AccordiSpartitiParser::parse(*html); });
    const AccordiSpartitiSong song = co_await parsing;
    // The content is built with the link found above, not with the transport address used for the
    // download.
    co_return chordProContentOf(song, *link);
}

}  // namespace bramet
