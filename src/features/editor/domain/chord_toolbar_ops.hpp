#pragma once

// The chord edits of the editor's toolbar on a text value: the chord around
// the caret, insert, replace, remove and move, in both edit modes. Every
// edit gives a new value with a collapsed caret; an edit whose precondition
// fails gives the value back unchanged. Offsets count UTF-16 code units.
// Pure; any thread.

#include <optional>
#include <string_view>

#include "features/editor/domain/editor_state.hpp"
#include "features/editor/domain/text_edit_value.hpp"
#include "features/songs/domain/models/musical_chord.hpp"

namespace bramet {

// A "[" and the first "]" after it, as offsets of both brackets.
struct ChordGroup {
    int open = 0;
    int close = 0;

    bool operator==(const ChordGroup&) const = default;
};

// The group the caret `c` stands in: from just after its "[" to just after its "]".
std::optional<ChordGroup> chordGroupAt(std::u16string_view text, int c);

// The chord of that group, when its content reads as a chord.
std::optional<MusicalChord> chordUnderCursor(const TextEditValue& value);

// `bracketed` is the chord as it will be written, brackets included.
TextEditValue insertChordAtCursor(const TextEditValue& value, std::u16string_view bracketed, EditMode mode);
TextEditValue replaceChordUnderCursor(const TextEditValue& value, std::u16string_view bracketed);
TextEditValue removeChordUnderCursor(const TextEditValue& value, EditMode mode);
// direction: -1 left, +1 right.
TextEditValue moveChordUnderCursor(const TextEditValue& value, int direction, EditMode mode);

}  // namespace bramet
