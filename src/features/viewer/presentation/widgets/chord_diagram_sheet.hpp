#pragma once

// The sheet that opens for one chord from the song page (a chip on the
// sheet or a tile of the strip): the chord's name (German names in German
// notation) and its notes, then its drawing for the viewer's instrument: a
// fretboard with the positions to choose from and one's own to draw for
// guitar and ukulele, a bass box for bass, a keyboard otherwise. Main thread
// only.

#include <optional>
#include <string>

#include "features/songs/domain/models/chord_diagram/chord_voicing.hpp"
#include "core/domain/score_enums.hpp"
#include "features/viewer/presentation/chords/chord_diagram_services.hpp"

namespace bramet {

struct ChordDiagramRequest {
    std::string diagramName;  // looked up under this name
    std::string shown;        // as the sheet shows it
    InstrumentMode instrument = InstrumentMode::guitar;
    int capo = 0;             // guitar and ukulele only
    ChordNotation notation = ChordNotation::angloSaxon;
    std::optional<ChordVoicing> authored;  // the song's own shape of the chord
};

void showChordDiagramSheet(ChordDiagramServices& services, ChordDiagramRequest request);

}  // namespace bramet
