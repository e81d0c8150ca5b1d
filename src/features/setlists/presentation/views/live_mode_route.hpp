#pragma once

// The live route's page: live mode of the setlist in the path, from the
// entry the route's extra names (0 without one). Main thread only.

#include <gtkmm/widget.h>

#include "core/providers/provider_scope.hpp"
#include "core/router/route_state.hpp"

namespace bramet {

Gtk::Widget* buildLiveModeRoutePage(const RouteState& state, ProviderScope& scope);

}  // namespace bramet
