#include "core/presentation/root_overlay.hpp"

#include <gtk/gtk.h>

#include <algorithm>

#include "core/presentation/widgets/sheet_host.hpp"
#include "core/presentation/widgets/snack_bar_host.hpp"
#include "core/router/app_router_provider.hpp"
#include "core/router/app_routes.hpp"

namespace bramet {

RootOverlay::RootOverlay(Router& router, NavigatorView::PageFactory factory)
    : _navigator(router, NavigatorId::root, std::move(factory)) {
    set_name("root_overlay");
    add(_navigator);
    _navigator.show();
}

namespace {
const char* const kRankKey = "bramet-root-layer-rank";
}

void RootOverlay::addLayer(Gtk::Widget& layer) { place(layer, Rank::page); }

void RootOverlay::addSheetLayer(SheetHost& sheets) {
    _sheets = &sheets;
    place(sheets, Rank::sheets);
}

void RootOverlay::addMessageLayer(SnackBarHost& messages) {
    _messages = &messages;
    place(messages, Rank::messages);
    // A message coming or going moves the sheets' edge.
    messages.signal_show().connect([this] { queue_resize(); });
    messages.signal_hide().connect([this] { queue_resize(); });
}

void RootOverlay::place(Gtk::Widget& layer, Rank rank) {
    g_object_set_data(G_OBJECT(layer.gobj()), kRankKey, GINT_TO_POINTER(static_cast<int>(rank) + 1));
    add_overlay(layer);
    // Its place among the layers: after every layer of its rank or a lower one.
    int index = 0;
    for (auto* child : get_children()) {
        if (child == &_navigator || child == &layer) continue;
        const int other = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(child->gobj()), kRankKey)) - 1;
        if (other <= static_cast<int>(rank)) ++index;
    }
    gtk_overlay_reorder_overlay(gobj(), layer.gobj(), index);
    layer.show();
}

int RootOverlay::messageHeight() const {
    if (!_messages || !_messages->get_visible()) return 0;
    int minimumWidth = 0, naturalWidth = 0;
    _messages->get_preferred_width(minimumWidth, naturalWidth);
    const int width = std::clamp(naturalWidth, minimumWidth, std::max(minimumWidth, get_allocated_width()));
    int minimum = 0, natural = 0;
    _messages->get_preferred_height_for_width(width, minimum, natural);
    return std::max(minimum, natural);
}

bool RootOverlay::on_get_child_position(Gtk::Widget* widget, Gdk::Rectangle& allocation) {
    if (_sheets && widget == _sheets) _sheets->setBottomInset(messageHeight());
    return Gtk::Overlay::on_get_child_position(widget, allocation);
}

const Provider<RootOverlay> rootOverlayProvider{"rootOverlay", [](ProviderScope& scope) {
                                                    return std::make_shared<RootOverlay>(
                                                        scope.get(appRouterProvider), appPageFactory(scope));
                                                }};

}  // namespace bramet
