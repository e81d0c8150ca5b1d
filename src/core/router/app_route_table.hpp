#pragma once

// The app's route tree: every location the app understands, which navigator
// each page goes on and how it comes in. Pure: no GTK. The page builders of
// these routes are in app_routes.cpp, by route id.

#include <memory>

#include "core/router/route_table.hpp"

namespace bramet {

std::shared_ptr<const RouteTable> makeAppRouteTable();

}  // namespace bramet
