/*
 * Decodes bytes of unknown encoding by trying the most telling evidence first: a UTF-16 byte-order
 * mark, then well-formed UTF-8, then one code point per byte, which accepts whatever is left. Each
 * route ends in the C1 repair, so Windows-1252 punctuation comes out right even after the
 * byte-by-byte reading. The functions share no state beyond a constant table.
 */
#include "core/text/decode_text_file.hpp"

#include <optional>

#include "core/text/text.hpp"

namespace bramet::text {
namespace {

// Windows-1252 for bytes 0x80-0x9F; 0 where it defines nothing.
constexpr char32_t kWindows1252[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  //
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,       //
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  //
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// Text saved as UTF-16 (what some Windows editors do) starts with a byte-order
// mark that tells the byte order; an odd last byte is cut off and comes back
// as U+FFFD.
std::optional<std::string> decodeUtf16(std::string_view bytes) {
    if (bytes.size() < 2) return std::nullopt;
    const auto b0 = static_cast<unsigned char>(bytes[0]);
    const auto b1 = static_cast<unsigned char>(bytes[1]);
    bool little;
    if (b0 == 0xFF && b1 == 0xFE) {
        little = true;
    } else if (b0 == 0xFE && b1 == 0xFF) {
        little = false;
    } else {
        return std::nullopt;
    }
    std::u16string units;
    units.reserve(bytes.size() / 2);
    // Starts behind the mark and takes whole pairs only. FF FE 41 00 is little-endian, so lo is
    // 0x41 and hi is 0, which gives the unit 0x0041, "A".
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
        const auto lo = static_cast<unsigned char>(bytes[little ? i : i + 1]);
        const auto hi = static_cast<unsigned char>(bytes[little ? i + 1 : i]);
        units.push_back(static_cast<char16_t>((hi << 8) | lo));
    }
    std::string text = toUtf8(units);
    if (bytes.size() % 2 != 0) text += "\xEF\xBF\xBD";
    return text;
}

}  // namespace

bool isValidUtf8(std::string_view bytes) {
    std::size_t i = 0;
    const std::size_t n = bytes.size();
    while (i < n) {
        auto b0 = static_cast<unsigned char>(bytes[i]);
        if (b0 < 0x80) {
            ++i;
            continue;
        }
        std::size_t length;
        char32_t cp;
        // C0 and C1 could only begin overlong forms, 80 to BF are continuation bytes and F5
        // upwards lies beyond U+10FFFF, so these lead bytes are refused below. E2 82 AC starts
        // with cp 0x2, then becomes 0x82 and then 0x20AC.
        if (b0 >= 0xC2 && b0 <= 0xDF) {
            length = 2;
            cp = b0 & 0x1F;
        } else if (b0 >= 0xE0 && b0 <= 0xEF) {
            length = 3;
            cp = b0 & 0x0F;
        } else if (b0 >= 0xF0 && b0 <= 0xF4) {
            length = 4;
            cp = b0 & 0x07;
        } else {
            return false;
        }
        // A sequence cut off by the end of the input is invalid, and the loop below may not read
        // past it.
        if (i + length > n) return false;
        for (std::size_t k = 1; k < length; ++k) {
            auto b = static_cast<unsigned char>(bytes[i + k]);
            if ((b & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (b & 0x3F);
        }
        if ((length == 3 && cp < 0x800) || (length == 4 && cp < 0x10000)) return false;  // overlong
        // The lead byte F4 alone does not keep the range: F4 90 80 80 gives 0x110000.
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += length;
    }
    return true;
}

std::string repairWindows1252Controls(std::string_view utf8) {
    // C1 controls are U+0080-U+009F, encoded as C2 80 .. C2 9F.
    bool any = false;
    // C2 is never a continuation byte in UTF-8, so the pair can be found bytewise without
    // decoding.
    for (std::size_t i = 0; i + 1 < utf8.size(); ++i) {
        if (static_cast<unsigned char>(utf8[i]) == 0xC2 && static_cast<unsigned char>(utf8[i + 1]) >= 0x80 &&
            static_cast<unsigned char>(utf8[i + 1]) <= 0x9F) {
            any = true;
            break;
        }
    }
    if (!any) return std::string(utf8);
    std::string out;
    out.reserve(utf8.size() + 8);
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        auto b = static_cast<unsigned char>(utf8[i]);
        if (b == 0xC2 && i + 1 < utf8.size()) {
            auto next = static_cast<unsigned char>(utf8[i + 1]);
            if (next >= 0x80 && next <= 0x9F) {
                // Byte 0x93 read as ISO-8859-1 arrives as C2 93; index 0x13 holds 0x201C, the left
                // double quote. A zero entry drops the character.
                char32_t mapped = kWindows1252[next - 0x80];
                if (mapped != 0) appendUtf8(out, mapped);
                ++i;
                continue;
            }
        }
        out.push_back(static_cast<char>(b));
    }
    return out;
}

std::string decodeTextFile(std::string_view bytes) {
    if (auto utf16 = decodeUtf16(bytes)) return repairWindows1252Controls(*utf16);
    std::string text;
    if (isValidUtf8(bytes)) {
        text.assign(bytes);
    } else {
        // A code point below 0x100 takes at most two bytes in UTF-8.
        text.reserve(bytes.size() * 2);
        // The cast comes first because a negative char would widen to a huge code point.
        for (char c : bytes) appendUtf8(text, static_cast<unsigned char>(c));  // ISO-8859-1
    }
    if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
    return repairWindows1252Controls(text);
}

}  // namespace bramet::text
