/*
 * Builds the search address and turns reported addresses into at most one video id: the load
 * reports go through takeVideo(), whose _done flag then also freezes the loading flag.
 */
#include "features/listening/presentation/youtube_picker_state.hpp"

#include <glib.h>

#include "features/songs/domain/utils/media/youtube_video_id.hpp"

namespace bramet {

std::string YoutubePickerSettings::origin() const {
    std::string out = scheme + "://" + host;
    if (port > 0) out += ":" + std::to_string(port);
    return out;
}

std::string youtubePickerInitialUrl(const std::string& searchText, const YoutubePickerSettings& settings) {
    // With null and FALSE, reserved characters and non-ASCII bytes are escaped too: "&" becomes
    // "%26" and stays inside the query value.
    gchar* escaped = g_uri_escape_string(searchText.c_str(), nullptr, FALSE);
    std::string url = settings.origin() + "/results?search_query=" + (escaped ? escaped : "");
    g_free(escaped);
    return url;
}

std::optional<std::string> YoutubePickerState::takeVideo(const std::optional<std::string>& uri) {
    if (_done || !uri || uri->empty()) return std::nullopt;
    std::string address = *uri;
    // The configured site stands for YouTube's mobile site.
    const std::string site = _settings.origin();
    // The slash keeps a longer port from matching: with port 80 set, an address on port 8080 is
    // left unchanged.
    if (address.starts_with(site + "/") && site != "https://m.youtube.com") {
        address = "https://m.youtube.com" + address.substr(site.size());
    }
    auto id = YoutubeVideoId::of(address);
    if (!id) return std::nullopt;
    _done = true;
    return id;
}

std::optional<std::string> YoutubePickerState::loadStarted(const std::optional<std::string>& uri) {
    auto id = takeVideo(uri);
    if (!_done) _loading = true;
    return id;
}

std::optional<std::string> YoutubePickerState::loadFinished(const std::optional<std::string>& uri) {
    auto id = takeVideo(uri);
    if (!_done) _loading = false;
    return id;
}

}  // namespace bramet
