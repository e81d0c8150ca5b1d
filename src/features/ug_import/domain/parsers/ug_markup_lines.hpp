#pragma once

// Small line tools of the Ultimate Guitar markup converter: the text as LF
// separated lines, and the "[…]" groups of a line. UTF-16; any thread.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bramet::ug_markup {

// The lines of a text split at LF, joined again with LF.
class Lines {
public:
    explicit Lines(std::u16string_view text);

    std::size_t size() const { return _lines.size(); }
    std::u16string& operator[](std::size_t i) { return _lines[i]; }
    const std::u16string& operator[](std::size_t i) const { return _lines[i]; }
    auto begin() { return _lines.begin(); }
    auto end() { return _lines.end(); }
    std::u16string joined() const;

private:
    std::vector<std::u16string> _lines;
};

std::u16string join(const std::vector<std::u16string>& lines);

std::u16string withoutCarriageReturns(std::u16string_view line);

// The spans [start, end) of the matches of "\[([^\]]+)\]", left to right,
// found in one linear scan.
std::vector<std::pair<std::size_t, std::size_t>> bracketSpans(std::u16string_view line);

}  // namespace bramet::ug_markup
