#pragma once

// The chord diagrams as primitive lists: a fretted chord box (guitar,
// ukulele), a keyboard with the chord's keys marked, and a four-string bass
// box. Every length is a multiple of the spacings given, so a diagram scales
// as a whole; colours are inks the caller picks. Pure; any thread.

#include <optional>
#include <string>
#include <vector>

#include "features/songs/domain/models/chord_diagram/chord_voicing.hpp"
#include "features/viewer/presentation/layout/display_list.hpp"

namespace bramet {

struct FretboardDiagram {
    ChordVoicing voicing;
    int capo = 0;
    int stringCount = 6;
    int rows = 4;
    double stringSpacing = 13;
    double fretSpacing = 16;
    double topInset = 20;
    double leftInset = 20;
    Ink grid, nut, dot, dotText, mark, label, capoInk;

    bool operator==(const FretboardDiagram&) const = default;
};

struct PianoDiagram {
    int octaves = 2;
    std::vector<int> marked;  // semitones from the C at the left edge
    std::optional<int> bass;  // 0-11
    double keyWidth = 12;
    double keyHeight = 48;
    Ink whiteKey, blackKey, outline, whiteMark, blackMark, bassMark;

    bool operator==(const PianoDiagram&) const = default;
};

struct BassDiagramNote {
    int string = 0;  // 0 the lowest
    int fret = 0;    // 0 the open string
    std::string label;
    bool root = false;
    bool operator==(const BassDiagramNote&) const = default;
};

struct BassDiagram {
    std::vector<BassDiagramNote> notes;
    int firstFret = 1;  // 1: the box starts at the nut
    double stringSpacing = 17;
    double fretSpacing = 16;
    double topInset = 20;
    double leftInset = 24;
    Ink grid, nut, note, noteText, root, rootText;

    bool operator==(const BassDiagram&) const = default;
};

std::vector<Primitive> paintFretboard(const FretboardDiagram& d);
std::vector<Primitive> paintPiano(const PianoDiagram& d);
std::vector<Primitive> paintBass(const BassDiagram& d);

}  // namespace bramet
