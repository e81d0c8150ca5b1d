/*
 * Keeps a chord position as absolute frets while the user edits it on a grid that shows only a few
 * rows of the neck. A tap is turned into a string and a row, then handed to the same toggles the
 * keyboard uses, which write the frets and fingers, two lists of equal length. The base fret links
 * both views: row plus base gives the fret.
 */
#include "features/viewer/presentation/chords/chord_shape_editor_state.hpp"

#include <algorithm>
#include <cmath>

namespace bramet {

ChordShapeEditorState::ChordShapeEditorState(const ChordVoicing& start, int stringCount) {
    const auto count = static_cast<std::size_t>(std::max(1, stringCount));
    // A voicing for another string count cannot be carried over: start all open.
    bool fits = start.frets.size() == count;
    _base = fits ? std::clamp(start.baseFret, kMinBase, kMaxBase) : 1;
    _frets.assign(count, 0);
    _fingers.assign(count, 0);
    for (std::size_t i = 0; i < count && fits; ++i) {
        int fret = start.frets[i];
        if (fret == 0) continue;
        // Voicing frets count from the base: with base 5, fret 2 becomes 6. A muted string is
        // negative there and has no value here.
        _frets[i] = fret < 0 ? std::nullopt : std::optional<int>(fret + _base - 1);
        if (start.fingers.size() == count) _fingers[i] = start.fingers[i];
    }
    _rows = fits && start.highestFret() > 4 ? start.highestFret() : 4;
}

void ChordShapeEditorState::selectFinger(int finger) { _finger = std::clamp(finger, 0, 4); }

ChordVoicing ChordShapeEditorState::voicing() const { return CustomChordShapeCodec::voicingOf(_frets, _fingers, _base); }

bool ChordShapeEditorState::canSave() const {
    return std::any_of(_frets.begin(), _frets.end(), [](const std::optional<int>& f) { return f.has_value(); });
}

double ChordShapeEditorState::leftMargin() const { return (_base > 1 || _rows > 4 ? 28 : 7) * kScale; }

bool ChordShapeEditorState::tap(double x, double y) {
    // Halves away from zero, as a finger half a string off still means that string.
    int string = static_cast<int>(std::round((x - leftMargin()) / stringSpacing()));
    if (string < 0 || string >= stringCount()) return false;
    if (y < topMargin()) {
        toggleOpen(string);
        return true;
    }
    // At base 1, y = 100 gives (100 - 48) / 43.2 = 1.2, so row 1, which is fret 2.
    int row = static_cast<int>(std::floor((y - topMargin()) / rowHeight()));
    if (row < 0 || row >= _rows) return false;
    toggleCell(string, row);
    return true;
}

void ChordShapeEditorState::toggleOpen(int string) {
    if (string < 0 || string >= stringCount()) return;
    auto i = static_cast<std::size_t>(string);
    _frets[i] = _frets[i] == 0 ? std::nullopt : std::optional<int>(0);
    _fingers[i] = 0;
}

void ChordShapeEditorState::toggleCell(int string, int row) {
    if (string < 0 || string >= stringCount() || row < 0 || row >= _rows) return;
    auto i = static_cast<std::size_t>(string);
    int fret = row + _base;
    // Only the same fret with the same finger clears the dot, back to open; with another finger
    // selected, the tap just changes the finger.
    if (_frets[i] == fret && _fingers[i] == _finger) {
        _frets[i] = 0;
        _fingers[i] = 0;
        return;
    }
    _frets[i] = fret;
    _fingers[i] = _finger;
}

bool ChordShapeEditorState::shift(int delta) {
    int next = _base + delta;
    if (next < kMinBase || next > kMaxBase) return false;
    _base = next;
    for (auto& f : _frets) {
        // Open and muted strings stay as they are, while dots keep their grid row: base 1, fret 3
        // becomes base 2, fret 4.
        if (f && *f > 0) *f += delta;
    }
    return true;
}

}  // namespace bramet
