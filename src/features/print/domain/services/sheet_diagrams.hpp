#pragma once

// The chord diagram lookup of one instrument for a print: fretted shapes from
// the loaded shape data and the user's choices, piano keys, or a bass box.
// Main thread (it reads the shared shape repository).

#include <memory>
#include <optional>
#include <string>

#include "features/print/domain/models/song_sheet.hpp"
#include "features/songs/domain/models/chord_diagram/chord_choices.hpp"
#include "features/songs/domain/services/chord_diagram_repository.hpp"

namespace bramet {

struct SheetDiagrams {
    InstrumentMode instrument = InstrumentMode::keyboard;
    std::shared_ptr<const ChordDiagramRepository> repository;  // guitar and ukulele only
    int capo = 0;
    bool bassRootOnly = false;
    ChordChoices choices;

    // None for a name that does not parse or that the data does not know.
    std::optional<SheetDiagram> operator()(const std::string& name, const std::optional<ChordVoicing>& authored) const;
};

}  // namespace bramet
