#include "core/presentation/widgets/highlight_ranges.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace bramet {

namespace {

// Lower-cased code points, with the byte offset each one starts at in the
// original (plus one past the end). Invalid bytes count as U+FFFD each.
void lowerCodePoints(std::string_view text, std::vector<UChar32>& points, std::vector<std::size_t>* offsets) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    int32_t i = 0;
    while (i < length) {
        if (offsets) offsets->push_back(static_cast<std::size_t>(i));
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        points.push_back(c < 0 ? 0xFFFD : u_tolower(c));
    }
    if (offsets) offsets->push_back(text.size());
}

}  // namespace

std::vector<TextRange> highlightRanges(std::string_view text, std::string_view query) {
    std::vector<TextRange> ranges;
    std::vector<UChar32> needle;
    lowerCodePoints(query, needle, nullptr);
    if (needle.empty()) return ranges;
    std::vector<UChar32> haystack;
    std::vector<std::size_t> offsets;
    lowerCodePoints(text, haystack, &offsets);
    std::size_t from = 0;
    while (from + needle.size() <= haystack.size()) {
        bool match = true;
        for (std::size_t k = 0; k < needle.size(); ++k) {
            if (haystack[from + k] != needle[k]) {
                match = false;
                break;
            }
        }
        if (match) {
            ranges.push_back({offsets[from], offsets[from + needle.size()]});
            from += needle.size();  // the next search starts after this match: no overlaps
        } else {
            ++from;
        }
    }
    return ranges;
}

}  // namespace bramet
