#pragma once

// Ultimate Guitar as a song site: its search, artist, song and shared
// playlist pages loaded through the hidden page loader one after another,
// their data read on a worker. Main loop only.

#include <memory>

#include "features/ug_import/data/repositories/song_site_repository.hpp"
#include "features/ug_import/data/services/ug_web_view_service.hpp"
#include "features/ug_import/domain/parsers/ug_page_data.hpp"

namespace bramet {

class WebViewUGRepository final : public SongSiteRepository {
public:
    explicit WebViewUGRepository(std::shared_ptr<UGWebViewService> loader) : _loader(std::move(loader)) {}

    SongSite site() const override { return SongSite::ultimateGuitar; }
    // A query that names a band the site lists gives that band's page of tabs.
    Task<std::vector<UGSearchResult>> search(std::string query, int page, std::optional<std::string> type) override;
    Task<UGTabContent> fetchSong(std::string url) override { return fetchTab(std::move(url)); }

    Task<UGTabContent> fetchTab(std::string url);
    Task<UGPlaylist> fetchSharedPlaylist(std::string url);

private:
    std::shared_ptr<UGWebViewService> _loader;
};

}  // namespace bramet
