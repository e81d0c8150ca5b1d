#pragma once

// The video id of a YouTube link (watch, short, embed, shorts, live and
// music forms). Pure, never throws; any thread.

#include <optional>
#include <string>
#include <string_view>

namespace bramet {

class YoutubeVideoId {
public:
    // The 11-character id, or none.
    static std::optional<std::string> of(std::string_view text);
};

}  // namespace bramet
