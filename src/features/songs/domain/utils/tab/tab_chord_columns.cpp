/*
 * Finds the written column of each chord and annotation in a parsed line, and decides whether a
 * line beside a tab block belongs to that block. The two tests look at a neighbour's tab lines: a
 * chord ruler needs them in the line after it, a repeat note in the line before it.
 */
#include "features/songs/domain/utils/tab/tab_chord_columns.hpp"

#include <fmt/format.h>

#include "core/text/regex.hpp"
#include "core/text/text.hpp"
#include "core/utils/record_ops.hpp"

namespace bramet {

namespace {

int length(const std::string& utf8) { return static_cast<int>(text::utf16Length(utf8)); }

const text::Regex& repeatPattern() {
    static const text::Regex k(R"(^(x\s*\d+|\d+\s*x)$)", text::RegexOption::caseInsensitive);
    return k;
}

}  // namespace

std::string ChordColumn::toString() const {
    return fmt::format("ChordColumn(column: {}, segment: {})", column, segment.toString());
}

std::ostream& operator<<(std::ostream& out, const ChordColumn& value) { return out << value.toString(); }

std::vector<ChordColumn> chordColumnsOf(const ChordProLine& line) {
    std::vector<ChordColumn> out;
    // Rebuilds the width of the written line: for "[Am]--[G]" the first chord is at 0, its bracket
    // group takes 4 and the text 2, so the second chord is at 6.
    int column = 0;
    for (const auto& segment : line.segments) {
        if (segment.chord && !segment.chord->empty()) {
            out.push_back(ChordColumn{column, segment});
            column += length(*segment.chord) + 2;  // "[" chord "]"
        } else if (segment.annotation && !segment.annotation->empty()) {
            out.push_back(ChordColumn{column, segment});
            // "[*" annotation "]" plus the blank usually written after the star;
            // a bar stands for the single column of the bar line under it.
            column += *segment.annotation == "|" ? 1 : length(*segment.annotation) + 4;
        }
        column += length(segment.text);
    }
    return out;
}

bool isChordRulerOverTab(const ChordProLine& line, const ChordProLine* next) {
    if (!next || !next->tabLines) return false;
    if (!line.isChordOnly() || line.directive) return false;
    // At least one non-empty chord is required, so a line of annotations alone is not taken for a
    // ruler.
    for (const auto& segment : line.segments) {
        if (segment.chord && !segment.chord->empty()) return true;
    }
    return false;
}

std::optional<std::string> repeatAfterTab(const ChordProLine* line, const ChordProLine* previous) {
    if (!line || !previous || !previous->tabLines) return std::nullopt;
    if (line->directive || line->segments.size() != 1) return std::nullopt;
    const auto& segment = line->segments.front();
    if (!segment.annotation) return std::nullopt;
    if (!text::isBlank(segment.text)) return std::nullopt;
    std::string note = text::trim(*segment.annotation);
    // Accepts "x2", "X 2" or "3x" as the whole trimmed note; anything beside it, as in "x2 slow",
    // makes it an ordinary annotation.
    if (!repeatPattern().test(std::string_view(note))) return std::nullopt;
    return note;
}

}  // namespace bramet

std::size_t std::hash<bramet::ChordColumn>::operator()(const bramet::ChordColumn& v) const noexcept {
    return bramet::HashBuilder().add(v.column).add(v.segment).value();
}
