#pragma once

// Where each song site is reached. By default a site's own public origin;
// the environment variable BRAMET_SONG_SITES_URL moves sites elsewhere (a
// loopback fake in tests and in tools/song_site_fake), written as
//   accordi_e_spartiti=http://127.0.0.1:4001,chordie=http://127.0.0.1:4002
// The music services asked for song titles move the same way, by their
// host ("open.spotify.com=http://127.0.0.1:4003").
// Only the transport moves: links, source addresses and the "already
// imported" lookup keep the site's real addresses. Immutable; any thread.

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "features/songs/domain/song_site.hpp"

namespace bramet {

class SongSiteEndpoints {
public:
    // Every site at its real origin.
    SongSiteEndpoints() = default;
    // Origins by site id ("scheme://host[:port]", no trailing slash).
    explicit SongSiteEndpoints(std::map<std::string, std::string> origins) : _origins(std::move(origins)) {}

    // Parses the variable's form; malformed entries are left out.
    static SongSiteEndpoints parse(std::string_view value);
    static SongSiteEndpoints fromEnvironment();

    // The origin the site's pages are fetched from.
    std::string originOf(const SongSite& site, std::string_view realOrigin) const;
    // The address to fetch for a canonical page address of `site`: its path
    // query and fragment on the site's origin.
    std::string transportUrl(const SongSite& site, std::string_view canonicalUrl) const;
    // The same for any endpoint named by its id (a music service's host).
    std::string transportUrl(std::string_view id, std::string_view canonicalUrl) const;

private:
    std::map<std::string, std::string> _origins;
};

}  // namespace bramet
