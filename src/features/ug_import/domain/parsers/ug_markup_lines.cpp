/*
 * Splits a text into lines at LF, joins lines back with LF, and finds the bracket groups inside
 * one line. Splitting and joining untouched lines gives the same text, final LF included, so
 * single lines can be edited in place without disturbing the others.
 */
#include "features/ug_import/domain/parsers/ug_markup_lines.hpp"

namespace bramet::ug_markup {

// An empty text gives one empty line and "a\n" gives "a" and "", so there is always at least one
// line.
Lines::Lines(std::u16string_view text) {
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find(u'\n', start);
        if (end == std::u16string_view::npos) {
            _lines.emplace_back(text.substr(start));
            break;
        }
        _lines.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
}

std::u16string Lines::joined() const { return join(_lines); }

std::u16string join(const std::vector<std::u16string>& lines) {
    std::size_t total = lines.size();
    for (const auto& line : lines) total += line.size();
    std::u16string out;
    out.reserve(total);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) out += u'\n';
        out += lines[i];
    }
    return out;
}

std::u16string withoutCarriageReturns(std::u16string_view line) {
    std::u16string out;
    out.reserve(line.size());
    for (const char16_t c : line) {
        if (c != u'\r') out += c;
    }
    return out;
}

std::vector<std::pair<std::size_t, std::size_t>> bracketSpans(std::u16string_view line) {
    std::vector<std::pair<std::size_t, std::size_t>> spans;
    std::size_t pos = 0;
    while (pos < line.size()) {
        const std::size_t open = line.find(u'[', pos);
        if (open == std::u16string_view::npos) break;
        const std::size_t close = line.find(u']', open + 1);
        // No "]" after this "[" means none after any later "[" either.
        if (close == std::u16string_view::npos) break;
        if (close == open + 1) {  // "[]" holds no name
            pos = open + 1;
            continue;
        }
        // The end is one past "]": "a[G]b" gives (1, 4) and the scan goes on at "b".
        spans.emplace_back(open, close + 1);
        pos = close + 1;
    }
    return spans;
}

}  // namespace bramet::ug_markup
