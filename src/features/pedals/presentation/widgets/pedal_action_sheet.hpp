#pragma once

// The keys of one pedal action in a bottom sheet: remove a key, add one
// through the learn sheet. A key taken from another action, and every
// removal, leave a notice with Undo that stays until Undo, the next change
// or the sheet's closing. Main thread only.

#include "core/presentation/widgets/sheet_host.hpp"
#include "features/pedals/presentation/pedal_screen_deps.hpp"

namespace bramet {

Pending<std::optional<bool>> showPedalActionSheet(PedalScreenDeps deps, PedalAction action);

}  // namespace bramet
