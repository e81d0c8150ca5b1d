#pragma once

// Turns one text version and the reading in force for it into a SongSheet:
// chords named in the notation and moved by transposition and capo (or as
// scale degrees), sections with their localized labels, tab blocks with
// their chord rulers and repeat notes, header facts, and the chord diagrams
// of the instrument. Stateless; never fails on content. Runs on the main
// thread (the diagram lookup reads the loaded shape data there).

#include <optional>
#include <string>
#include <string_view>

#include "features/print/domain/models/song_sheet.hpp"

namespace bramet {

struct SongSheetInput {
    std::string title;
    std::optional<std::string> artist;
    std::string content;  // ChordPro
    std::optional<std::string> musicalKey;
    std::optional<int> bpm;
    std::optional<int> durationSec;
    std::optional<std::string> timeSignature;
    SheetReading reading;
    bool showChords = true;
    bool showDiagrams = true;
    bool showSectionHeaders = true;
    SheetDiagramLookup diagrams;  // empty: no diagrams
    std::optional<std::string> note;
};

class SongSheetBuilder {
public:
    static SongSheet build(const SongSheetInput& input, const SheetLabels& labels);
};

}  // namespace bramet
