#pragma once

// Tells when the network may have come back: GIO's network monitor changed
// (a link came up, a connection was made). Listeners then probe the network
// again themselves. Main thread only; the monitor is started off the main
// loop, since its first use can block.

#include <sigc++/signal.h>

#include <memory>

#include "core/providers/provider_scope.hpp"

namespace bramet {

class NetworkChanges {
public:
    NetworkChanges() = default;
    virtual ~NetworkChanges() = default;
    NetworkChanges(const NetworkChanges&) = delete;
    NetworkChanges& operator=(const NetworkChanges&) = delete;

    sigc::signal<void()>& signalChanged() { return _changed; }
    // For the platform watch (and tests): tells the listeners.
    void emitChanged() { _changed.emit(); }

private:
    sigc::signal<void()> _changed;
};

// The app's watch over GIO's network monitor.
extern const Provider<NetworkChanges> networkChangesProvider;

}  // namespace bramet
