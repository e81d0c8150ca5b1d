#include "features/songs/domain/utils/tab/tab_block_detection.hpp"

#include "core/text/regex.hpp"

namespace bramet {

bool hasTabBlockIn(std::optional<std::string_view> text) {
    if (!text) return false;
    static const text::Regex kTabBlock(R"(\{\s*(start_of_tab|sot)\s*[:}])", text::RegexOption::caseInsensitive);
    return kTabBlock.test(*text);
}

bool hasTabBlock(const ScoreContent& content) {
    const std::string* text = chordProTextOf(content);
    return text != nullptr && hasTabBlockIn(std::string_view(*text));
}

}  // namespace bramet
