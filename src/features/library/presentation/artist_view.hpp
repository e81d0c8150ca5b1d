#pragma once

// The artist screen on "/artist": a large header with the artist's name and
// a summary, the note of the library filters with its "Show all" switch,
// and the artist's songs; rows open songs, a long press or right click
// selects, and the shared selection bar stands in for the back island while
// songs are selected (back then only clears the selection). Main thread only.

#include <gtkmm/widget.h>

#include "core/providers/provider_scope.hpp"
#include "core/router/route_state.hpp"
#include "features/library/presentation/artist_route_args.hpp"

namespace bramet {

// The route's extra: ArtistRouteArgs, or a plain name (filters not respected).
ArtistRouteArgs artistRouteArgsOf(const RouteState& state);

Gtk::Widget* buildArtistRoutePage(const RouteState& state, ProviderScope& scope);

}  // namespace bramet
