#pragma once

// Worship Together: its search results are written by the site's search
// script, so they are read through the hidden page reader; song pages hold
// their chords in the delivered HTML and come over plain HTTP, parsed on a
// worker. Main loop only.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/data/network/http_client.hpp"
#include "features/ug_import/data/repositories/song_site_repository.hpp"
#include "features/ug_import/data/services/fetch_site_page.hpp"
#include "features/ug_import/data/services/site_page_reader.hpp"
#include "features/ug_import/data/services/song_site_endpoints.hpp"

namespace bramet {

class WorshipTogetherRepository final : public SongSiteRepository {
public:
    // The reader's JSON is the page's: past this size it is not read.
    static constexpr std::size_t kMaxResultsBytes = 2 * 1024 * 1024;

    WorshipTogetherRepository(std::shared_ptr<SitePageReader> reader, std::shared_ptr<HttpClient> client,
                              SongSiteEndpoints endpoints, SitePageOptions pageOptions = {});

    SongSite site() const override { return SongSite::worshipTogether; }
    Task<std::vector<UGSearchResult>> search(std::string query, int page, std::optional<std::string> type) override;
    // Fails with SitePageFormatError "Link di WorshipTogether non valido" for
    // an address that is no song page of the site, before any request.
    Task<UGTabContent> fetchSong(std::string url) override;

    // The search page's address: the parameters travel in its fragment.
    static std::string searchUrl(std::string_view query, int page);
    // The reader's JSON as hits; only song links of the site are kept, so no
    // other address is ever fetched. Not a JSON array: SitePageFormatError.
    static std::vector<UGSearchResult> parseSearchResults(std::string_view json);
    // The hosts the search page may load from: https, no user information,
    // the site's, the search service's, the jQuery and the Bootstrap hosts,
    // or a subdomain of one of them, in any letter case.
    static bool allows(std::string_view url);
    static const std::vector<std::string>& allowedDomains();

    // The artist in a hit's heading ("River Song - Sam Lowell, Dana Brooks").
    static std::string artistFrom(std::string_view heading, std::string_view title);
    // JavaScript's encodeURIComponent: all but letters, digits and -_.!~*'() escaped.
    static std::string encodeUriComponent(std::string_view value);

private:
    std::shared_ptr<SitePageReader> _reader;
    std::shared_ptr<HttpClient> _client;
    SongSiteEndpoints _endpoints;
    SitePageOptions _pageOptions;
};

}  // namespace bramet
