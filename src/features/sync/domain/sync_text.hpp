#pragma once

// Texts of synced data. They are UTF-8, except that a lone surrogate code
// unit read from a peer's file ("\ud800" with no partner) is kept in its
// three-byte form (ED A0..BF xx), so every device sees, hashes and orders
// the same text. Every "text order" of sync (keys, uuids, revs, nodes,
// tie-breaks) is UTF-16 code-unit order, which differs from the byte order
// of UTF-8 above U+FFFF: compareUtf16 is the one comparator for all of them.
// Pure; any thread.

#include <cstddef>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <string>
#include <string_view>

namespace bramet::synctext {

// <0, 0 or >0 as a is before, equal to or after b in UTF-16 code units.
int compareUtf16(std::string_view a, std::string_view b);

struct Utf16Less {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const { return compareUtf16(a, b) < 0; }
};

// Decodes one character at `i` and advances `i`: a code point, a lone
// surrogate in its three-byte form, or U+FFFD for a byte that starts no
// character (it then advances one byte).
char32_t decodeChar(std::string_view text, std::size_t& i);

// True when the text is UTF-8 with, at most, lone surrogates in the kept form.
bool isSyncText(std::string_view text);

// Invalid bytes become U+FFFD, as everywhere in the app; kept lone
// surrogates stay. Returns the text itself when it is already valid.
std::string sanitize(std::string text);

// Strict UTF-8 for hashing: kept lone surrogates become U+FFFD, as a UTF-8
// encoder writes them on the other devices.
std::string toStrictUtf8(std::string_view text);

// The first position from `from` on that holds a quotation mark, a
// backslash, a byte below 0x20 or a non-ASCII byte (or the size): the end of
// a run that JSON writes and reads unchanged. Sixteen or eight bytes at a
// time, since texts are most of a state file.
inline std::size_t plainJsonRunEnd(std::string_view s, std::size_t i) {
#if defined(__SSE2__)
    {
        // As signed bytes, every byte below 0x20 and every non-ASCII byte is
        // less than 0x20: one compare finds both.
        const __m128i quote = _mm_set1_epi8('"');
        const __m128i backslash = _mm_set1_epi8('\\');
        const __m128i space = _mm_set1_epi8(0x20);
        while (i + 16 <= s.size()) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + i));
            const __m128i hits =
                _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, quote), _mm_cmpeq_epi8(x, backslash)), _mm_cmplt_epi8(x, space));
            const int mask = _mm_movemask_epi8(hits);
            if (mask != 0) return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
            i += 16;
        }
    }
#endif
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
    while (i + 8 <= s.size()) {
        std::uint64_t x;
        std::memcpy(&x, s.data() + i, 8);
        const std::uint64_t quote = x ^ (kOnes * '"');
        const std::uint64_t backslash = x ^ (kOnes * '\\');
        // A byte is flagged when it is zero after an xor, below 0x20, or has its high bit.
        const std::uint64_t hits = ((quote - kOnes) & ~quote) | ((backslash - kOnes) & ~backslash) |
                                   ((x - kOnes * 0x20) & ~x) | x;
        if ((hits & kHighs) != 0) break;
        i += 8;
    }
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) break;
        ++i;
    }
    return i;
}

// The kept form of a lone surrogate code unit (0xD800..0xDFFF).
void appendLoneSurrogate(std::string& out, char16_t unit);

}  // namespace bramet::synctext
