#include "core/router/app_router_provider.hpp"

namespace bramet {

Router::Options appRouterOptions(ProviderScope&) {
    Router::Options options;
    options.redirectLimit = 5;
    options.initialLocation = "/";
    return options;
}

}  // namespace bramet
