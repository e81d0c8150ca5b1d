#pragma once

// SongBook Pro songs carry their recordings as a "Url" field and as lines
// of the song text ("Listen: https://youtu.be/x capo 2"). This takes the
// links of the streaming services out of both, drops the lines that held
// only such links (and a capo note), and reports the capo the text asked
// for. Pure and never throwing; any thread.

#include <optional>
#include <string>
#include <vector>

#include "features/backup/domain/models/library_manifest.hpp"

namespace bramet {

struct SongbookProListenLinks {
    std::optional<int> capo;  // 1 to 11, from the first capo note of a link line
    std::vector<MediaLinkEntry> links;
    std::optional<std::string> sourceUrl;  // the "Url" when it is no streaming link
    std::optional<std::string> text;       // the song text, cleaned
    bool operator==(const SongbookProListenLinks&) const = default;
};

SongbookProListenLinks songbookProListenLinks(const std::optional<std::string>& songText,
                                              const std::optional<std::string>& url);

}  // namespace bramet
