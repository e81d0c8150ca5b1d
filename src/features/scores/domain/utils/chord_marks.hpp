#pragma once

// Marks a chord token may carry around the chord itself: an opening "(", a
// closing ")" and trailing stars (a ChordPro "play once" mark), as in (Am*).
// Marks are ASCII, so byte positions are safe here. Pure; any thread.

#include <string>
#include <string_view>

namespace bramet {

struct ChordMarkSplit {
    std::string closing;  // e.g. "*)"
    std::string opening;  // "(" or empty
    std::string bare;     // the chord without its marks

    bool operator==(const ChordMarkSplit&) const = default;
};

class ChordMarks {
public:
    static ChordMarkSplit split(std::string_view token);
    static std::string strip(std::string_view token);
};

}  // namespace bramet
