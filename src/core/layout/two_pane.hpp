#pragma once

// The wide form's page of a tab: the list column (400 pixels, 420 from a
// window width of 1000) beside the pane navigator, with a divider. The pane
// shows an EmptyPane until something is picked. Main thread only.

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/separator.h>

#include "core/layout/pane_scope.hpp"
#include "core/providers/provider_scope.hpp"
#include "core/router/route_state.hpp"

namespace bramet {

// The list column's width for a window `width` logical pixels wide.
int listColumnWidth(int width);

class TwoPaneLayout : public Gtk::Box {
public:
    // `pane` goes into the layout's PaneScope of `tab`.
    TwoPaneLayout(PaneTab tab, Gtk::Widget& list, Gtk::Widget& pane);

    Gtk::Widget& list() { return _list; }
    PaneScope& pane() { return _pane; }

protected:
    void on_size_allocate(Gtk::Allocation& allocation) override;
    // The two panes never hold the window wide: below the wide threshold the
    // form turns narrow, so the window keeps its own minimum of 360 px.
    void get_preferred_width_vfunc(int& minimum, int& natural) const override;

private:
    Gtk::Widget& _list;
    PaneScope _pane;
    Gtk::Separator _divider{Gtk::ORIENTATION_VERTICAL};
};

// The pane's text while nothing is picked.
class EmptyPane : public Gtk::Box {
public:
    explicit EmptyPane(const std::string& text);
};

// The wide shells' pages and their pane pages (see app_route_table.cpp).
Gtk::Widget* buildWideLibraryShellPage(const RouteState& state, ProviderScope& scope);
Gtk::Widget* buildWideSetlistsShellPage(const RouteState& state, ProviderScope& scope);
Gtk::Widget* buildWideLibraryEmptyPane(const RouteState& state, ProviderScope& scope);
Gtk::Widget* buildWideSetlistsEmptyPane(const RouteState& state, ProviderScope& scope);

}  // namespace bramet
