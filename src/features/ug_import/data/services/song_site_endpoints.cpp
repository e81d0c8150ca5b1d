/*
 * Maps an id, a site's or a music service's host, to a replacement origin and rewrites addresses
 * onto it. The map is filled once, by parse or the constructor, and then only looked up. An id
 * without an entry keeps its real address, so an empty map changes nothing.
 */
#include "features/ug_import/data/services/song_site_endpoints.hpp"

#include <cstdlib>

#include "core/data/network/http_client.hpp"
#include "core/text/text.hpp"
#include "core/utils/uri.hpp"

namespace bramet {

SongSiteEndpoints SongSiteEndpoints::parse(std::string_view value) {
    std::map<std::string, std::string> origins;
    for (const auto& entry : text::split(value, ",")) {
        const auto equals = entry.find('=');
        if (equals == std::string::npos) continue;
        const std::string id = text::trim(entry.substr(0, equals));
        std::string origin = text::trim(entry.substr(equals + 1));
        while (origin.ends_with('/')) origin.pop_back();
        if (id.empty() || !isHttpUrl(origin)) continue;
        // A repeated id keeps its last valid origin.
        origins[id] = origin;
    }
    return SongSiteEndpoints(std::move(origins));
}

SongSiteEndpoints SongSiteEndpoints::fromEnvironment() {
    const char* value = std::getenv("BRAMET_SONG_SITES_URL");
    return value ? parse(value) : SongSiteEndpoints();
}

std::string SongSiteEndpoints::originOf(const SongSite& site, std::string_view realOrigin) const {
    const auto it = _origins.find(std::string(site.id()));
    return it != _origins.end() ? it->second : std::string(realOrigin);
}

std::string SongSiteEndpoints::transportUrl(const SongSite& site, std::string_view canonicalUrl) const {
    return transportUrl(site.id(), canonicalUrl);
}

std::string SongSiteEndpoints::transportUrl(std::string_view id, std::string_view canonicalUrl) const {
    const auto it = _origins.find(std::string(id));
    if (it == _origins.end()) return std::string(canonicalUrl);
    const auto uri = Uri::parse(canonicalUrl);
    // An address that cannot be parsed goes back unchanged, even for a moved id.
    if (!uri) return std::string(canonicalUrl);
    std::string out = it->second + (uri->path().empty() ? "/" : uri->path());
    if (uri->query()) out += "?" + *uri->query();
    // Some search pages read their parameters from the fragment.
    if (uri->fragment()) out += "#" + *uri->fragment();
    return out;
}

}  // namespace bramet
