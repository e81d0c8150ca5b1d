/*
 * Reads, checks, orders and repairs the texts of synced data, in which a lone surrogate may stand
 * in its three-byte form. Decoding goes through decodeChar, which tries that form before the
 * strict UTF-8 decoder; the comparator, the check and the repair build on it, so they agree on
 * where a character ends. The functions share no state, and runs of equal or ASCII bytes skip
 * decoding.
 */
#include "features/sync/domain/sync_text.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/text/text.hpp"

namespace bramet::synctext {

namespace {

constexpr char32_t kReplacementChar = 0xFFFD;

// Matches ED, then A0..BF, then a continuation byte: the form of U+D800..U+DFFF. Fewer than three
// bytes left is no match, so callers need no bounds check.
bool isKeptSurrogate(std::string_view s, std::size_t i) {
    return i + 2 < s.size() && static_cast<unsigned char>(s[i]) == 0xED &&
           (static_cast<unsigned char>(s[i + 1]) & 0xE0) == 0xA0 &&
           (static_cast<unsigned char>(s[i + 2]) & 0xC0) == 0x80;
}

// Appends the UTF-16 code units of one character.
void appendUnits(std::u16string& out, char32_t c) {
    // Above U+FFFF a character takes two units: U+1F600 leaves 0xF600, which gives D83D and DE00.
    if (c >= 0x10000) {
        c -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
        out.push_back(static_cast<char16_t>(c));
    }
}

std::u16string unitsFrom(std::string_view s, std::size_t from) {
    std::u16string out;
    out.reserve(s.size() - from);
    std::size_t i = from;
    while (i < s.size()) appendUnits(out, decodeChar(s, i));
    return out;
}

}  // namespace

// Needs i below the size. ED A0 80 gives 0xD000 + 0x800 + 0 = 0xD800.
char32_t decodeChar(std::string_view s, std::size_t& i) {
    if (isKeptSurrogate(s, i)) {
        const char32_t c = ((static_cast<unsigned char>(s[i]) & 0x0F) << 12) |
                           ((static_cast<unsigned char>(s[i + 1]) & 0x3F) << 6) |
                           (static_cast<unsigned char>(s[i + 2]) & 0x3F);
        i += 3;
        return c;
    }
    return text::decodeUtf8(s, i);
}

int compareUtf16(std::string_view a, std::string_view b) {
    const std::size_t common = std::min(a.size(), b.size());
    std::size_t i = 0;
    // Ids and stamps often share long prefixes (or are equal): eight bytes at a time.
    while (i + 8 <= common) {
        std::uint64_t x;
        std::uint64_t y;
        std::memcpy(&x, a.data() + i, 8);
        std::memcpy(&y, b.data() + i, 8);
        // Words are tested only for equality, because their numeric order depends on the machine's
        // byte order; the byte loop below finds the exact place.
        if (x != y) break;
        i += 8;
    }
    while (i < common && a[i] == b[i]) ++i;
    if (i == common) return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
    const auto ca = static_cast<unsigned char>(a[i]);
    const auto cb = static_cast<unsigned char>(b[i]);
    // Byte order equals unit order only below 0x80. U+FF5E (EF BD 9E) sorts before U+1F600 (F0 9F
    // 98 80) by bytes but after it by units, as FF5E is greater than D83D.
    if (ca < 0x80 && cb < 0x80) return ca < cb ? -1 : 1;
    // The texts differ inside a character: compare from its first byte on in
    // code units (rare in sync data, whose keys and ids are ASCII).
    std::size_t start = i;
    while (start > 0 && (static_cast<unsigned char>(a[start]) & 0xC0) == 0x80) --start;
    const std::u16string ua = unitsFrom(a, start);
    const std::u16string ub = unitsFrom(b, start);
    // Different bytes can still compare equal: two kept surrogates D83D DE00 have the same units
    // as the four-byte U+1F600.
    return ua.compare(ub) < 0 ? -1 : (ua == ub ? 0 : 1);
}

bool isSyncText(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        // Most texts are ASCII: eight bytes at a time while no high bit is set.
        while (i + 8 <= s.size()) {
            std::uint64_t word;
            std::memcpy(&word, s.data() + i, sizeof word);
            if ((word & 0x8080808080808080ULL) != 0) break;
            i += 8;
        }
        // The word loop may have consumed the whole text, and s[i] would then be past its end.
        if (i >= s.size()) break;
        if (static_cast<unsigned char>(s[i]) < 0x80) {
            ++i;
            continue;
        }
        const std::size_t at = i;
        const char32_t c = decodeChar(s, i);
        // U+FFFD itself is three bytes; a replacement for a bad byte is one.
        if (c == kReplacementChar && i - at != 3) return false;
    }
    return true;
}

std::string sanitize(std::string s) {
    if (isSyncText(s)) return s;
    std::string out;
    out.reserve(s.size() + 8);
    std::size_t i = 0;
    while (i < s.size()) {
        const std::size_t at = i;
        const char32_t c = decodeChar(s, i);
        // Bad bytes are replaced one by one, so two in a row give two U+FFFD; good characters are
        // copied with their original bytes.
        if (c == kReplacementChar && i - at != 3) {
            text::appendUtf8(out, kReplacementChar);
        } else {
            out.append(s, at, i - at);
        }
    }
    return out;
}

// Bytes outside a kept surrogate are copied unchecked, so the input should already pass
// isSyncText. ED is never a continuation byte, so testing at each byte cannot match inside a
// character. U+FFFD also takes three bytes, which keeps the length the same.
std::string toStrictUtf8(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        if (isKeptSurrogate(s, i)) {
            text::appendUtf8(out, kReplacementChar);
            i += 3;
        } else {
            out.push_back(s[i]);
            ++i;
        }
    }
    return out;
}

// The unit must be a surrogate: 0xD800 gives ED A0 80, which isKeptSurrogate recognises.
void appendLoneSurrogate(std::string& out, char16_t unit) {
    out.push_back(static_cast<char>(0xE0 | (unit >> 12)));
    out.push_back(static_cast<char>(0x80 | ((unit >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (unit & 0x3F)));
}

}  // namespace bramet::synctext
