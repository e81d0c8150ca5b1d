#include "core/presentation/widgets/focus_in_place.hpp"

#include <vector>

namespace bramet {

namespace {

struct Scrolling {
    GtkContainer* container;
    GtkAdjustment* horizontal;
    GtkAdjustment* vertical;
};

GtkAdjustment* held(GtkAdjustment* adjustment) { return adjustment ? GTK_ADJUSTMENT(g_object_ref(adjustment)) : nullptr; }

}  // namespace

void grabFocusInPlace(GtkWidget* widget) {
    if (!widget) return;
    // The containers above that scroll to their focused child (a scrolled
    // list's viewport) do not while the focus moves; then they do again, for
    // Tab and the arrows.
    std::vector<Scrolling> paused;
    for (GtkWidget* at = gtk_widget_get_parent(widget); at; at = gtk_widget_get_parent(at)) {
        if (!GTK_IS_CONTAINER(at)) continue;
        auto* container = GTK_CONTAINER(at);
        Scrolling s{container, held(gtk_container_get_focus_hadjustment(container)),
                    held(gtk_container_get_focus_vadjustment(container))};
        if (!s.horizontal && !s.vertical) continue;
        g_object_ref(container);
        if (s.horizontal) gtk_container_set_focus_hadjustment(container, nullptr);
        if (s.vertical) gtk_container_set_focus_vadjustment(container, nullptr);
        paused.push_back(s);
    }
    gtk_widget_grab_focus(widget);
    for (const Scrolling& s : paused) {
        if (s.horizontal) {
            gtk_container_set_focus_hadjustment(s.container, s.horizontal);
            g_object_unref(s.horizontal);
        }
        if (s.vertical) {
            gtk_container_set_focus_vadjustment(s.container, s.vertical);
            g_object_unref(s.vertical);
        }
        g_object_unref(s.container);
    }
}

}  // namespace bramet
