#pragma once

// The flow that turns the library online: the user chooses where the
// library lives, the controller switches sync on and runs the first sync,
// and a snack bar explains a failure. The snack-bar host, the timers and
// the texts are taken at the start, so the flow does not depend on the
// calling screen afterwards. Main thread only.

#include <functional>
#include <optional>

#include "core/utils/task.hpp"

namespace bramet {

class AppLocalizations;
class SnackBarHost;
class SyncController;
class TimerSource;

// Where the library can be kept.
enum class LibraryService { googleDrive };

// Completes with the chosen place, or none when the choice was dismissed.
using LibraryServiceChooser = std::function<Task<std::optional<LibraryService>>()>;

Task<void> turnOnLibraryOnline(SyncController& controller, SnackBarHost& snackBars, TimerSource& timers,
                               const AppLocalizations& l10n, LibraryServiceChooser choose);

}  // namespace bramet
