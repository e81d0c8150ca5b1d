#pragma once

// The note names a written chord root may use: letters (with the extra
// spellings Cb, Fb, E# and B#) and Latin syllables, in lower case. German H
// is deliberately absent: it is never read as a note. Built once, then only
// read, so any thread may use it.

#include <optional>
#include <string_view>
#include <vector>

#include "core/domain/score_enums.hpp"

namespace bramet {

struct NoteName {
    bool isFlat = false;
    ChordNotation notation = ChordNotation::angloSaxon;
    int pitchClass = 0;
};

class NoteNames {
public:
    // The entry of a lower-case name, or none.
    static std::optional<NoteName> lookup(std::string_view lowerName);
    // The same for a name in any ASCII letter case.
    static std::optional<NoteName> lookupAnyCase(std::string_view name);
    // All lower-case names, longest first.
    static const std::vector<std::string_view>& sortedNames();
};

}  // namespace bramet
