#pragma once

// One chord as a diagram for the instrument of the viewer: a fretted
// position (the user's chosen one, else the song's own shape, else the
// first of the data), a keyboard with its keys marked, or a bass box. Pure
// over the loaded shape data; main thread only.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "features/songs/domain/models/chord_diagram/chord_choices.hpp"
#include "features/songs/domain/utils/chords/bass_box.hpp"
#include "features/songs/domain/utils/chords/chord_definitions.hpp"
#include "features/viewer/presentation/diagrams/diagram_painters.hpp"
#include "features/viewer/presentation/layout/chord_strip_layout.hpp"

namespace bramet {

struct ChordDiagramInputs {
    InstrumentMode instrument = InstrumentMode::guitar;
    int capo = 0;
    const ChordDiagramRepository* data = nullptr;  // loaded data of the fretted instrument
    ChordChoices choices;
    bool rootOnly = false;
    const AuthoredChordShapes* authored = nullptr;
};

// The drawings of one chord with their sizes, every length times `scale`:
// a fretted position (at least `minRows` fret rows), a keyboard (two or
// three octaves) and a bass box.
LayoutBox fretboardBox(const ChordVoicing& voicing, int capo, int stringCount, double scale = 1, int minRows = 4);
LayoutBox pianoBox(int root, const std::vector<int>& intervals, std::optional<int> bass, double scale);
LayoutBox bassBox(const BassBox& box, double scale);

// The pitch class of the chord's slash bass, when it is known and is not the root.
std::optional<int> slashBassOf(const MusicalChord& chord);
// The keyboard of a chord, none when its quality or root is not known.
std::optional<LayoutBox> pianoBoxOf(const MusicalChord& chord, double scale);

// None when the name does not read as a chord or nothing is found for it.
std::optional<LayoutBox> chordDiagramBox(const std::string& diagramName, const std::string& shown,
                                         const ChordDiagramInputs& in);

// A tile per chord shown, looked up under its diagram name.
std::vector<StripTile> chordTiles(const std::vector<std::string>& shown,
                                  const std::map<std::string, std::string>& diagramNames, const ChordDiagramInputs& in);

}  // namespace bramet
