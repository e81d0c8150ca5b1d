#pragma once

// A text to sort in UTF-16 order, with its first eight bytes packed beside
// it: while those are ASCII their byte order is the UTF-16 order, so most
// comparisons of a large sort end there without reaching the text (whose
// bytes lie elsewhere in memory). Agrees with synctext::compareUtf16
// everywhere. Holds a view: the text must outlive the key. Any thread.

#include <cstdint>
#include <string_view>

#include "features/sync/domain/sync_text.hpp"

namespace bramet {

template <typename Payload>
struct Utf16SortKey {
    std::uint64_t prefix = 0;
    bool asciiPrefix = true;
    std::string_view text;
    Payload payload{};

    Utf16SortKey() = default;
    Utf16SortKey(std::string_view t, Payload p) : text(t), payload(p) {
        for (std::size_t k = 0; k < 8; ++k) {
            const auto c = k < t.size() ? static_cast<unsigned char>(t[k]) : 0u;
            asciiPrefix = asciiPrefix && c < 0x80;
            prefix = prefix << 8 | c;
        }
    }

    friend bool operator<(const Utf16SortKey& a, const Utf16SortKey& b) {
        if (a.asciiPrefix && b.asciiPrefix && a.prefix != b.prefix) return a.prefix < b.prefix;
        return synctext::compareUtf16(a.text, b.text) < 0;
    }
};

}  // namespace bramet
