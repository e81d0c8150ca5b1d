/*
 * Matches an address's host or a stored id against one fixed table of sites. Both lookups walk it
 * in order; an unknown host gives none, an unknown id a default site.
 */
#include "features/songs/domain/song_site.hpp"

#include <string>

#include "core/utils/uri.hpp"

namespace bramet {

const std::array<SongSite, 5>& SongSite::values() {
    static constexpr std::array<SongSite, 5> kSites{ultimateGuitar, worshipTogether, accordiSpartiti, classicCountry,
                                                    chordie};
    return kSites;
}

std::optional<SongSite> SongSite::ofUrl(std::string_view url) {
    const auto uri = Uri::parse(url);
    if (!uri) return std::nullopt;
    const std::string& host = uri->host();  // already lower case
    if (host.empty()) return std::nullopt;
    for (const SongSite& site : values()) {
        // "notchordie.com" only ends with the same letters; a subdomain needs the dot.
        if (host == site.host()) return site;
        if (host.size() > site.host().size() && host.ends_with(site.host()) &&
            host[host.size() - site.host().size() - 1] == '.') {
            return site;
        }
    }
    return std::nullopt;
}

SongSite SongSite::fromId(std::string_view id) {
    for (const SongSite& site : values()) {
        if (site.id() == id) return site;
    }
    return ultimateGuitar;
}

}  // namespace bramet
