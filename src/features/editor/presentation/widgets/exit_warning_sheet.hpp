#pragma once

// The editor's exit warning: leaving with unsaved changes asks whether to
// save first. True: save and exit; false: exit without saving; none (Cancel,
// Esc, a click outside): stay. Main thread only.

#include <optional>

#include "core/presentation/widgets/sheet_host.hpp"

namespace bramet {

class AppMessages;

// `canSave`: the title is not blank, so "Save and exit" is offered.
Pending<std::optional<bool>> showExitWarning(SheetHost& sheets, AppMessages& messages, bool canSave);

}  // namespace bramet
