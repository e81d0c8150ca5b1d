#include "core/layout/two_pane.hpp"

#include <algorithm>

#include <gtkmm/stylecontext.h>

#include "core/router/app_router_provider.hpp"
#include "core/router/app_routes.hpp"
#include "core/router/navigator_view.hpp"
#include "core/router/wide_form.hpp"
#include "l10n/app_messages_provider.hpp"
#include "l10n/bind_text.hpp"
#include "l10n/pick.hpp"

namespace bramet {

int listColumnWidth(int width) { return width >= 1000 ? 420 : 400; }

TwoPaneLayout::TwoPaneLayout(PaneTab tab, Gtk::Widget& list, Gtk::Widget& pane)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0), _list(list), _pane(tab) {
    set_name("two_pane");
    _pane.add(pane);
    _list.set_size_request(listColumnWidth(0), -1);
    _list.set_hexpand(false);
    _pane.set_hexpand(true);
    pack_start(_list, Gtk::PACK_SHRINK);
    pack_start(_divider, Gtk::PACK_SHRINK);
    pack_start(_pane, Gtk::PACK_EXPAND_WIDGET);
    show_all();
}

void TwoPaneLayout::on_size_allocate(Gtk::Allocation& allocation) {
    // The box lays out its own node first; then the list column takes its
    // fixed width and the pane the rest.
    Gtk::Box::on_size_allocate(allocation);
    int column = std::min(listColumnWidth(allocation.get_width()), allocation.get_width());
    int minimum = 0, natural = 0;
    _divider.get_preferred_width(minimum, natural);
    int x = allocation.get_x(), y = allocation.get_y(), h = allocation.get_height();
    Gtk::Allocation list(x, y, column, h);
    Gtk::Allocation divider(x + column, y, minimum, h);
    Gtk::Allocation pane(x + column + minimum, y, std::max(0, allocation.get_width() - column - minimum), h);
    _list.size_allocate(list);
    _divider.size_allocate(divider);
    _pane.size_allocate(pane);
}

void TwoPaneLayout::get_preferred_width_vfunc(int& minimum, int& natural) const {
    Gtk::Box::get_preferred_width_vfunc(minimum, natural);
    minimum = 0;
}

EmptyPane::EmptyPane(const std::string& text) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
    set_name("empty_pane");
    auto* label = Gtk::manage(new Gtk::Label(text));
    label->set_valign(Gtk::ALIGN_CENTER);
    label->set_vexpand(true);
    label->get_style_context()->add_class("dim-label");
    pack_start(*label, Gtk::PACK_EXPAND_WIDGET);
    show_all();
}

namespace {

Gtk::Widget* shellPage(PaneTab tab, Gtk::Widget* list, NavigatorId pane, ProviderScope& scope) {
    Router& router = scope.get(appRouterProvider);
    // The song in the library pane and live mode in the setlists pane narrow
    // a widened pane on a back request before they leave.
    auto pages = appPageFactory(scope);
    auto factory = [pages, tab, &router, &scope](const PageEntry& entry) -> Gtk::Widget* {
        Gtk::Widget* page = pages(entry);
        const std::string& id = entry.state.routeId;
        if (id != "wideScore" && id != "wideLive") return page;
        return Gtk::manage(new PaneBackGuard(router, scope.get(paneExpandedProvider, tab), *page));
    };
    auto* navigator = Gtk::manage(new NavigatorView(router, pane, factory));
    return Gtk::manage(new TwoPaneLayout(tab, *list, *navigator));
}

// The list of a wide shell is the narrow form's page of the same screen.
RouteState listState(const RouteState& shell, std::string routeId) {
    RouteState state = shell;
    state.routeId = std::move(routeId);
    state.params.clear();
    return state;
}

Gtk::Widget* emptyPane(ProviderScope& scope, TriText text) {
    auto* pane = Gtk::manage(new EmptyPane(""));
    auto* label = dynamic_cast<Gtk::Label*>(pane->get_children().front());
    bindText(*label, scope.get(appMessagesProvider), [text](const AppLocalizations& l) { return pick(l, text); });
    return pane;
}

}  // namespace

Gtk::Widget* buildWideLibraryShellPage(const RouteState& state, ProviderScope& scope) {
    return shellPage(PaneTab::library, buildRoutePage(listState(state, "home"), scope), NavigatorId::libraryPane,
                     scope);
}

Gtk::Widget* buildWideSetlistsShellPage(const RouteState& state, ProviderScope& scope) {
    // During live mode the list column shows the live setlist's own detail.
    auto live = wideLiveSetlistUuid(state.uri.path);
    RouteState list = listState(state, live ? "setlist" : "setlists");
    if (live) list.params["id"] = *live;
    return shellPage(PaneTab::setlists, buildRoutePage(list, scope), NavigatorId::setlistsPane, scope);
}

Gtk::Widget* buildWideLibraryEmptyPane(const RouteState&, ProviderScope& scope) {
    return emptyPane(scope, {"Pick a song from the library", "Elige una canción de la biblioteca",
                             "Scegli un brano dalla libreria"});
}

Gtk::Widget* buildWideSetlistsEmptyPane(const RouteState&, ProviderScope& scope) {
    return emptyPane(scope, {"Pick a setlist", "Elige una setlist", "Scegli una scaletta"});
}

}  // namespace bramet
