#pragma once

// Classic Country Song Lyrics: search on the local song index (which starts
// its weekly refresh, never waited for) and the fetch of one song page over
// HTTP, parsed on a worker. Main loop only.

#include <memory>

#include "core/data/network/http_client.hpp"
#include "features/ug_import/data/repositories/song_site_repository.hpp"
#include "features/ug_import/data/services/fetch_site_page.hpp"
#include "features/ug_import/data/services/song_site_endpoints.hpp"

namespace bramet {

class ClassicCountryIndexStore;

class ClassicCountryRepository final : public SongSiteRepository {
public:
    ClassicCountryRepository(std::shared_ptr<ClassicCountryIndexStore> store, std::shared_ptr<HttpClient> client,
                             SongSiteEndpoints endpoints, SitePageOptions pageOptions = {});

    SongSite site() const override { return SongSite::classicCountry; }
    // Page 1 is the whole result (at most 50 songs); later pages are empty.
    Task<std::vector<UGSearchResult>> search(std::string query, int page, std::optional<std::string> type) override;
    // Fails with SitePageFormatError "Link di classic-country non valido"
    // for an address that is no song page of the site.
    Task<UGTabContent> fetchSong(std::string url) override;
    // False until a refresh has seen every page of the site's sitemap: the
    // index still lacks songs the site has.
    bool indexComplete() const;

private:
    std::shared_ptr<ClassicCountryIndexStore> _store;
    std::shared_ptr<HttpClient> _client;
    SongSiteEndpoints _endpoints;
    SitePageOptions _pageOptions;
};

}  // namespace bramet
