#include "core/presentation/root_overlay.hpp"

#include "core/router/app_router_provider.hpp"
#include "core/router/app_routes.hpp"

namespace bramet {

RootOverlay::RootOverlay(Router& router, NavigatorView::PageFactory factory)
    : _navigator(router, NavigatorId::root, std::move(factory)) {
    set_name("root_overlay");
    add(_navigator);
    _navigator.show();
}

void RootOverlay::addLayer(Gtk::Widget& layer) {
    add_overlay(layer);
    layer.show();
}

const Provider<RootOverlay> rootOverlayProvider{"rootOverlay", [](ProviderScope& scope) {
                                                    return std::make_shared<RootOverlay>(
                                                        scope.get(appRouterProvider), appPageFactory(scope));
                                                }};

}  // namespace bramet
