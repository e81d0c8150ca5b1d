/*
 * Peels the marks around a chord token off it, so that opening + bare + closing spell the token
 * again. splitViews does the work on slices of its input, split copies those slices into strings,
 * and splitNested runs split on its own result until nothing more comes off. Text without marks
 * comes back whole as the bare part.
 */
#include "features/songs/domain/utils/chords/chord_marks.hpp"

#include <algorithm>
#include <vector>

namespace bramet {

namespace {

std::ptrdiff_t count(std::string_view s, char c) {
    return std::count(s.begin(), s.end(), c);
}

// Whether the first parenthesis closes only at the very end: (Am) wraps,
// (Am)(G) does not.
bool wraps(std::string_view token) {
    int depth = 0;
    for (std::size_t i = 0; i < token.size(); ++i) {
        if (token[i] == '(') ++depth;
        else if (token[i] == ')') --depth;
        if (depth == 0 && i + 1 < token.size()) return false;
    }
    return depth == 0;
}

}  // namespace

ChordMarkViews ChordMarks::splitViews(std::string_view token) {
    std::string_view rest = token;
    std::size_t opening = 0;
    // An opening parenthesis is a mark when it is unmatched or encloses everything after it.
    // (C(b9) has two openings and one closing, so just the first goes and C(b9) stays whole.
    if (!rest.empty() && rest.front() == '(' &&
        (count(rest, '(') > count(rest, ')') || (rest.back() == ')' && wraps(rest)))) {
        opening = 1;
        rest.remove_prefix(1);
    }
    // Counted after the opening is gone: in (Am*) the closing one is now in excess and goes, while
    // the balanced one in C(b9) belongs to the chord.
    if (!rest.empty() && rest.back() == ')' && count(rest, ')') > count(rest, '(')) rest.remove_suffix(1);
    const std::size_t lastNonStar = rest.find_last_not_of('*');
    if (lastNonStar != std::string_view::npos && lastNonStar + 1 < rest.size()) rest = rest.substr(0, lastNonStar + 1);
    return ChordMarkViews{token.substr(0, opening), rest, token.substr(opening + rest.size())};
}

ChordMarkSplit ChordMarks::split(std::string_view token) {
    const ChordMarkViews views = splitViews(token);
    ChordMarkSplit out;
    out.closing.assign(views.closing);
    out.opening.assign(views.opening);
    out.bare.assign(views.bare);
    return out;
}

std::string ChordMarks::strip(std::string_view token) {
    return split(token).bare;
}

std::optional<NestedChordMarks> ChordMarks::splitNested(std::string_view token, std::size_t maxDepth) {
    NestedChordMarks out;
    std::vector<std::string> closings;
    std::string rest(token);
    for (std::size_t depth = 0;; ++depth) {
        ChordMarkSplit level = split(rest);
        if (level.opening.empty() && level.closing.empty()) break;
        if (depth == maxDepth) return std::nullopt;
        out.opening += level.opening;
        closings.push_back(std::move(level.closing));
        rest = std::move(level.bare);
    }
    out.bare = std::move(rest);
    // The closings were gathered from the outside in, so they are joined in reverse: Am)* yields
    // "*" and then ")", which must become ")*".
    for (auto it = closings.rbegin(); it != closings.rend(); ++it) out.closing += *it;
    return out;
}

}  // namespace bramet
