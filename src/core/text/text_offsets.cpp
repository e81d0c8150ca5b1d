#include "core/text/text_offsets.hpp"

#include "core/text/text.hpp"

namespace bramet::text {

std::size_t utf8OffsetOfUtf16(std::string_view utf8, std::size_t units) {
    std::size_t used = 0;
    std::size_t i = 0;
    while (i < utf8.size()) {
        std::size_t start = i;
        char32_t cp = decodeUtf8(utf8, i);
        used += cp >= 0x10000 ? 2 : 1;
        // A unit inside this character (the low half of a pair) stays at its start.
        if (used > units) return start;
    }
    return utf8.size();
}

std::size_t utf16OffsetOfUtf8(std::string_view utf8, std::size_t bytes) {
    std::size_t units = 0;
    std::size_t i = 0;
    while (i < utf8.size()) {
        char32_t cp = decodeUtf8(utf8, i);
        // A byte inside this character counts as its start.
        if (i > bytes) return units;
        units += cp >= 0x10000 ? 2 : 1;
    }
    return units;
}

}  // namespace bramet::text
