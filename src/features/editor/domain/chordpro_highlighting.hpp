#pragma once

// What the editor colours in a song text: chords, misspelt chords, unclosed
// brackets, annotations, fingering lines and directives. Runs only mark
// ranges; they always cover the line exactly once, in order, so drawing them
// can never move a caret. Offsets count UTF-16 code units. Pure; any thread.

#include <cstddef>
#include <string_view>
#include <vector>

#include "features/editor/domain/editor_state.hpp"

namespace bramet {

enum class HighlightStyle { plain, chord, invalidChord, unclosedBracket, annotation, directive };

struct HighlightRun {
    std::size_t start = 0;
    std::size_t length = 0;
    HighlightStyle style = HighlightStyle::plain;

    bool operator==(const HighlightRun&) const = default;
};

// The runs of one line (no line feed inside); empty for an empty line.
std::vector<HighlightRun> highlightRuns(std::u16string_view line, EditMode mode);

// A chord the reader accepts, or one that at least starts with a root letter
// A to G: a misspelt extension after a correct root is not flagged.
bool isValidChord(std::string_view text);

}  // namespace bramet
