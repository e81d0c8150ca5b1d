/*
 * Cleans up booklet numbers and puts them in natural order, so that "2" comes before "12" and "12"
 * before "12a". To compare, sortKey cuts the lower-cased text into runs of digits and runs of
 * other characters, and compareKeys walks the two lists of runs side by side until one pair
 * differs. Keys can be kept and compared many times, which spares a sort from splitting the same
 * text again.
 */
#include "features/collections/domain/booklet_number.hpp"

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
            // A blank is only noted here, and only once some text has been collected, so leading
            // blanks vanish. It is written when the next character arrives, so trailing ones
            // vanish too: "  12   a " becomes "12 a".
            pendingBlank = !collapsed.empty();
            continue;
        }
        if (pendingBlank) collapsed += u' ';
        pendingBlank = false;
        collapsed += c;
    }
    if (collapsed.empty()) return std::nullopt;
    // The cut comes after collapsing, so dropped blanks do not use up the limit.
    return text::toUtf8(text::cutUtf16(std::u16string_view(collapsed), kMaxUnits));
}

namespace {

int sign(int v) { return (v > 0) - (v < 0); }

int compareUnits(std::u16string_view a, std::u16string_view b) { return sign(a.compare(b)); }

// Digit runs of any length: leading zeros dropped, then the longer run is
// the larger number, equal lengths compare digit by digit.
int compareDigitRuns(std::u16string_view a, std::u16string_view b) {
    // One digit is kept, so "000" becomes "0" and not an empty run. With "007" against "12", the
    // stripped "7" is shorter and therefore smaller.
    const auto stripZeros = [](std::u16string_view s) {
        while (s.size() > 1 && s.front() == u'0') s.remove_prefix(1);
        return s;
    };
    a = stripZeros(a);
    b = stripZeros(b);
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return compareUnits(a, b);
}

}  // namespace

BookletNumber::SortKey BookletNumber::sortKey(std::u16string_view text) {
    static const text::Regex kChunk(R"(\d+|[^\d\s]+)");
    // Chunk offsets refer to the lower-cased text, not the original, because lower-casing can
    // change the length. The original is kept for the final tie-break.
    SortKey key{std::u16string(text), text::toLower(text), {}};
    for (const auto& m : kChunk.all(key.lower)) {
        const char16_t first = key.lower[m.start()];
        key.chunks.push_back({static_cast<std::uint32_t>(m.start()), static_cast<std::uint32_t>(m.end() - m.start()),
                              first >= u'0' && first <= u'9'});
    }
    return key;
}

int BookletNumber::compareKeys(const SortKey& a, const SortKey& b) {
    const std::u16string_view lowerA(a.lower);
    const std::u16string_view lowerB(b.lower);
    for (std::size_t i = 0;; ++i) {
        const bool endA = i >= a.chunks.size();
        const bool endB = i >= b.chunks.size();
        // With all chunks equal the original text decides, so "07" and "7", or "A" and "a", still
        // get a fixed order. The result is 0 only for identical texts.
        if (endA && endB) return compareUnits(a.text, b.text);
        if (endA) return -1;
        if (endB) return 1;
        const auto& x = a.chunks[i];
        const auto& y = b.chunks[i];
        const auto textX = lowerA.substr(x.start, x.length);
        const auto textY = lowerB.substr(y.start, y.length);
        int result;
        if (x.digits && y.digits) {
            result = compareDigitRuns(textX, textY);
        } else if (x.digits) {
            // A digit run sorts before any other run, so "12" comes before "IV".
            result = -1;
        } else if (y.digits) {
            result = 1;
        } else {
            result = compareUnits(textX, textY);
        }
        if (result != 0) return result;
    }
}

int BookletNumber::compare16(std::u16string_view a, std::u16string_view b) {
    return compareKeys(sortKey(a), sortKey(b));
}

int BookletNumber::compare(const std::optional<std::string>& a, const std::optional<std::string>& b) {
    // Songs without a number go after those with one; two without are equal.
    if (!a || !b) {
        if (!a && !b) return 0;
        return !a ? 1 : -1;
    }
    return compare16(text::toUtf16(*a), text::toUtf16(*b));
}

}  // namespace bramet
