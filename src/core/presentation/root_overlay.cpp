#include "core/presentation/root_overlay.hpp"

#include <gtk/gtk.h>

#include <algorithm>

#include "core/presentation/widgets/overlay_layer_fit.hpp"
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
    // GTK hands a crossing under the grab to the grab's widget alone, without
    // passing it up to this overlay: the sheets give it back from there.
    sheets.signal_event().connect(
        [this](GdkEvent* event) {
            const bool crossing = event->type == GDK_ENTER_NOTIFY || event->type == GDK_LEAVE_NOTIFY;
            return crossing && giveBackToMessages(event);
        },
        false);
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
    const bool placed = Gtk::Overlay::on_get_child_position(widget, allocation);
    if (placed && _messages && widget == _messages) {
        fitMessageHeight(allocation);
        liftOverBottomBar(allocation);
    }
    return placed;
}

void RootOverlay::fitMessageHeight(Gdk::Rectangle& allocation) {
    // A layer as tall as a message at its narrowest width stood empty above
    // the bar, taking the clicks meant for the sheet standing on the bar's
    // edge. The layer is exactly as tall as the bar, on its bottom edge.
    fitLayerToItsHeight(*_messages, allocation);
}

bool RootOverlay::on_event(GdkEvent* event) {
    if (giveBackToMessages(event)) return true;
    return Gtk::Overlay::on_event(event);
}

bool RootOverlay::giveBackToMessages(GdkEvent* event) {
    if (_givingBack || !_messages || !_messages->get_visible()) return false;
    switch (event->type) {
        case GDK_BUTTON_PRESS:
        case GDK_2BUTTON_PRESS:
        case GDK_3BUTTON_PRESS:
        case GDK_BUTTON_RELEASE:
        case GDK_MOTION_NOTIFY:
        case GDK_SCROLL:
        case GDK_TOUCH_BEGIN:
        case GDK_TOUCH_UPDATE:
        case GDK_TOUCH_END:
        case GDK_TOUCH_CANCEL:
        case GDK_ENTER_NOTIFY:
        case GDK_LEAVE_NOTIFY:
            break;
        default:
            return false;
    }
    GtkWidget* target = gtk_get_event_widget(event);
    GtkWidget* grab = gtk_grab_get_current();
    // Only an event the grab took away from the widget it was meant for.
    if (!target || !grab || target == grab || gtk_widget_is_ancestor(target, grab)) return false;
    // Over the message layer: its window or one inside it (the layer's own
    // window belongs to this overlay, a button's to the button).
    GdkWindow* layer = _messages->get_parent_window() ? _messages->get_parent_window()->gobj() : nullptr;
    bool overMessages = false;
    for (GdkWindow* w = event->any.window; w && layer; w = gdk_window_get_parent(w)) {
        if (w == layer) {
            overMessages = true;
            break;
        }
    }
    if (!overMessages) return false;
    const bool inMessages = gtk_widget_is_ancestor(target, GTK_WIDGET(_messages->gobj()));
    if (event->type == GDK_ENTER_NOTIFY || event->type == GDK_LEAVE_NOTIFY) {
        // A crossing is its own widget's alone (a button lights up under the pointer).
        if (!inMessages) return false;
        _givingBack = true;
        gtk_widget_event(target, event);
        _givingBack = false;
        return true;
    }
    GtkWidget* receiver = inMessages ? target : GTK_WIDGET(_messages->gobj());
    _givingBack = true;
    gtk_propagate_event(receiver, event);
    _givingBack = false;
    return true;
}

namespace {

// The bottom navigation bar of the page on screen, if one is shown.
Gtk::Widget* rootOverlayShownBottomBar(Gtk::Widget& widget) {
    if (!widget.get_mapped()) return nullptr;
    if (widget.get_name() == "bottom_nav_bar") return &widget;
    if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
        for (Gtk::Widget* child : container->get_children()) {
            if (Gtk::Widget* found = rootOverlayShownBottomBar(*child)) return found;
        }
    }
    return nullptr;
}

}  // namespace

void RootOverlay::liftOverBottomBar(Gdk::Rectangle& allocation) {
    // An open sheet covers the bar itself and stands on the message's edge.
    if (_sheets && _sheets->get_visible()) return;
    Gtk::Widget* bar = rootOverlayShownBottomBar(_navigator);
    if (!bar) return;
    int barX = 0, barTop = 0;
    if (!bar->translate_coordinates(*this, 0, 0, barX, barTop)) return;
    const bool across = allocation.get_x() < barX + bar->get_allocated_width() &&
                        barX < allocation.get_x() + allocation.get_width();
    if (!across || allocation.get_y() + allocation.get_height() <= barTop) return;
    allocation.set_y(std::max(0, barTop - allocation.get_height()));
}

const Provider<RootOverlay> rootOverlayProvider{"rootOverlay", [](ProviderScope& scope) {
                                                    return std::make_shared<RootOverlay>(
                                                        scope.get(appRouterProvider), appPageFactory(scope));
                                                }};

}  // namespace bramet
