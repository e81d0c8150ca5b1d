#pragma once

// The text side of an editor session: the stored text split into the
// source-author lines (kept out of the editable text) and the body, the body
// in the form of an edit mode, the text to store, and where the caret goes
// when the mode changes. Offsets count UTF-16 code units. Pure; any thread.

#include <string>
#include <string_view>

#include "features/editor/domain/editor_state.hpp"
#include "core/domain/score_enums.hpp"

namespace bramet {

struct SessionText {
    std::string authorLines;  // each line ends in "\n"
    std::string body;
};

// Line endings normalised, the author lines taken out wherever they stand.
SessionText splitSessionText(std::string_view stored);

// The ChordPro body as the mode shows it.
std::string textForMode(std::string_view chordPro, EditMode mode);

// The field's text as ChordPro.
std::string editableChordPro(std::string_view fieldText, EditMode mode);

// The text to store: the author lines back on top, then the body.
std::string storedChordPro(std::string_view authorLines, std::string_view fieldText, EditMode mode);

// The field's text converted for the other mode; throws what the converters throw.
std::string convertForModeSwitch(std::string_view fieldText, EditMode from, EditMode to);

// The caret after a mode switch: the start of the old caret's line, doubled
// going to visual (a chord line joins each lyric line), kept going back,
// clamped to the new text's lines.
int caretAfterModeSwitch(std::u16string_view oldText, int oldCaret, std::u16string_view newText, EditMode to);

// The notation the editor writes chords in: German names are never written.
ChordNotation editorNotation(ChordNotation settingsNotation);

// A stored key written in the editor's notation ("" without a key).
std::string keyTextForEditor(std::string_view storedKey, ChordNotation notation, PreferredAccidentals accidentals);

}  // namespace bramet
