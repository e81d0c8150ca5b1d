#pragma once

// Turns a shared link of a music service into a song search: `find` picks
// the first link in a text that names one song (no network), `queryFor`
// asks the service's public endpoints (oEmbed, the Apple lookup, page meta
// tags, a short link's redirect) for the title and artist and gives
// "title artist". No key, token or account is ever sent. Each request is
// limited to 5 s, body included, and a lookup makes at most two. Main
// thread only (requests are answered on the main loop).

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/utils/task.hpp"
#include "features/songs/domain/models/score_media_link.hpp"
#include "features/ug_import/data/services/song_site_endpoints.hpp"

namespace bramet {

class HttpClient;

class SharedMusicLinkResolver {
public:
    static constexpr std::chrono::milliseconds kRequestLimit{5000};

    // `endpoints` may move a service's host (keyed by the host itself) to a
    // loopback fake; the links and the addresses sent along stay real.
    explicit SharedMusicLinkResolver(std::shared_ptr<HttpClient> client, SongSiteEndpoints endpoints = {});

    static std::optional<ScoreMediaLink> find(std::string_view text);
    static std::string cleanTitle(std::string_view title);

    // Never fails: any error, time-out or missing field gives none.
    Task<std::optional<std::string>> queryFor(ScoreMediaLink link) const;

private:
    std::shared_ptr<HttpClient> _client;
    std::shared_ptr<const SongSiteEndpoints> _endpoints;
};

}  // namespace bramet
