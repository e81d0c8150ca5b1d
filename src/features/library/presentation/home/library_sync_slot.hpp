#pragma once

// What the home and its library list show of a sync run while the library
// or the collection is empty: songs are on their way, so the syncing
// placeholder stands where the welcome or "This collection is empty" would.
// Sync stands above the library: the app hands this in. Main thread only.

#include <functional>

#include <gtkmm/widget.h>
#include <sigc++/connection.h>

#include "core/providers/provider_scope.hpp"

namespace bramet {

class LibrarySyncSlot {
public:
    virtual ~LibrarySyncSlot() = default;
    // A sync run is in progress.
    virtual bool running() const = 0;
    // `changed` is called each time `running` flips.
    virtual sigc::connection onRunningChanged(std::function<void()> changed) = 0;
    // A new placeholder with the run's progress (a managed widget).
    virtual Gtk::Widget* makePlaceholder() = 0;
};

extern const Provider<LibrarySyncSlot> librarySyncSlotProvider;

}  // namespace bramet
