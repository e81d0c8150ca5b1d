#pragma once

// The root of the app's widgets: the root navigator's pages, with layers
// above them (the sheet host, the snack-bar host) added by their owners.
// Screens reach it through rootOverlayProvider. Main thread only.
//
// The layers stand in a fixed order, whichever was built first: full-window
// layers (a cover viewer) over the pages, the sheets over those, and the
// messages over everything, so a message is seen while a sheet is open. While
// a message shows, the sheets make room for it: they stand on its top edge
// rather than under it, so neither covers the other. With no sheet up, a
// message stands above the bottom navigation bar, so the tabs stay pressable.
// A message takes its own clicks while a sheet is open (an Undo must be
// pressable whatever else is up).

#include <gtkmm/overlay.h>

#include "core/providers/provider_scope.hpp"
#include "core/router/navigator_view.hpp"

namespace bramet {

class SheetHost;
class SnackBarHost;

class RootOverlay : public Gtk::Overlay {
public:
    RootOverlay(Router& router, NavigatorView::PageFactory factory);

    NavigatorView& rootNavigator() { return _navigator; }
    // The window is going: every page goes now (see NavigatorView::close).
    void closePages() { _navigator.close(); }

    // Puts `layer` above the pages and the layers added before it. The
    // layer covers the whole root; call set_overlay_pass_through(layer,
    // true) for one that lets clicks through where it draws nothing.
    void addLayer(Gtk::Widget& layer);
    // The sheet layer, under the messages whenever it comes.
    void addSheetLayer(SheetHost& sheets);
    // The message layer, always on top.
    void addMessageLayer(SnackBarHost& messages);

protected:
    bool on_get_child_position(Gtk::Widget* widget, Gdk::Rectangle& allocation) override;
    bool on_event(GdkEvent* event) override;

private:
    enum class Rank { page = 0, sheets = 1, messages = 2 };
    void place(Gtk::Widget& layer, Rank rank);
    int messageHeight() const;
    // The message layer as tall as the bar at the width it gets, no taller.
    void fitMessageHeight(Gdk::Rectangle& allocation);
    // Moves the message's place up off the app's bottom navigation bar, which
    // it would otherwise cover (and take the clicks of) while it shows.
    void liftOverBottomBar(Gdk::Rectangle& allocation);
    // An open sheet holds GTK's grab, which sends the pointer's events over
    // the message layer to the sheets instead: they are handed back to the
    // message they were meant for (its clicks, and the crossings that light
    // its button up). True when the event was one of those.
    bool giveBackToMessages(GdkEvent* event);

    NavigatorView _navigator;
    SheetHost* _sheets = nullptr;
    SnackBarHost* _messages = nullptr;
    bool _givingBack = false;
};

// Built over the app router on first read; start-up reads it to put the root
// in the window.
extern const Provider<RootOverlay> rootOverlayProvider;

}  // namespace bramet
