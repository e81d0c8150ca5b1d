#pragma once

// What the shape editor holds while the user draws a position: the absolute
// fret of each string (none muted, 0 open), the fingers, the grid's base
// fret (1 to 20) and row count, and the finger that the next dot gets. Taps
// are given in the grid's own pixels at the editor's scale. Pure; main
// thread only (one editor).

#include <optional>
#include <string>
#include <vector>

#include "features/songs/domain/models/chord_diagram/chord_voicing.hpp"
#include "features/songs/domain/utils/chords/custom_chord_shape_codec.hpp"

namespace bramet {

class ChordShapeEditorState {
public:
    static constexpr double kScale = 2.4;
    static constexpr int kMinBase = 1;
    static constexpr int kMaxBase = 20;

    ChordShapeEditorState(const ChordVoicing& start, int stringCount);

    const AbsoluteFrets& frets() const { return _frets; }
    const std::vector<int>& fingers() const { return _fingers; }
    int base() const { return _base; }
    int rows() const { return _rows; }
    int stringCount() const { return static_cast<int>(_frets.size()); }
    int selectedFinger() const { return _finger; }
    void selectFinger(int finger);

    // The voicing drawn: frets relative to the base, barres from the fingers.
    ChordVoicing voicing() const;
    // At least one string sounds (open strings count).
    bool canSave() const;
    bool canShiftTowardsNut() const { return _base > kMinBase; }
    bool canShiftTowardsBridge() const { return _base < kMaxBase; }

    // The grid's left margin at the editor's scale (room for a fret number).
    double leftMargin() const;
    static double stringSpacing() { return 13 * kScale; }
    static double rowHeight() { return 18 * kScale; }
    static double topMargin() { return 20 * kScale; }

    // A tap at (x, y) of the grid; false when it hit no cell and no string.
    bool tap(double x, double y);
    // A string and a row of the grid (keyboard): the same as a tap on that cell.
    void toggleCell(int string, int row);
    // Above the top line: open <-> muted; a fretted string becomes open.
    void toggleOpen(int string);
    // Moves the grid (and every fretted string with it) one fret: -1 towards
    // the nut, +1 towards the bridge; false when the base would leave 1..20.
    bool shift(int delta);

    // "x 3 2 0 1 0": also what a screen reader says of the grid.
    std::string fretsText() const { return CustomChordShapeCodec::formatFrets(_frets); }
    std::string fingersText() const { return CustomChordShapeCodec::formatFingers(_fingers); }

private:
    AbsoluteFrets _frets;
    std::vector<int> _fingers;
    int _base = 1;
    int _rows = 4;
    int _finger = 1;
};

}  // namespace bramet
