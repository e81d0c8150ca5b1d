#include "features/songs/domain/booklet_number.hpp"

#include <vector>

#include "core/text/regex.hpp"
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

namespace {

int sign(int v) { return (v > 0) - (v < 0); }

void putUnit(std::string& out, char16_t unit) {
    out.push_back(static_cast<char>(unit >> 8));
    out.push_back(static_cast<char>(unit & 0xFF));
}

// Chunk tags: the end of the chunks sorts first, then digit runs, then
// other runs.
constexpr char kEnd = 0, kDigits = 1, kText = 2;

}  // namespace

// Each chunk is its tag and a payload:
//  - digits: leading zeros dropped, the run's length in four bytes, then the
//    digits, so a longer run is a larger number and equal lengths compare
//    digit by digit, at any length;
//  - other text: each lower-cased unit as 1 and its two bytes, closed by 0,
//    so a chunk that is a prefix of another comes first.
// After the end tag, the text as written decides between equal chunks.
BookletNumber::SortKey BookletNumber::sortKey(std::u16string_view text) {
    static const text::Regex kChunk(R"(\d+|[^\d\s]+)");
    const std::u16string lower = text::toLower(text);
    SortKey key;
    key.order.reserve(lower.size() * 3 + text.size() * 2 + 8);
    for (const auto& m : kChunk.all(lower)) {
        std::u16string_view chunk = std::u16string_view(lower).substr(m.start(), m.end() - m.start());
        if (chunk.front() >= u'0' && chunk.front() <= u'9') {
            while (chunk.size() > 1 && chunk.front() == u'0') chunk.remove_prefix(1);
            key.order.push_back(kDigits);
            const auto length = static_cast<std::uint32_t>(chunk.size());
            for (int shift = 24; shift >= 0; shift -= 8) key.order.push_back(static_cast<char>((length >> shift) & 0xFF));
            for (char16_t digit : chunk) key.order.push_back(static_cast<char>(digit));
        } else {
            key.order.push_back(kText);
            for (char16_t unit : chunk) {
                key.order.push_back(1);
                putUnit(key.order, unit);
            }
            key.order.push_back(0);
        }
    }
    key.order.push_back(kEnd);
    for (char16_t unit : text) putUnit(key.order, unit);
    return key;
}

int BookletNumber::compareKeys(const SortKey& a, const SortKey& b) {
    // std::string compares bytes as unsigned char.
    return sign(a.order.compare(b.order));
}

int BookletNumber::compare16(std::u16string_view a, std::u16string_view b) {
    return compareKeys(sortKey(a), sortKey(b));
}

int BookletNumber::compare(const std::optional<std::string>& a, const std::optional<std::string>& b) {
    if (!a || !b) {
        if (!a && !b) return 0;
        return !a ? 1 : -1;
    }
    return compare16(text::toUtf16(*a), text::toUtf16(*b));
}

}  // namespace bramet
