#pragma once

// What the device chips and the account row of the library-online card do:
// rename this device, forget another one (sheet, confirmation, 4-second
// "Undo"), and turn sync off on this device from the account sheet. Every
// change goes through the sync controller; a dismissed sheet or dialog
// changes nothing, and a flow stops quietly when its page has gone while a
// sheet was open. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/utils/task.hpp"
#include "features/sync/presentation/sync_controller.hpp"

namespace bramet {

class AppLocalizations;
class AppMessages;
class SheetHost;
class SnackBarHost;
class TimerSource;

// The account of the sync grant as the card shows it.
struct SyncAccount {
    std::string emailAddress;
    std::optional<std::string> displayName = std::nullopt;
    std::optional<std::string> photoLink = std::nullopt;

    friend bool operator==(const SyncAccount&, const SyncAccount&) = default;
};

struct SyncCardFlowServices {
    std::shared_ptr<SyncController> controller;
    SheetHost& sheets;
    SnackBarHost& snackBars;
    TimerSource& timers;
    AppMessages& messages;
    // Whether the page holding the card is still shown.
    std::shared_ptr<bool> mounted;
};

inline constexpr std::size_t kDeviceNameLimit = 40;
inline constexpr std::chrono::milliseconds kForgetUndoTime{4000};

// The rename dialog with the current name; a text not blank after trimming
// goes to the controller as entered.
Task<void> showRenameDeviceDialog(SyncCardFlowServices services, std::string currentName);
// The dialog alone: the entered text, or none for Cancel and dismissal.
Task<std::optional<std::string>> showRenameDeviceSheet(SheetHost& sheets, const AppLocalizations& l10n,
                                                      const std::string& currentName);
Task<void> forgetSyncDevice(SyncCardFlowServices services, SyncDeviceEntry entry, DateTime now);
Task<void> disconnectSyncAccount(SyncCardFlowServices services, std::optional<SyncAccount> account);

}  // namespace bramet
