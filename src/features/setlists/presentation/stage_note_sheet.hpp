#pragma once

// StageNoteSheet: edits the stage note of a setlist entry, the line the
// player reads above the song when it opens from that setlist (the song in
// the library is not changed). One field of up to 280 characters and Save.
// Main thread only.

#include <optional>
#include <string>

#include "core/presentation/widgets/sheet_host.hpp"
#include "l10n/app_localizations.hpp"

namespace bramet {

class StageNoteSheet {
public:
    // Completes with the field's text trimmed (maybe empty) on Save, with
    // none when the sheet is dismissed.
    static Pending<std::optional<std::string>> show(SheetHost& sheets, const AppLocalizations& l10n,
                                                    const std::optional<std::string>& note);
};

}  // namespace bramet
