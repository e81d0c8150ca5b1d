#pragma once

// Where a page lives in the wide form, and the pane's widened state.
//
// - PaneScope wraps the pane of a tab's TwoPaneLayout: every page inside a
//   pane has one above it (PaneScope::maybeOf). It is muted while the pane is
//   not on screen: covered by a full-screen page, or its tab not shown.
//   Pages use it to pause themselves and to refresh when shown again.
// - paneExpandedProvider holds, per tab, whether the pane is widened over the
//   list. It lives as long as the app, so a widened pane stays widened across
//   tab switches and songs.
// - PaneAwareBackButton is the back button of the song screen and live mode:
//   inside a pane it widens or narrows the pane instead of going back.
// - PaneBackGuard wraps a pane page: a back request (Esc) while the pane is
//   widened narrows it instead of leaving the page.
// Main thread only.

#include <functional>
#include <memory>

#include <gtkmm/bin.h>
#include <gtkmm/button.h>
#include <sigc++/signal.h>

#include "core/providers/observable.hpp"
#include "core/providers/provider_scope.hpp"

namespace bramet {

class AppIcon;
class Router;

enum class PaneTab { library, setlists };

// True while the tab's pane covers the list.
class PaneExpandedNotifier : public Observable<bool> {
public:
    PaneExpandedNotifier() : Observable<bool>(false) {}
    // Returns the new value.
    bool toggle() {
        set(!get());
        return get();
    }
    void collapse() { set(false); }
};

inline const Family<PaneTab, PaneExpandedNotifier> paneExpandedProvider{
    "paneExpanded", [](ProviderScope&, const PaneTab&) { return std::make_shared<PaneExpandedNotifier>(); }};

// A Gtk::Bin that lays its one child out over its whole allocation.
class PlainBin : public Gtk::Bin {
protected:
    PlainBin();
    void on_size_allocate(Gtk::Allocation& allocation) override;
    void get_preferred_width_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
    void get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const override;
};

class PaneScope : public PlainBin {
public:
    explicit PaneScope(PaneTab tab);

    PaneTab tab() const { return _tab; }
    // True while the pane is not on screen (covered by another page, its tab
    // not shown, or not yet shown at all).
    bool muted() const { return _muted; }
    // Emits the new muted value on every change.
    sigc::signal<void(bool)>& signalMutedChanged() { return _mutedChanged; }

    // The nearest PaneScope above `widget` (itself included), or null outside
    // any pane. Ask again when the widget is moved (hierarchy-changed).
    static PaneScope* maybeOf(const Gtk::Widget& widget);

protected:
    void on_map() override;
    void on_unmap() override;

private:
    void setMuted(bool muted);

    PaneTab _tab;
    bool _muted = true;
    sigc::signal<void(bool)> _mutedChanged;
};

// Outside a pane: a back arrow running `action`. Inside a pane: a double arrow
// that widens the pane ("Widen the song") or narrows it ("Show the library").
class PaneAwareBackButton : public Gtk::Button {
public:
    PaneAwareBackButton(ProviderScope& scope, std::function<void()> action);
    ~PaneAwareBackButton() override;

    // The pane this button sits in, or null.
    PaneScope* pane() const { return _pane; }
    const std::string& iconName() const;

protected:
    void on_clicked() override;
    void on_hierarchy_changed(Gtk::Widget* previousToplevel) override;

private:
    void refresh();

    ProviderScope& _scope;
    std::function<void()> _action;
    AppIcon* _icon;
    PaneScope* _pane = nullptr;
    sigc::connection _expandedConnection;
};

// Wraps a pane page (the song in the library pane, live mode in the setlists
// pane). While the tab's pane is widened and the page is on screen, a back
// request narrows the pane instead of leaving the page.
class PaneBackGuard : public PlainBin {
public:
    PaneBackGuard(Router& router, PaneExpandedNotifier& expanded, Gtk::Widget& page);
    ~PaneBackGuard() override;

private:
    Router& _router;
    PaneExpandedNotifier& _expanded;
    int _guardId;
};

}  // namespace bramet
