#pragma once

// The page that embeds YouTube's IFrame Player for one video and reports its
// events to the app through the "brametPlayer" message handler. The page is
// the asset assets/youtube/player_page.html. Any thread.

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>

namespace bramet {

class YoutubePlayerDocument {
public:
    static constexpr std::string_view defaultApiScriptUrl = "https://www.youtube.com/iframe_api";

    // Throws std::invalid_argument (argument "videoId") for an id that is not
    // 11 characters of A-Z, a-z, 0-9, "_" and "-".
    static std::string forVideo(std::string_view videoId, std::string_view apiScriptUrl = defaultApiScriptUrl);
    static bool isVideoId(std::string_view videoId);
};

// A message of the page, as the app reads it. Times in seconds.
struct YoutubePlayerReady {
    double duration = 0;
    bool operator==(const YoutubePlayerReady&) const = default;
};
struct YoutubePlayerStateChange {
    int state = -1;  // -1 (unstarted) when the message has none
    double duration = 0;
    bool operator==(const YoutubePlayerStateChange&) const = default;
};
struct YoutubePlayerPosition {
    std::optional<double> position;  // none: the message carried only the duration
    double duration = 0;
    bool operator==(const YoutubePlayerPosition&) const = default;
};
struct YoutubePlayerError {
    std::optional<int> code;  // none when the page sent no number
    // 101 and 150 tell one case: the uploader forbids embedding.
    bool blockedByUploader() const { return code == 101 || code == 150; }
    bool operator==(const YoutubePlayerError&) const = default;
};
using YoutubePlayerMessage =
    std::variant<YoutubePlayerReady, YoutubePlayerStateChange, YoutubePlayerPosition, YoutubePlayerError>;

// The message in its JSON form; none for anything else (the page is
// untrusted content).
std::optional<YoutubePlayerMessage> parseYoutubePlayerMessage(std::string_view json);

}  // namespace bramet
