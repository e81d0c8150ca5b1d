#pragma once

// Where a feature above the library makes its list pullable (the sync
// stands above the library): given the list's scroller, it returns the
// widget that takes the scroller's place, or null to leave the list as it
// is. app/ binds it. Main thread only.

#include <functional>

#include <gtkmm/scrolledwindow.h>

#include "core/providers/provider_scope.hpp"

namespace bramet {

class ListPullSlot {
public:
    virtual ~ListPullSlot() = default;
    // `pullAllowed` tells whether a scroll upwards at the list's top is a pull now.
    virtual Gtk::Widget* wrap(ProviderScope& scope, Gtk::ScrolledWindow& scroller,
                              std::function<bool()> pullAllowed) = 0;
    // Loads the styles of what `wrap` gives on `anyWidget`'s screen ahead,
    // so the list's first show adds no style sheet (each one restyles every
    // widget of the window).
    virtual void installCss(Gtk::Widget& /*anyWidget*/) {}
};

extern const Provider<ListPullSlot> listPullSlotProvider;

}  // namespace bramet
