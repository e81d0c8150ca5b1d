#pragma once

// The warning in the restore summary while the synced library is on: a
// restore here changes the library on the user's other devices too. Follows
// the sync switch while the sheet is open; with sync off it takes no room.
// Main thread only.

#include <gtkmm/box.h>

#include <functional>

#include "core/providers/subscriptions.hpp"

namespace bramet {

class AppLocalizations;
class SyncController;

class RestoreSyncNotice : public Gtk::Box {
public:
    // `l10n` gives the texts of the language in use at each call.
    RestoreSyncNotice(SyncController& sync, std::function<const AppLocalizations&()> l10n);

private:
    void update(bool syncOn);

    std::function<const AppLocalizations&()> _l10n;
    Gtk::Widget* _card = nullptr;
    Subscriptions _subscriptions;
};

}  // namespace bramet
