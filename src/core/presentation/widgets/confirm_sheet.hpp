#pragma once

// A yes-or-no question on the sheet host (a deletion, leaving unsaved work).
// Completes with true only for the confirm button: Cancel, Esc, a click
// outside or a drag all count as no. Main thread only.

#include <string>

#include "core/presentation/widgets/sheet_host.hpp"
#include "l10n/app_localizations.hpp"

namespace bramet {

struct ConfirmSheet {
    std::string title;
    std::string message;
    std::string confirmLabel;
    std::string cancelLabel;  // empty: "Cancel" in the current language
    bool destructive = false;
};

Pending<bool> showConfirmSheet(SheetHost& host, const AppLocalizations& l10n, ConfirmSheet question);

}  // namespace bramet
