#pragma once

// The page builders of the app's routes, by route id (see app_route_table.cpp
// for the ids). The table of builders, which names every feature's pages, is
// app/router/app_routes.cpp. Main thread only.

#include <functional>
#include <string>
#include <string_view>

#include <gtkmm/widget.h>

#include "core/providers/provider_scope.hpp"
#include "core/router/route_state.hpp"

namespace bramet {

// Builds the screen of a route's page as a Gtk::manage'd widget. A builder
// takes from the scope what its screen uses and passes it in; the screen
// never keeps the scope.
using PageBuilder = std::function<Gtk::Widget*(const RouteState&, ProviderScope&)>;

// The screen of the route named by state.routeId (the error page for "error").
Gtk::Widget* buildRoutePage(const RouteState& state, ProviderScope& scope);

// A stand-in for a screen not built yet: its class name, location and arguments.
Gtk::Widget* buildPlaceholderPage(std::string_view screenClass, const RouteState& state);

// An empty page (a zero-size box): a route whose path parameter is missing.
Gtk::Widget* buildEmptyPage();

}  // namespace bramet

#include "core/router/navigator_view.hpp"

namespace bramet {

// Page factory of the app's navigator views: buildRoutePage over `scope`.
NavigatorView::PageFactory appPageFactory(ProviderScope& scope);

}  // namespace bramet
