#pragma once

// SHA-256 digests as 64 lower-case hex characters. `ofText` hashes a song
// text after normalising its layout, so the same song typed with other line
// endings, trailing blanks or extra blank lines hashes alike; importers and
// backup restore compare these digests with the library's, so the
// normalisation must not change. Static and pure; any thread.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace bramet {

class ScoreContentHash {
public:
    // CRLF and CR to LF, blanks and tabs at line ends removed, runs of three
    // or more LF to two, trimmed.
    static std::string normalizeBody(std::string_view text);
    static std::string ofText(std::string_view text);
    static std::string ofBytes(std::span<const std::uint8_t> bytes);
    static std::string ofBytes(std::string_view bytes);
};

}  // namespace bramet
