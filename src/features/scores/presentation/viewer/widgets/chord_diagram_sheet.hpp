#pragma once

// The sheet that opens for one chord from the song page: its name and
// notes, its diagram for the viewer's instrument, and for guitar and
// ukulele the positions to choose from ("Shape 1", "Shape 2", …); the
// chosen position is kept for every song. Main thread only.

#include <optional>
#include <string>

#include "core/presentation/widgets/sheet_host.hpp"
#include "core/theme/theme_controller.hpp"
#include "features/scores/presentation/viewer/providers/chord_diagram_providers.hpp"
#include "l10n/app_messages.hpp"

namespace bramet {

struct ChordDiagramRequest {
    std::string diagramName;  // looked up under this name
    std::string shown;        // as the sheet shows it
    InstrumentMode instrument = InstrumentMode::guitar;
    int capo = 0;             // guitar and ukulele only
    std::optional<ChordVoicing> authored;
};

struct ChordDiagramServices {
    SheetHost& host;
    ThemeDataHolder& theme;
    AppMessages& messages;
    LoadedChordDiagrams& data;
    ChordPositionChoices& choices;
    BassRootOnly& rootOnly;
};

// The chip texts of the positions of a match: "Shape N" for the data's,
// "Yours N" for the user's own.
std::vector<std::string> positionChipTexts(const AppLocalizations& l10n, int positions, int own);

void showChordDiagramSheet(ChordDiagramServices services, ChordDiagramRequest request);

}  // namespace bramet
