#pragma once

// Marks a chord token may carry around the chord itself: an opening "(", a
// closing ")" and trailing stars (a ChordPro "play once" mark), as in (Am*).
// Marks are ASCII, so byte positions are safe here. Pure; any thread.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace bramet {

struct ChordMarkSplit {
    std::string closing;  // e.g. "*)"
    std::string opening;  // "(" or empty
    std::string bare;     // the chord without its marks

    bool operator==(const ChordMarkSplit&) const = default;
};

// split() as views of the token: the opening is its start, the closing its
// end (stars come before the closing parenthesis, so it is one stretch).
struct ChordMarkViews {
    std::string_view opening;
    std::string_view bare;
    std::string_view closing;
};

// All mark levels of a token, outermost first: ((Am)) gives "((", Am, "))".
struct NestedChordMarks {
    std::string opening;
    std::string bare;
    std::string closing;

    bool operator==(const NestedChordMarks&) const = default;
};

class ChordMarks {
public:
    // One level of marks.
    static ChordMarkSplit split(std::string_view token);
    static ChordMarkViews splitViews(std::string_view token);
    static std::string strip(std::string_view token);

    // `split` repeated until no marks are left, without recursion. No chord
    // is wrapped this deep, so a token nested deeper than `maxDepth` gives
    // none (a line of thousands of "(" must neither overflow the stack nor
    // take quadratic time).
    static constexpr std::size_t kMaxNesting = 16;
    static std::optional<NestedChordMarks> splitNested(std::string_view token, std::size_t maxDepth = kMaxNesting);
};

}  // namespace bramet
