/*
 * Holds one repository per site in a short list searched from front to back. Adding a repository
 * drops the one held for the same site, so a lookup has a single match, or null for an
 * unregistered site.
 */
#include "features/ug_import/data/repositories/song_site_repository.hpp"

#include <algorithm>

namespace bramet {

void SongSiteRegistry::add(std::shared_ptr<SongSiteRepository> repository) {
    const SongSite site = repository->site();
    std::erase_if(_repositories, [&](const auto& r) { return r->site() == site; });
    _repositories.push_back(std::move(repository));
}

std::shared_ptr<SongSiteRepository> SongSiteRegistry::find(const SongSite& site) const {
    for (const auto& r : _repositories) {
        if (r->site() == site) return r;
    }
    return nullptr;
}

std::vector<SongSite> SongSiteRegistry::sites() const {
    std::vector<SongSite> out;
    for (const SongSite& site : SongSite::values()) {
        if (contains(site)) out.push_back(site);
    }
    return out;
}

}  // namespace bramet
