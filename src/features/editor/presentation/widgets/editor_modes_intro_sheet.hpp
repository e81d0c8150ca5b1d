#pragma once

// EditorModesIntroSheet: the two edit modes, ChordPro and visual, side by
// side on example cards; a tap on a card picks that mode. Shown on its own
// once (a preference remembers it), and whenever the mode button is held.
// Main thread only.

#include <optional>

#include "core/presentation/widgets/sheet_host.hpp"
#include "features/editor/domain/editor_state.hpp"

namespace bramet {

class AppMessages;
class PreferencesStore;

class EditorModesIntroSheet {
public:
    static constexpr const char* kShownKey = "editor_modes_intro_v1";

    static bool shouldShow(PreferencesStore& preferences);
    // Set before the sheet shows, so a dismissed sheet counts as seen.
    static void markShown(PreferencesStore& preferences);
    // Completes with the tapped card's mode (the current one too), or none
    // when the sheet is closed any other way.
    static Pending<std::optional<EditMode>> show(SheetHost& sheets, AppMessages& messages, EditMode mode);
};

}  // namespace bramet
