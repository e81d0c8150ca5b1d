#pragma once

// The root of the app's widgets: the root navigator's pages, with layers
// above them (the sheet host, the snack-bar host) added by their owners.
// Screens reach it through rootOverlayProvider. Main thread only.

#include <gtkmm/overlay.h>

#include "core/providers/provider_scope.hpp"
#include "core/router/navigator_view.hpp"

namespace bramet {

class RootOverlay : public Gtk::Overlay {
public:
    RootOverlay(Router& router, NavigatorView::PageFactory factory);

    NavigatorView& rootNavigator() { return _navigator; }

    // Puts `layer` above the pages and the layers added before it. The
    // layer covers the whole root; call set_overlay_pass_through(layer,
    // true) for one that lets clicks through where it draws nothing.
    void addLayer(Gtk::Widget& layer);

private:
    NavigatorView _navigator;
};

// Built over the app router on first read; start-up reads it to put the root
// in the window.
extern const Provider<RootOverlay> rootOverlayProvider;

}  // namespace bramet
