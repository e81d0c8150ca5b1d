#pragma once

// Cleans pasted or imported links to recordings: drops tracking parameters,
// tells the streaming service, finds the first address in a text. Pure
// functions that never throw; any thread.

#include <optional>
#include <string>
#include <string_view>

#include "core/domain/score_enums.hpp"

namespace bramet {

class MediaLinkParser {
public:
    // The cleaned address, or none when the text is no http(s) address. An
    // address with nothing to remove comes back trimmed but otherwise as typed.
    static std::optional<std::string> sanitize(std::string_view text);

    // The service by the address's host (subdomains included); `other` when
    // nothing matches, never `localAudio`.
    static ScoreMediaKind kindOf(std::string_view text);

    // The first http(s) address in the text, sanitized. Trailing punctuation
    // stays part of the address.
    static std::optional<std::string> firstLinkIn(std::string_view text);

    // The address pattern shared with the listen and capo lines.
    static constexpr std::string_view addressPattern = R"(https?://[^\s<>"]+)";
};

}  // namespace bramet
