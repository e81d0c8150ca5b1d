/*
 * Connects a page to the pane around it. PaneScope turns its map state into a muted signal, and
 * the back button finds its scope by walking up the parents, then shows and toggles the widened
 * state of that tab. PaneBackGuard uses the notifier it is given to answer back requests from the
 * router. PlainBin supplies the layout for the scope and the guard.
 */
#include "core/layout/pane_scope.hpp"

#include <algorithm>

#include "core/router/router.hpp"
#include "core/theme/app_icon.hpp"
#include "l10n/app_messages_provider.hpp"
#include "l10n/bind_text.hpp"
#include "l10n/pick.hpp"

namespace bramet {

// With no window of its own, the bin shares its parent's coordinates, so the child can take the
// allocation unchanged.
PlainBin::PlainBin() { set_has_window(false); }

void PlainBin::on_size_allocate(Gtk::Allocation& allocation) {
    set_allocation(allocation);
    // A hidden child gets no allocation, and the size requests below count it as 0, so the bin
    // then asks for no room.
    if (Gtk::Widget* child = get_child(); child && child->get_visible()) child->size_allocate(allocation);
}

void PlainBin::get_preferred_width_vfunc(int& minimum, int& natural) const {
    minimum = natural = 0;
    if (const Gtk::Widget* child = get_child(); child && child->get_visible()) {
        child->get_preferred_width(minimum, natural);
    }
}

void PlainBin::get_preferred_height_vfunc(int& minimum, int& natural) const {
    minimum = natural = 0;
    if (const Gtk::Widget* child = get_child(); child && child->get_visible()) {
        child->get_preferred_height(minimum, natural);
    }
}

void PlainBin::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
    minimum = natural = 0;
    if (const Gtk::Widget* child = get_child(); child && child->get_visible()) {
        child->get_preferred_height_for_width(width, minimum, natural);
    }
}

void PlainBin::get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const {
    minimum = natural = 0;
    if (const Gtk::Widget* child = get_child(); child && child->get_visible()) {
        child->get_preferred_width_for_height(height, minimum, natural);
    }
}

PaneScope::PaneScope(PaneTab tab) : _tab(tab) {
    set_name(tab == PaneTab::library ? "pane_scope_library" : "pane_scope_setlists");
}

PaneScope* PaneScope::maybeOf(const Gtk::Widget& widget) {
    for (auto* w = const_cast<Gtk::Widget*>(&widget); w; w = w->get_parent()) {
        if (auto* scope = dynamic_cast<PaneScope*>(w)) return scope;
    }
    return nullptr;
}

void PaneScope::on_map() {
    PlainBin::on_map();
    // After the base call, so listeners that are told of the change find the scope already mapped.
    setMuted(false);
}

void PaneScope::on_unmap() {
    PlainBin::on_unmap();
    setMuted(true);
}

void PaneScope::setMuted(bool muted) {
    if (muted == _muted) return;
    // Stored before the signal, so a listener that reads muted() gets the value it was sent.
    _muted = muted;
    _mutedChanged.emit(muted);
}

namespace {

const TriText kBack{"Back", "Atrás", "Indietro"};
const TriText kWiden{"Widen the song", "Ampliar la canción", "Allarga il brano"};
const TriText kShowLibrary{"Show the library", "Mostrar la biblioteca", "Mostra la libreria"};

}  // namespace

// The button is not in a window yet and so has no pane; on_hierarchy_changed() looks for it later.
// The icon must exist before refresh() can run.
PaneAwareBackButton::PaneAwareBackButton(ProviderScope& scope, std::function<void()> action)
    : _scope(scope), _action(std::move(action)), _icon(Gtk::manage(new AppIcon("arrow_back", 24))) {
    set_name("pane_aware_back");
    set_relief(Gtk::RELIEF_NONE);
    add(*_icon);
    _icon->show();
    onMessages(*this, scope.get(appMessagesProvider), [this](const AppLocalizations&) { refresh(); });
}

// The notifier can outlive the button, and its handler captures `this`.
PaneAwareBackButton::~PaneAwareBackButton() { _expandedConnection.disconnect(); }

const std::string& PaneAwareBackButton::iconName() const { return _icon->icon(); }

void PaneAwareBackButton::on_hierarchy_changed(Gtk::Widget* previousToplevel) {
    Gtk::Button::on_hierarchy_changed(previousToplevel);
    PaneScope* pane = PaneScope::maybeOf(*this);
    // A move within the same pane keeps the present connection. Otherwise the old one is dropped
    // first, so the former tab no longer refreshes this button.
    if (pane == _pane) return;
    _pane = pane;
    _expandedConnection.disconnect();
    if (_pane) {
        _expandedConnection = _scope.get(paneExpandedProvider, _pane->tab()).signalChanged().connect(
            [this](const bool&) { refresh(); });
    }
    refresh();
}

// Reads the language, pane and widened state afresh, so one method serves a change in any of them.
void PaneAwareBackButton::refresh() {
    const AppLocalizations& l = _scope.get(appMessagesProvider).current();
    if (!_pane) {
        _icon->setIcon("arrow_back");
        set_tooltip_text(pick(l, kBack));
        return;
    }
    bool expanded = _scope.get(paneExpandedProvider, _pane->tab()).get();
    _icon->setIcon(expanded ? "keyboard_double_arrow_right" : "keyboard_double_arrow_left");
    set_tooltip_text(pick(l, expanded ? kShowLibrary : kWiden));
}

void PaneAwareBackButton::on_clicked() {
    // Inside a pane the action is not run at all; the icon follows through the signalChanged
    // connection.
    if (_pane) {
        _scope.get(paneExpandedProvider, _pane->tab()).toggle();
    } else if (_action) {
        _action();
    }
}

// Router and notifier are held by reference and must outlive the guard.
PaneBackGuard::PaneBackGuard(Router& router, PaneExpandedNotifier& expanded, Gtk::Widget& page)
    : _router(router), _expanded(expanded) {
    set_name("pane_back_guard");
    add(page);
    page.show();
    // Only while on screen: a widened pane hidden behind another tab or a
    // full-screen page leaves the back request to what is in front.
    _guardId = _router.addBackGuard([this] {
        // False passes the request on; true reports it as handled, once the pane has been
        // narrowed.
        if (!_expanded.get() || !get_mapped()) return false;
        _expanded.collapse();
        return true;
    });
}

// The registered function captures `this`, so it must leave the router before the guard is gone.
PaneBackGuard::~PaneBackGuard() { _router.removeBackGuard(_guardId); }

}  // namespace bramet
