/*
 * Replaces, one character at a time, whatever would end a directive early, decoding UTF-8 text
 * only when such a character may be present.
 */
#include "features/songs/domain/utils/chordpro/directive_value.hpp"

#include "core/text/text.hpp"

namespace bramet {

std::u16string directiveValue(std::u16string_view value) {
    std::u16string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char16_t c = value[i];
        if (c == u'\r' && i + 1 < value.size() && value[i + 1] == u'\n') continue;  // CRLF is one break
        if (c == u'\r' || c == u'\n' || c == u'\u0085' || c == u'\u2028' || c == u'\u2029') {
            out.push_back(u' ');
        } else if (c == u'}') {
            out.push_back(u')');
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::string directiveValue(std::string_view value) {
    // C2 and E2 are the UTF-8 lead bytes of U+0085 and of U+2028 and U+2029. Without them, CR, LF
    // or "}" nothing needs replacing.
    if (value.find_first_of("\r\n}\xC2\xE2") == std::string_view::npos) return std::string(value);
    return text::toUtf8(directiveValue(std::u16string_view(text::toUtf16(value))));
}

}  // namespace bramet
