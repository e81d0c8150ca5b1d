#pragma once

// The tab shell's page: the branch navigators of the library and setlists
// tabs, the current one in front. Main thread only.

#include <gtkmm/widget.h>

#include "core/providers/provider_scope.hpp"
#include "core/router/route_state.hpp"

namespace bramet {

Gtk::Widget* buildTabShellPage(const RouteState& state, ProviderScope& scope);

}  // namespace bramet
