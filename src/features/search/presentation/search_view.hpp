#pragma once

// The library search on "/search": a floating top bar (Back, title), the
// search field floating at the bottom, and as one types the matching
// artists, setlists and songs (split by collection when there are several),
// with the quoted line of a song's text the query was found in. When nothing
// matches, the query is handed to the web import. Main thread only.

#include <gtkmm/widget.h>

#include "core/providers/provider_scope.hpp"
#include "core/router/route_state.hpp"

namespace bramet {

Gtk::Widget* buildSearchRoutePage(const RouteState& state, ProviderScope& scope);

}  // namespace bramet
