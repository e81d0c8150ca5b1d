#pragma once

// The library tab: the home screen, and the run's library filters it and
// the artist view share. Main thread only.

#include <gtkmm/widget.h>

#include "core/providers/provider_scope.hpp"
#include "core/router/route_state.hpp"
#include "features/library/presentation/library_filters_notifier.hpp"

namespace bramet {

Gtk::Widget* buildLibraryTabPage(const RouteState& state, ProviderScope& scope);

}  // namespace bramet
