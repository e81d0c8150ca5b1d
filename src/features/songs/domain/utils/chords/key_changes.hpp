#pragma once

// The key in effect on every line of a parsed song, from the {key}
// directives met after the first content line: the {key} of the header is
// the song's own key and changes nothing. Static and pure; any thread.

#include <optional>
#include <string>
#include <vector>

#include "features/songs/domain/models/chordpro_document.hpp"

namespace bramet {

class KeyChanges {
public:
    // One entry per document line: the key text in effect, or none before
    // the first change. The {key} line itself carries the new key.
    static std::vector<std::optional<std::string>> of(const ChordProDocument& document);
    // The trimmed value of a "{key: X}" line (any text, not only key names).
    static std::optional<std::string> keyOf(const ChordProLine& line);
};

}  // namespace bramet
