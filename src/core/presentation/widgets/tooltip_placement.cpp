#include "core/presentation/widgets/tooltip_placement.hpp"

#include <gtk/gtk.h>

namespace bramet {

namespace {

// Gap between a widget and a tooltip moved off it, as GTK leaves below small ones.
constexpr int kTooltipPlacementGap = 4;

// The widget whose tooltip GTK asked for last: the one a tooltip window that
// maps now belongs to. Weak, so a destroyed widget leaves null behind.
GtkWidget* tooltipPlacementQueried = nullptr;

void tooltipPlacementRemember(GtkWidget* widget) {
    if (tooltipPlacementQueried == widget) return;
    if (tooltipPlacementQueried) {
        g_object_remove_weak_pointer(G_OBJECT(tooltipPlacementQueried),
                                     reinterpret_cast<gpointer*>(&tooltipPlacementQueried));
    }
    tooltipPlacementQueried = widget;
    g_object_add_weak_pointer(G_OBJECT(widget), reinterpret_cast<gpointer*>(&tooltipPlacementQueried));
}

gboolean tooltipPlacementOnQuery(GSignalInvocationHint*, guint, const GValue* values, gpointer) {
    if (auto* widget = GTK_WIDGET(g_value_get_object(&values[0]))) tooltipPlacementRemember(widget);
    return TRUE;
}

// The widget's rectangle in root coordinates, or false while it has no window.
bool tooltipPlacementRootRect(GtkWidget* widget, GdkRectangle& rect) {
    GdkWindow* window = gtk_widget_get_window(widget);
    if (!window || !gtk_widget_get_mapped(widget)) return false;
    GtkAllocation allocation;
    gtk_widget_get_allocation(widget, &allocation);
    int originX = 0, originY = 0;
    gdk_window_get_origin(window, &originX, &originY);
    // A widget with a window of its own is drawn from that window's corner.
    const bool ownWindow = gtk_widget_get_has_window(widget);
    rect = GdkRectangle{originX + (ownWindow ? 0 : allocation.x), originY + (ownWindow ? 0 : allocation.y),
                        allocation.width, allocation.height};
    return true;
}

gboolean tooltipPlacementOnMap(GSignalInvocationHint*, guint, const GValue* values, gpointer) {
    auto* widget = GTK_WIDGET(g_value_get_object(&values[0]));
    if (!GTK_IS_WINDOW(widget) || gtk_window_get_type_hint(GTK_WINDOW(widget)) != GDK_WINDOW_TYPE_HINT_TOOLTIP) {
        return TRUE;
    }
    GdkRectangle owner;
    if (!tooltipPlacementQueried || !tooltipPlacementRootRect(tooltipPlacementQueried, owner)) return TRUE;
    int x = 0, y = 0;
    gtk_window_get_position(GTK_WINDOW(widget), &x, &y);
    const GdkRectangle tip{x, y, gtk_widget_get_allocated_width(widget), gtk_widget_get_allocated_height(widget)};
    if (!gdk_rectangle_intersect(&tip, &owner, nullptr)) return TRUE;
    int below = owner.y + owner.height + kTooltipPlacementGap;
    GdkDisplay* display = gtk_widget_get_display(widget);
    if (GdkMonitor* monitor = gdk_display_get_monitor_at_point(display, owner.x, owner.y)) {
        GdkRectangle area;
        gdk_monitor_get_workarea(monitor, &area);
        if (below + tip.height > area.y + area.height) below = owner.y - kTooltipPlacementGap - tip.height;
    }
    gtk_window_move(GTK_WINDOW(widget), x, below);
    return TRUE;
}

}  // namespace

void keepTooltipsOffTheirWidgets() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    g_signal_add_emission_hook(g_signal_lookup("query-tooltip", GTK_TYPE_WIDGET), 0, tooltipPlacementOnQuery,
                               nullptr, nullptr);
    g_signal_add_emission_hook(g_signal_lookup("map", GTK_TYPE_WIDGET), 0, tooltipPlacementOnMap, nullptr,
                               nullptr);
}

}  // namespace bramet
