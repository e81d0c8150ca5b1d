#pragma once

// Going back to a restore point from the backup page: the sheet that asks
// whether to bring back the whole library or only some songs, the song
// picker, the progress dialog that cannot be dismissed while the restore
// runs, and the snack bar with the result: "Library went back …" or the
// count of songs for 12 s with "Undo", a problem's text for 8 s. Undo goes
// back to the version the restore saved just before it, also after the
// page has gone (then without a dialog). Main thread only.

#include <memory>
#include <optional>
#include <set>
#include <string>

#include "core/utils/task.hpp"
#include "features/sync/domain/sync_version.hpp"
#include "features/sync/presentation/sync_controller.hpp"

namespace bramet {

class AppMessages;
class AppLocalizations;
class SheetHost;
class SnackBarHost;
class TimerSource;

enum class RestoreChoice { all, some };

struct RestoreFlowServices {
    std::shared_ptr<SyncController> controller;
    SheetHost& sheets;
    SnackBarHost& snackBars;
    TimerSource& timers;
    AppMessages& messages;
    std::shared_ptr<SyncClock> clock;
    // Whether the page that started the flow is still shown.
    std::shared_ptr<bool> mounted;
};

// The whole flow for one restore point; nothing happens when a sheet or the
// picker is left without a choice.
Task<void> startRestoreFlow(RestoreFlowServices services, SyncVersion version);

// The question sheet; none when it was dismissed.
Task<std::optional<RestoreChoice>> showRestoreVersionSheet(SheetHost& sheets, const AppLocalizations& l10n,
                                                          const DateTime& now, const SyncVersion& version);

// The picker page over the version's songs; the chosen uuids, or none when
// the user went back.
Task<std::optional<std::set<std::string>>> showRestorePickPage(SheetHost& sheets, const AppLocalizations& l10n,
                                                              SyncController& controller, const SyncVersion& version);

// Puts the progress dialog over the whole app; the returned function takes it away.
std::function<void()> showRestoreProgressDialog(SheetHost& sheets, AppMessages& messages, SyncController& controller);

// How long the snack bars of a restore stay.
inline constexpr std::chrono::milliseconds kRestoreDoneSnackTime{12000};
inline constexpr std::chrono::milliseconds kRestoreFailedSnackTime{8000};

}  // namespace bramet
