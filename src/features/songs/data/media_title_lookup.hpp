#pragma once

// Titles of YouTube, YouTube Music and Spotify links from the services'
// public oEmbed endpoints, so unlabelled links can be shown by name. A missing
// title is never an error: every failure gives no title. Main thread only.

#include "core/data/network/http_client.hpp"
#include "features/songs/domain/models/score_media_link.hpp"

#include <memory>

namespace bramet {

struct MediaTitleLookupSettings {
    std::string spotifyOEmbedUrl = "https://open.spotify.com/oembed";
    std::string youtubeOEmbedUrl = "https://www.youtube.com/oembed";
    std::string youtubeWatchUrl = "https://www.youtube.com/watch";
    std::chrono::milliseconds timeout{5000};
    std::size_t maxBodyBytes = 256 * 1024;
};

class MediaTitleLookup {
public:
    // `client` must outlive the lookup; none gives a SoupHttpClient of its own.
    explicit MediaTitleLookup(HttpClient* client = nullptr, MediaTitleLookupSettings settings = {});
    ~MediaTitleLookup();

    // True when the label is missing or blank and the link's service has an endpoint.
    bool needsTitle(const ScoreMediaLink& link) const;
    Task<std::optional<std::string>> titleOf(ScoreMediaLink link);
    // The same links with titles put into empty labels; none when no title was found.
    Task<std::optional<std::vector<ScoreMediaLink>>> fill(std::vector<ScoreMediaLink> links);

    // The oEmbed request address of a link, or none.
    std::optional<std::string> endpointFor(const ScoreMediaLink& link) const;

private:
    std::unique_ptr<HttpClient> _ownedClient;
    HttpClient* _client;
    MediaTitleLookupSettings _settings;
};

}  // namespace bramet
