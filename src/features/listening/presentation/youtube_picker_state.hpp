#pragma once

// What the YouTube picker decides, apart from its web view: the search page
// to open, and which address ends the picker with a video id (the first
// video page the user opens, reported by a load or by the site's in-page
// navigation; later reports of it do nothing). Any thread, no GTK.

#include <optional>
#include <string>
#include <vector>

namespace bramet {

// The site the picker searches: YouTube's mobile site unless set otherwise
// (tests serve a fake site on loopback; its origin then counts as YouTube's).
struct YoutubePickerSettings {
    std::string scheme = "https";
    std::string host = "m.youtube.com";
    int port = -1;  // -1: the scheme's default
    std::vector<std::string> extraAllowedOrigins;
    std::string contentFilterFolder;

    // "https://m.youtube.com", "http://127.0.0.1:8123".
    std::string origin() const;
};

// The results page for the search text, the text encoded as a query value.
std::string youtubePickerInitialUrl(const std::string& searchText, const YoutubePickerSettings& settings);

class YoutubePickerState {
public:
    explicit YoutubePickerState(YoutubePickerSettings settings) : _settings(std::move(settings)) {}

    bool loading() const { return _loading; }
    bool done() const { return _done; }
    // The id of a video address, once: none for results, channels, playlists,
    // other sites, and for every address after the first video.
    std::optional<std::string> takeVideo(const std::optional<std::string>& uri);
    // Load reports: the loading flag follows them until a video was taken.
    std::optional<std::string> loadStarted(const std::optional<std::string>& uri);
    std::optional<std::string> loadFinished(const std::optional<std::string>& uri);

private:
    YoutubePickerSettings _settings;
    bool _loading = true;
    bool _done = false;
};

}  // namespace bramet
