#include "core/router/app_router_provider.hpp"
#include "core/router/wide_form.hpp"

namespace bramet {

Router::Options appRouterOptions(ProviderScope& scope) {
    // The flag holder never changes, so the router is built once; the hooks
    // read its value when they run.
    WideLayoutFlag& wide = scope.get(wideLayoutProvider);
    Router::Options options;
    options.redirect = [&wide](Router& router, const RouteState& state) {
        return wideFormRedirect(router, state, wide.get());
    };
    options.onEnter = [&wide](Router& router, const RouteState& next) {
        return replaceSongInPane(next, router, wide.get());
    };
    options.redirectLimit = 5;
    options.initialLocation = "/";
    return options;
}

}  // namespace bramet
