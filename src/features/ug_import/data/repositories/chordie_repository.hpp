#pragma once

// Chordie over plain HTTP: the site's paged search and the fetch of one song
// page, both parsed on a worker. Main loop only.

#include <memory>

#include "core/data/network/http_client.hpp"
#include "features/ug_import/data/repositories/song_site_repository.hpp"
#include "features/ug_import/data/services/fetch_site_page.hpp"
#include "features/ug_import/data/services/song_site_endpoints.hpp"

namespace bramet {

class ChordieRepository final : public SongSiteRepository {
public:
    static constexpr int kPageSize = 20;

    ChordieRepository(std::shared_ptr<HttpClient> client, SongSiteEndpoints endpoints, SitePageOptions pageOptions = {});

    SongSite site() const override { return SongSite::chordie; }
    // Every page is asked of the site, 20 hits a page.
    Task<std::vector<UGSearchResult>> search(std::string query, int page, std::optional<std::string> type) override;
    // Fails with SitePageFormatError "Link di Chordie non valido" for an
    // address that is no song page of the site, and with songRemoved (and
    // the status) when the site answers with its removed-song notice.
    Task<UGTabContent> fetchSong(std::string url) override;

private:
    std::shared_ptr<HttpClient> _client;
    SongSiteEndpoints _endpoints;
    SitePageOptions _pageOptions;
};

}  // namespace bramet
