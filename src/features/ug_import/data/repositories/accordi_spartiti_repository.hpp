#pragma once

// Accordi e Spartiti over plain HTTP: a one-page search of the site and the
// fetch of one chord page, both parsed on a worker. Main loop only.

#include <memory>

#include "core/data/network/http_client.hpp"
#include "features/ug_import/data/repositories/song_site_repository.hpp"
#include "features/ug_import/data/services/fetch_site_page.hpp"
#include "features/ug_import/data/services/song_site_endpoints.hpp"

namespace bramet {

class AccordiSpartitiRepository final : public SongSiteRepository {
public:
    AccordiSpartitiRepository(std::shared_ptr<HttpClient> client, SongSiteEndpoints endpoints,
                              SitePageOptions pageOptions = {});

    SongSite site() const override { return SongSite::accordiSpartiti; }
    // Page 1 is the whole result: later pages are empty, without a request.
    Task<std::vector<UGSearchResult>> search(std::string query, int page, std::optional<std::string> type) override;
    // Fails with SitePageFormatError "Link di Accordi e Spartiti non valido"
    // for an address that is no chord page of the site.
    Task<UGTabContent> fetchSong(std::string url) override;

private:
    std::shared_ptr<HttpClient> _client;
    SongSiteEndpoints _endpoints;
    SitePageOptions _pageOptions;
};

}  // namespace bramet
