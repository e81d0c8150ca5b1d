#pragma once

// A yes-or-no question on the sheet host (a deletion, leaving unsaved work).
// Completes with true only for the confirm button: Cancel, Esc, a click
// outside or a drag all count as no. Main thread only.

#include <functional>
#include <optional>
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
    // When given, the confirm button runs it and the sheet waits for it: a
    // failure (a text) keeps the sheet open for another try, and the caller
    // says what went wrong; none closes the sheet with true.
    std::function<Pending<std::optional<std::string>>()> onConfirm;
    // Element names of the sheet and of its confirm button (empty: the defaults).
    std::string name;
    std::string confirmName;
};

Pending<bool> showConfirmSheet(SheetHost& host, const AppLocalizations& l10n, ConfirmSheet question);

}  // namespace bramet
