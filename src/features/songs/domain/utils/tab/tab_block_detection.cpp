#include "features/songs/domain/utils/tab/tab_block_detection.hpp"

#include "core/text/regex.hpp"
#include "core/text/text.hpp"

namespace bramet {

namespace {

// Whether some "{" is followed, after blanks, by an "s" of any case (or
// U+017F, its other case): no text without one holds a tab start, and most
// songs hold none, so the pattern runs only where it can match.
bool mayOpenTabBlock(std::string_view text) {
    for (std::size_t at = text.find('{'); at != std::string_view::npos; at = text.find('{', at + 1)) {
        std::size_t i = at + 1;
        while (i < text.size()) {
            std::size_t next = i;
            if (!text::isEcmaScriptSpace(text::decodeUtf8(text, next))) break;
            i = next;
        }
        if (i < text.size() && (text[i] == 's' || text[i] == 'S' || text.substr(i, 2) == "\xC5\xBF")) return true;
    }
    return false;
}

}  // namespace

bool hasTabBlockIn(std::optional<std::string_view> text) {
    if (!text || !mayOpenTabBlock(*text)) return false;
    static const text::Regex kTabBlock(R"(\{\s*(start_of_tab|sot)\s*[:}])", text::RegexOption::caseInsensitive);
    return kTabBlock.test(*text);
}

bool hasTabBlock(const ScoreContent& content) {
    const std::string* text = chordProTextOf(content);
    return text != nullptr && hasTabBlockIn(std::string_view(*text));
}

}  // namespace bramet
