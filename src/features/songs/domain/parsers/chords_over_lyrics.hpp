#pragma once

// Plain chord sheets (chord lines standing above their lyrics) to inline
// ChordPro, where each chord sits in brackets at its syllable, and to the
// editor's visual text, where each chord line becomes a line of bracketed
// chords at their columns. Headings written as words or in brackets become
// comment directives on the way. A text without any chord line comes back
// byte for byte. Columns count UTF-16 code units. Pure; any thread.

#include <string>
#include <string_view>

namespace bramet {

class ChordsOverLyrics {
public:
    static bool hasChordLines(std::string_view text);
    static std::string toChordPro(std::string_view text);
    static std::string toVisual(std::string_view text);
    // A string line of a tab staff ("e|--3--"): kept as it is by both converters.
    static bool isTabStaffLine(std::u16string_view line);
};

}  // namespace bramet
