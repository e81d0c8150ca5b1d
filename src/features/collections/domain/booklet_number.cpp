#include "features/collections/domain/booklet_number.hpp"

#include "core/text/text.hpp"

namespace bramet {

std::optional<std::string> BookletNumber::normalize(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    const std::u16string units = text::toUtf16(*text);
    std::u16string collapsed;
    bool pendingBlank = false;
    for (char16_t c : units) {
        if (text::isWhiteSpace16(c)) {
            pendingBlank = !collapsed.empty();
            continue;
        }
        if (pendingBlank) collapsed += u' ';
        pendingBlank = false;
        collapsed += c;
    }
    if (collapsed.empty()) return std::nullopt;
    return text::toUtf8(text::cutUtf16(std::u16string_view(collapsed), kMaxUnits));
}

}  // namespace bramet
