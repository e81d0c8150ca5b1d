#pragma once

// What the chord diagrams of a song page read and change: the shape data,
// the position choices and their lookups, the bass root-only flag, the
// strip's one-row or all-chords choice, the sheet host the diagram sheet
// opens in, and the app settings where a pinned strip becomes the default.
// The bundle keeps every holder alive, so a page may outlive the scope that
// built it. Main thread only.

#include <memory>
#include <vector>

#include "core/presentation/widgets/sheet_host.hpp"
#include "core/providers/provider_scope.hpp"
#include "core/theme/theme_controller.hpp"
#include "features/viewer/presentation/providers/chord_diagram_providers.hpp"
#include "l10n/app_messages.hpp"

namespace bramet {

class AppSettingsNotifier;

struct ChordDiagramServices {
    SheetHost& host;
    ThemeDataHolder& theme;
    AppMessages& messages;
    LoadedChordDiagrams& data;
    ChordPositionChoices& choices;
    ChordVoicings& voicings;
    BassRootOnly& rootOnly;
    Observable<bool>& expanded;
    AppSettingsNotifier* appSettings = nullptr;
    std::vector<std::shared_ptr<void>> keep;
};

// The bundle from a scope; none when the scope has no chord repositories
// or no sheet host (then the sheet shows no strip and chords are no buttons).
std::shared_ptr<ChordDiagramServices> chordDiagramServicesOf(ProviderScope& scope);

}  // namespace bramet
