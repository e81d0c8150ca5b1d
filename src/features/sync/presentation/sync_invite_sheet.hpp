#pragma once

// A one-time invitation to sync the library, which the backup screens offer
// after a backup or an export was shared (key "share") and after a restore
// (key "restore") while sync is off. Each key is shown at most once: its
// flag in the UI memory store is saved before the sheet opens. Main thread
// only.

#include <functional>
#include <memory>
#include <string>

#include "core/utils/task.hpp"

namespace bramet {

class AppLocalizations;
class KeyValueSyncUiMemoryStore;
class SheetHost;
class SyncController;
struct ThemeData;

struct SyncInviteServices {
    SyncController& controller;
    KeyValueSyncUiMemoryStore& memory;
    SheetHost& sheets;
    // The sheet's texts.
    std::shared_ptr<const AppLocalizations> l10n;
    // Whether Drive can be used here, read when the invite is asked for.
    std::function<bool()> driveAvailable;
    // Whether the calling screen is still there.
    std::function<bool()> mounted;
    // The turn-on flow the accepted invite runs.
    std::function<Task<void>()> turnOn;
};

// Completes with true for "Sync your library", false for "Not now" or a dismissal.
Task<bool> showSyncInviteSheet(SheetHost& sheets, const AppLocalizations& l10n);

// Shows the invite of `key` when the sync state is loaded, sync is off,
// Drive is available and the key was never shown; a failed read of the flag
// counts as not shown. Accepting runs the turn-on flow.
Task<void> maybeShowSyncInvite(SyncInviteServices services, std::string key);

}  // namespace bramet
