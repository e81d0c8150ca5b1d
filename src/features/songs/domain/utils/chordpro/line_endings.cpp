#include "features/songs/domain/utils/chordpro/line_endings.hpp"

#include <algorithm>

#include "core/text/text.hpp"

namespace bramet {

namespace {

constexpr char16_t kByteOrderMark = 0xFEFF;

bool isBreak16(char16_t c) { return c == u'\r' || c == 0x2028 || c == 0x2029; }

}  // namespace

std::u16string normalizeLineEndings(std::u16string_view text) {
    if (!text.empty() && text.front() == kByteOrderMark) text.remove_prefix(1);
    std::size_t first = 0;
    while (first < text.size() && !isBreak16(text[first])) ++first;
    if (first == text.size()) return std::u16string(text);

    std::u16string out;
    out.reserve(text.size());
    out.append(text.substr(0, first));
    for (std::size_t i = first; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == u'\r') {
            if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
            out.push_back(u'\n');
        } else if (c == 0x2028 || c == 0x2029) {
            out.push_back(u'\n');
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::string normalizeLineEndings(std::string_view text) {
    // Works on the UTF-8 bytes: U+FEFF is EF BB BF, U+2028/U+2029 are
    // E2 80 A8/A9, and none of these bytes can start inside another character.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    auto isLineSeparatorAt = [&](std::size_t i) {
        return i + 2 < text.size() && text[i] == '\xE2' && text[i + 1] == '\x80' &&
               (text[i + 2] == '\xA8' || text[i + 2] == '\xA9');
    };
    // Most texts have neither: each candidate's first byte is looked for
    // with memchr instead of testing every byte.
    std::size_t first = std::min(text.find('\r'), text.size());
    for (std::size_t e = text.find('\xE2'); e < first; e = text.find('\xE2', e + 1)) {
        if (isLineSeparatorAt(e)) {
            first = e;
            break;
        }
    }
    if (first == text.size()) return std::string(text);

    std::string out;
    out.reserve(text.size());
    out.append(text.substr(0, first));
    for (std::size_t i = first; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r') {
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
            out.push_back('\n');
        } else if (isLineSeparatorAt(i)) {
            out.push_back('\n');
            i += 2;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

bool readsBackAsWritten(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ++i;
            continue;
        }
        // A broken sequence is passed one byte at a time; a whole one at once.
        const std::size_t start = i;
        text::decodeUtf8(text, i);
        if (i - start == 1) return false;
    }
    return true;
}

std::string singleLine(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool inSpace = false;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            // The escaped break becomes a blank, which then joins its run.
            inSpace = true;
            i += 2;
            continue;
        }
        const std::size_t start = i;
        const char32_t c = text::decodeUtf8(text, i);
        if (text::isEcmaScriptSpace(c)) {
            inSpace = true;
            continue;
        }
        if (inSpace) out.push_back(' ');
        inSpace = false;
        out.append(text.substr(start, i - start));
    }
    if (inSpace) out.push_back(' ');
    return text::trim(out);
}

}  // namespace bramet
