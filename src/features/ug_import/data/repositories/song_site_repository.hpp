#pragma once

// What the web import asks of one song site, and the registry of the sites
// that are read. A site registers one repository; the controller searches
// the chosen site's and fetches a link from its own site's. Main loop only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/utils/task.hpp"
#include "features/ug_import/domain/models/ug_import_records.hpp"
#include "features/songs/domain/song_site.hpp"

namespace bramet {

class SongSiteRepository {
public:
    virtual ~SongSiteRepository() = default;
    virtual SongSite site() const = 0;
    // One page of hits, pages from 1; an empty page ends the list. `type` is
    // a single tab type filter, for sites that take one (others ignore it).
    virtual Task<std::vector<UGSearchResult>> search(std::string query, int page, std::optional<std::string> type) = 0;
    // The song at a page address of this site. Fails with UgImportException,
    // SitePageFormatError or UnsupportedTabTypeException.
    virtual Task<UGTabContent> fetchSong(std::string url) = 0;
};

class SongSiteRegistry {
public:
    // A second repository for the same site replaces the first.
    void add(std::shared_ptr<SongSiteRepository> repository);
    std::shared_ptr<SongSiteRepository> find(const SongSite& site) const;
    bool contains(const SongSite& site) const { return find(site) != nullptr; }
    // The registered sites in the sites' fixed order.
    std::vector<SongSite> sites() const;

private:
    std::vector<std::shared_ptr<SongSiteRepository>> _repositories;
};

}  // namespace bramet
