#pragma once

// Writes one text version of a song as a self-contained ChordPro file: the
// record's fields become header directives again and the body is the
// version's text moved by its transposition. Also makes file-name stems from
// titles. Static and pure; any thread.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "features/songs/domain/models/score_media_link.hpp"

namespace bramet {

class ChordProSerializer {
public:
    // A duration, time signature or capo left absent is taken from the body's
    // own directives; those directives leave the body in every case, as do
    // title, artist, subtitle, key, tempo and capo lines. A non-zero
    // transposition moves every chord, every {define} shape and the key.
    static std::string serialize(std::string_view title, const std::optional<std::string>& artist,
                                 const std::optional<std::string>& key, std::optional<int> tempo,
                                 const std::optional<std::string>& timeSignature, std::optional<int> durationSec,
                                 std::optional<int> capo, const std::vector<ScoreMediaLink>& mediaLinks,
                                 std::string_view body, int transposition);

    // A file-name stem (no extension) from a title: one line, no path
    // separators, no control characters, no characters that some file systems
    // refuse, at most 120 UTF-16 units and never a split character, no
    // trailing dots or blanks. `fallback` when nothing is left.
    static std::string safeFileStem(std::string_view text, std::string_view fallback = "score");
};

}  // namespace bramet
