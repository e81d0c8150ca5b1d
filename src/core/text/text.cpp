/*
 * Converts between UTF-8 and UTF-16 and builds the length, cut, trim, case and split helpers on
 * those conversions. Non-ASCII UTF-8 goes through decodeUtf8, so counting, cutting, trimming and
 * converting agree on where a character ends and on how a broken byte counts. White space is
 * likewise decided in isWhiteSpace for both encodings. Case mapping of non-ASCII UTF-8 makes a
 * round trip through UTF-16, because ICU's string functions work on that form. There is no shared
 * mutable state, and helpers returning a view point into the caller's text.
 */
#include "core/text/text.hpp"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

namespace bramet::text {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Continuation bytes have the bit form 10xxxxxx, so the top two bits alone tell them from lead
// bytes and ASCII.
bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The result may differ in length from the input, since full case mapping can expand a character:
// "ß" becomes "SS" in upper case.
template <typename Str>
std::u16string mapCase(Str text, bool lower) {
    // ASCII maps one to one in every locale: skip ICU for the common case
    // (sort keys of whole libraries are made this way).
    bool ascii = true;
    for (char16_t c : text) ascii = ascii && c < 0x80;
    if (ascii) {
        std::u16string out(text);
        const char16_t from = lower ? u'A' : u'a';
        const char16_t to = lower ? u'a' : u'A';
        for (char16_t& c : out) {
            if (c >= from && c < from + 26) c = static_cast<char16_t>(c - from + to);
        }
        return out;
    }
    // The 8 spare units let a few expanding characters fit on the first attempt; a larger growth
    // is handled by the second.
    std::u16string out(text.size() + 8, u'\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        // The status must start afresh on each pass: ICU functions return at once when handed a
        // status that already holds an error.
        UErrorCode status = U_ZERO_ERROR;
        int32_t len = lower ? u_strToLower(out.data(), static_cast<int32_t>(out.size()),
                                           text.data(), static_cast<int32_t>(text.size()), "", &status)
                            : u_strToUpper(out.data(), static_cast<int32_t>(out.size()),
                                           text.data(), static_cast<int32_t>(text.size()), "", &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            // On overflow ICU returns the full length it needs, so the second attempt has room;
            // the extra unit is for the terminating NUL.
            out.assign(static_cast<std::size_t>(len) + 1, u'\0');
            continue;
        }
        // A failed mapping gives the text back unchanged instead of an error, so callers can't
        // tell it from text without case.
        if (U_FAILURE(status)) return std::u16string(text);
        out.resize(static_cast<std::size_t>(len));
        return out;
    }
    return std::u16string(text);
}

}  // namespace

// Requires i < s.size(), as the lead byte is read unchecked. The lead byte sets how many
// continuation bytes follow, and each adds six bits: E2 82 AC starts with 2, becomes 0x82, then
// 0x20AC, and i moves on by 3. Every path advances i by at least one, which the callers' loops
// rely on to end.
char32_t decodeUtf8(std::string_view s, std::size_t& i) {
    const auto c0 = static_cast<unsigned char>(s[i]);
    if (c0 < 0x80) {
        ++i;
        return c0;
    }
    int extra = 0;
    char32_t cp = 0;
    // The smallest code point that needs this sequence length; anything below it is an overlong
    // form and is rejected after decoding.
    char32_t min = 0;
    if ((c0 & 0xE0) == 0xC0) {
        extra = 1; cp = c0 & 0x1F; min = 0x80;
    } else if ((c0 & 0xF0) == 0xE0) {
        extra = 2; cp = c0 & 0x0F; min = 0x800;
    } else if ((c0 & 0xF8) == 0xF0) {
        extra = 3; cp = c0 & 0x07; min = 0x10000;
    } else {
        // A stray continuation byte, or a lead byte of F8 and above, starts no sequence.
        ++i;
        return kReplacement;
    }
    for (int k = 1; k <= extra; ++k) {
        if (i + k >= s.size() || !isContinuation(static_cast<unsigned char>(s[i + k]))) {
            // Only the lead byte is skipped, so a valid character right after a broken sequence is
            // still decoded. A cut-off E2 82 therefore yields two U+FFFD, one per byte.
            ++i;
            return kReplacement;
        }
        cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    }
    // Rejects overlong forms, values beyond Unicode's last code point and surrogates, which UTF-8
    // may not encode.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return kReplacement;
    }
    i += static_cast<std::size_t>(extra) + 1;
    return cp;
}

// Writes one to four bytes by the size of c and does no validation: c must be a code point up to
// 0x10FFFF and no surrogate. toUtf8 replaces lone surrogates before it calls this.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::u16string toUtf16(std::string_view utf8) {
    // Never more units than bytes: the text is written in place and cut to
    // its length once, instead of a checked push per character.
    std::u16string out(utf8.size(), u'\0');
    char16_t* w = out.data();
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {  // fast path: ASCII
            *w++ = c;
            ++i;
            continue;
        }
        char32_t cp = decodeUtf8(utf8, i);
        if (cp >= 0x10000) {
            // A pair carries 20 bits, the code point less 0x10000: the upper ten go into the high
            // half, the lower ten into the low half.
            cp -= 0x10000;
            *w++ = static_cast<char16_t>(0xD800 + (cp >> 10));
            *w++ = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            *w++ = static_cast<char16_t>(cp);
        }
    }
    out.resize(static_cast<std::size_t>(w - out.data()));
    return out;
}

std::string toUtf8(std::u16string_view s) {
    // The leading ASCII run (most often the whole text) is narrowed in place.
    std::size_t ascii = 0;
    while (ascii < s.size() && s[ascii] < 0x80) ++ascii;
    std::string out;
    // A lower bound that saves early regrowth: no unit yields less than one byte on average, and
    // non-ASCII text may still grow past it.
    if (ascii < s.size()) out.reserve(s.size());
    out.resize(ascii);
    for (std::size_t i = 0; i < ascii; ++i) out[i] = static_cast<char>(s[i]);
    for (std::size_t i = ascii; i < s.size(); ++i) {
        const char16_t c = s[i];
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 &&
                   s[i + 1] <= 0xDFFF) {
            // Joins both halves: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The
            // extra ++i below then skips the low half, which would otherwise be written again as
            // U+FFFD.
            const char32_t cp = 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) +
                                (static_cast<char32_t>(s[i + 1]) - 0xDC00);
            appendUtf8(out, cp);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            // A half without its partner has no UTF-8 form, so it becomes U+FFFD.
            appendUtf8(out, kReplacement);
        } else {
            appendUtf8(out, c);
        }
    }
    return out;
}

std::size_t utf16ToCodePointOffset(std::u16string_view text, std::size_t units) {
    const std::size_t end = std::min(units, text.size());
    std::size_t points = 0;
    for (std::size_t i = 0; i < end; ++i) {
        // The low half of a pair counts with its high half.
        const bool lowHalf = i > 0 && text[i] >= 0xDC00 && text[i] <= 0xDFFF && text[i - 1] >= 0xD800 &&
                             text[i - 1] <= 0xDBFF;
        if (!lowHalf) ++points;
    }
    return points;
}

std::size_t codePointToUtf16Offset(std::u16string_view text, std::size_t codePoints) {
    std::size_t i = 0;
    for (std::size_t n = 0; n < codePoints && i < text.size(); ++n) {
        // A lone surrogate counts as one code point of one unit, matching utf16ToCodePointOffset,
        // so both directions agree on malformed text.
        const bool pair = text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
                          text[i + 1] <= 0xDFFF;
        i += pair ? 2 : 1;
    }
    return i;
}

std::size_t utf16Length(std::string_view utf8) {
    // Decodes like toUtf16, so invalid bytes count as the U+FFFD they become.
    std::size_t n = 0;
    std::size_t i = 0;
    while (i < utf8.size()) {
        if (static_cast<unsigned char>(utf8[i]) < 0x80) {
            ++n;
            ++i;
            continue;
        }
        n += decodeUtf8(utf8, i) >= 0x10000 ? 2 : 1;
    }
    return n;
}

std::u16string_view cutUtf16(std::u16string_view text, std::size_t units) {
    if (units >= text.size()) return text;
    // The early return above guarantees that text[units] exists. For "a" followed by a pair, units
    // = 2 would fall between the halves, so the cut moves back to 1.
    if (units > 0 && text[units - 1] >= 0xD800 && text[units - 1] <= 0xDBFF &&
        text[units] >= 0xDC00 && text[units] <= 0xDFFF) {
        --units;
    }
    return text.substr(0, units);
}

std::string cutUtf16(std::string_view utf8, std::size_t units) {
    std::size_t used = 0;
    std::size_t i = 0;
    while (i < utf8.size()) {
        std::size_t start = i;
        char32_t cp = decodeUtf8(utf8, i);
        std::size_t width = cp >= 0x10000 ? 2 : 1;
        // The character that would pass the limit is dropped whole, so a pair with one unit left
        // is left out. The result is copied from the source bytes: an invalid byte uses up one
        // unit but stays as it was.
        if (used + width > units) return std::string(utf8.substr(0, start));
        used += width;
    }
    return std::string(utf8);
}

bool isWhiteSpace(char32_t c) {
    switch (c) {
        case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20:
        case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029:
        case 0x202F: case 0x205F: case 0x3000: case 0xFEFF:
            return true;
        default:
            return c >= 0x2000 && c <= 0x200A;
    }
}

// One unit is enough to decide, because the whole white space set lies below 0x10000. Surrogate
// halves never match, so the UTF-16 trims can't split a pair.
bool isWhiteSpace16(char16_t c) { return isWhiteSpace(static_cast<char32_t>(c)); }

bool isEcmaScriptSpace(char32_t c) { return c != 0x85 && isWhiteSpace(c); }

std::u16string_view trimLeft(std::u16string_view t) {
    std::size_t b = 0;
    while (b < t.size() && isWhiteSpace16(t[b])) ++b;
    return t.substr(b);
}

std::u16string_view trimRight(std::u16string_view t) {
    std::size_t e = t.size();
    while (e > 0 && isWhiteSpace16(t[e - 1])) --e;
    return t.substr(0, e);
}

std::u16string_view trim(std::u16string_view t) { return trimRight(trimLeft(t)); }

namespace {

// Byte offset after the leading white space of a UTF-8 text.
std::size_t leadingWhiteBytes(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        // Decodes on a copy of the offset, so that i stays before the first character that isn't
        // white space.
        std::size_t next = i;
        if (!isWhiteSpace(decodeUtf8(s, next))) break;
        i = next;
    }
    return i;
}

// Byte offset where the trailing white space of a UTF-8 text starts.
std::size_t trailingWhiteStart(std::string_view s) {
    // Marks the end of the last non-white character seen. Reading forwards keeps the decoder on
    // character starts; for "a b " it moves to 1, then 3, and the last space leaves it there.
    // All-white text leaves it at 0.
    std::size_t end = 0;
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            // ASCII's white space is the tab to carriage-return run and the space.
            ++i;
            if (!(c == ' ' || (c >= 0x09 && c <= 0x0D))) end = i;
            continue;
        }
        if (!isWhiteSpace(decodeUtf8(s, i))) end = i;
    }
    return end;
}

}  // namespace

std::string trimLeft(std::string_view s) { return std::string(s.substr(leadingWhiteBytes(s))); }

std::string trimRight(std::string_view s) { return std::string(s.substr(0, trailingWhiteStart(s))); }

// The view shares the caller's buffer and must not outlive it.
std::string_view trimRightView(std::string_view s) { return s.substr(0, trailingWhiteStart(s)); }

std::string trim(std::string_view s) {
    const std::size_t b = leadingWhiteBytes(s);
    return trimRight(s.substr(b));
}

// An empty text counts as blank, here and in the UTF-16 overload.
bool isBlank(std::string_view s) { return leadingWhiteBytes(s) == s.size(); }

bool isBlank(std::u16string_view t) { return trimLeft(t).empty(); }

std::u16string toLower(std::u16string_view t) { return mapCase(t, true); }
std::u16string toUpper(std::u16string_view t) { return mapCase(t, false); }

std::string asciiLower(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

std::string toLower(std::string_view s) {
    bool ascii = true;
    for (unsigned char c : s) ascii = ascii && c < 0x80;
    if (ascii) return asciiLower(s);
    // Unlike the ASCII path, this round trip turns invalid bytes into U+FFFD. The temporary UTF-16
    // text lives until the whole expression ends, so the view of it stays valid during the
    // mapping.
    return toUtf8(toLower(std::u16string_view(toUtf16(s))));
}

std::string toUpper(std::string_view s) {
    bool ascii = true;
    for (unsigned char c : s) ascii = ascii && c < 0x80;
    if (ascii) {
        std::string out(s);
        for (char& c : out) {
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        }
        return out;
    }
    return toUtf8(toUpper(std::u16string_view(toUtf16(s))));
}

// The result has at least one piece, and a separator at the very end adds an empty one. With LF as
// separator, a CR before it stays in its line: "a\r\nb" gives "a\r" and "b".
template <typename Char>
static std::vector<std::basic_string<Char>> splitAt(std::basic_string_view<Char> s, Char sep) {
    std::vector<std::basic_string<Char>> out;
    std::size_t start = 0;
    while (true) {
        std::size_t pos = s.find(sep, start);
        if (pos == std::basic_string_view<Char>::npos) {
            out.emplace_back(s.substr(start));
            return out;
        }
        out.emplace_back(s.substr(start, pos - start));
        start = pos + 1;
    }
}

std::vector<std::string> splitLines(std::string_view s) { return splitAt<char>(s, '\n'); }
std::vector<std::u16string> splitLines(std::u16string_view s) { return splitAt<char16_t>(s, u'\n'); }

std::vector<std::string> split(std::string_view s, std::string_view sep) {
    std::vector<std::string> out;
    // An empty separator is found at every position without moving start on, so the loop below
    // would never end; the text is returned as one piece instead.
    if (sep.empty()) {
        out.emplace_back(s);
        return out;
    }
    std::size_t start = 0;
    while (true) {
        std::size_t pos = s.find(sep, start);
        if (pos == std::string_view::npos) {
            out.emplace_back(s.substr(start));
            return out;
        }
        out.emplace_back(s.substr(start, pos - start));
        start = pos + sep.size();
    }
}

std::string join(const std::vector<std::string>& parts, std::string_view sep) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) out += sep;
        out += parts[i];
    }
    return out;
}

std::string replaceAll(std::string_view text, std::string_view from, std::string_view to) {
    // As in split, an empty search text would match forever, so the text is returned unchanged.
    if (from.empty()) return std::string(text);
    std::string out;
    out.reserve(text.size());
    std::size_t start = 0;
    while (true) {
        std::size_t pos = text.find(from, start);
        if (pos == std::string_view::npos) break;
        out.append(text.substr(start, pos - start));
        out.append(to);
        // The search goes on in the source after the match, so inserted text is not searched again
        // and matches don't overlap: replacing "aa" by "b" in "aaa" gives "ba".
        start = pos + from.size();
    }
    out.append(text.substr(start));
    return out;
}

}  // namespace bramet::text
