#pragma once

// The app's one router, built on first read and never rebuilt.

#include <memory>

#include "core/providers/provider_scope.hpp"
#include "core/router/app_route_table.hpp"
#include "core/router/router.hpp"

namespace bramet {

// The router's hooks; the wide and narrow forms install theirs here.
Router::Options appRouterOptions(ProviderScope& scope);

inline const Provider<Router> appRouterProvider{"appRouter", [](ProviderScope& scope) {
                                                    return std::make_shared<Router>(makeAppRouteTable(),
                                                                                    appRouterOptions(scope));
                                                }};

}  // namespace bramet
