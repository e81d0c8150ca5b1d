/*
 * Carries a song text between storage and the edit field, with ChordPro as the common form. On
 * opening, the author lines are split off and the body is converted for the mode; on saving, the
 * field text goes back to ChordPro behind those same lines. A mode switch converts the text first,
 * since placing the caret needs both the old and the new text.
 */
#include "features/editor/domain/editor_session_text.hpp"

#include <algorithm>

#include "core/text/text.hpp"
#include "features/songs/domain/utils/chordpro/chordpro_visual_converter.hpp"
#include "features/songs/domain/utils/chordpro/line_endings.hpp"
#include "features/songs/domain/utils/chordpro/source_note.hpp"
#include "features/songs/domain/utils/chords/chord_transposer.hpp"

namespace bramet {

SessionText splitSessionText(std::string_view stored) {
    auto [authors, body] = SourceNote::splitAuthor(normalizeLineEndings(stored));
    return SessionText{std::move(authors), std::move(body)};
}

std::string textForMode(std::string_view chordPro, EditMode mode) {
    return mode == EditMode::visual ? chordProToVisual(chordPro) : std::string(chordPro);
}

std::string editableChordPro(std::string_view fieldText, EditMode mode) {
    return mode == EditMode::visual ? visualToChordPro(fieldText) : std::string(fieldText);
}

std::string storedChordPro(std::string_view authorLines, std::string_view fieldText, EditMode mode) {
    std::string out(authorLines);
    out += editableChordPro(fieldText, mode);
    return out;
}

// Goes through ChordPro in each case, so visual to visual is parsed and written anew rather than
// copied.
std::string convertForModeSwitch(std::string_view fieldText, EditMode from, EditMode to) {
    std::string chordPro = from == EditMode::visual ? visualToChordPro(fieldText) : std::string(fieldText);
    return to == EditMode::visual ? chordProToVisual(chordPro) : chordPro;
}

int caretAfterModeSwitch(std::u16string_view oldText, int oldCaret, std::u16string_view newText, EditMode to) {
    const auto c = static_cast<std::size_t>(std::clamp(oldCaret, 0, static_cast<int>(oldText.size())));
    long line = std::count(oldText.begin(), oldText.begin() + static_cast<std::ptrdiff_t>(c), u'\n');
    // A caret on line index 3 goes to 6 in visual and stays at 3 in ChordPro; the clamp below
    // lowers 6 to 4 if the new text has five lines.
    if (to == EditMode::visual) line *= 2;
    const long lineCount = std::count(newText.begin(), newText.end(), u'\n') + 1;
    line = std::clamp(line, 0L, lineCount - 1);
    std::size_t offset = 0;
    // The clamp guarantees a line feed for each step; after a failed find, npos + 1 would wrap to
    // 0.
    for (long i = 0; i < line; ++i) offset = newText.find(u'\n', offset) + 1;
    return static_cast<int>(offset);
}

ChordNotation editorNotation(ChordNotation settingsNotation) {
    return settingsNotation == ChordNotation::german ? ChordNotation::angloSaxon : settingsNotation;
}

std::string keyTextForEditor(std::string_view storedKey, ChordNotation notation, PreferredAccidentals accidentals) {
    if (storedKey.empty()) return {};
    // Transposing by 0 serves only to respell the key in the wanted notation and accidentals.
    return ChordTransposer::transposeChord(storedKey, 0, editorNotation(notation), accidentals);
}

}  // namespace bramet
