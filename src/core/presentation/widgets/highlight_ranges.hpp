#pragma once

// Where a search query occurs in a text, ignoring case: the parts a
// HighlightedText draws highlighted. No GTK.

#include <cstddef>
#include <string_view>
#include <vector>

namespace bramet {

// A byte range [begin, end) of the original UTF-8 text.
struct TextRange {
    std::size_t begin = 0;
    std::size_t end = 0;
    bool operator==(const TextRange&) const = default;
};

// Non-overlapping occurrences of `query` in `text`, left to right, both
// lower-cased code point by code point. Lower-casing one code point at a time
// keeps the count of code points, so every range maps back inside the
// original text, whatever the script. An empty query finds nothing.
std::vector<TextRange> highlightRanges(std::string_view text, std::string_view query);

}  // namespace bramet
