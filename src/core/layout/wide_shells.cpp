// The two wide shells: a TwoPaneLayout per tab whose pane is the tab's pane
// navigator, and the empty pane. The shell's page stays while its location
// changes; it follows the pane navigator's top page to know whether the pane
// is empty and, in the setlists tab, whether live mode moved the setlist's
// detail into the list column.

#include <gtkmm/cssprovider.h>
#include <gtkmm/label.h>
#include <gtkmm/stylecontext.h>

#include "core/layout/two_pane.hpp"
#include "core/router/app_router_provider.hpp"
#include "core/router/app_routes.hpp"
#include "core/router/navigator_view.hpp"
#include "core/router/wide_form.hpp"
#include "core/theme/app_logo.hpp"
#include "core/theme/theme_providers.hpp"
#include "l10n/app_messages_provider.hpp"
#include "l10n/bind_text.hpp"
#include "l10n/pick.hpp"

namespace bramet {

namespace {

class WideShellPage : public PlainBin {
public:
    WideShellPage(PaneTab tab, NavigatorId paneNavigator, const RouteState& shell, ProviderScope& scope)
        : _tab(tab), _paneNavigator(paneNavigator), _shell(shell), _scope(scope), _router(scope.get(appRouterProvider)) {
        set_name(tab == PaneTab::library ? "wide_library_shell" : "wide_setlists_shell");
        // Before the pane navigator's: a move's picture of the pane is taken
        // while the pane still shows what it showed.
        _routerConnection = _router.signalChanged().connect([this] { follow(); });
        auto pages = appPageFactory(scope);
        Router& router = _router;
        // The song in the library pane and live mode in the setlists pane
        // narrow a widened pane on a back request before they leave.
        auto factory = [pages, tab, &router, &scope](const PageEntry& entry) -> Gtk::Widget* {
            Gtk::Widget* page = pages(entry);
            const std::string& id = entry.state.routeId;
            if (id != "wideScore" && id != "wideLive") return page;
            return Gtk::manage(new PaneBackGuard(router, scope.get(paneExpandedProvider, tab), *page));
        };
        auto* navigator = Gtk::manage(new NavigatorView(_router, paneNavigator, factory));
        std::string identity = identityOf(paneLocation());
        _layout = Gtk::manage(new TwoPaneLayout(tab, scope.get(paneExpandedProvider, tab), *buildList(identity),
                                                *navigator, identity));
        add(*_layout);
        _layout->show();
        _layout->setPaneEmpty(isEmpty(paneLocation()));
    }
    ~WideShellPage() override { _routerConnection.disconnect(); }

private:
    std::string paneLocation() const {
        auto stack = _router.stack(_paneNavigator);
        return stack.empty() ? std::string() : stack.back().state.matchedLocation;
    }
    bool isEmpty(const std::string& path) const {
        return _tab == PaneTab::library ? isWideLibraryEmpty(path) : isWideSetlistsEmpty(path);
    }
    std::string identityOf(const std::string& path) const {
        if (_tab == PaneTab::setlists) {
            if (auto live = wideLiveSetlistUuid(path)) return "live-" + *live;
        }
        return "list";
    }
    // The list of a wide shell is the narrow form's page of the same screen;
    // during live mode the setlists column shows the live setlist's detail.
    Gtk::Widget* buildList(const std::string& identity) {
        RouteState state = _shell;
        state.params.clear();
        if (_tab == PaneTab::library) {
            state.routeId = "home";
        } else if (identity == "list") {
            state.routeId = "setlists";
        } else {
            state.routeId = "setlist";
            state.params["id"] = identity.substr(5);
            state.pageKey = "left-" + identity.substr(5);
        }
        return buildRoutePage(state, _scope);
    }
    void follow() {
        std::string path = paneLocation();
        if (path.empty()) return;
        std::string identity = identityOf(path);
        if (identity != _layout->listIdentity()) _layout->setList(*buildList(identity), identity);
        _layout->setPaneEmpty(isEmpty(path));
    }

    PaneTab _tab;
    NavigatorId _paneNavigator;
    RouteState _shell;
    ProviderScope& _scope;
    Router& _router;
    TwoPaneLayout* _layout = nullptr;
    sigc::connection _routerConnection;
};

Gtk::Widget* emptyPane(ProviderScope& scope, const TriText& text) { return Gtk::manage(new EmptyPane(scope, text)); }

// Once per screen, under the theme's rules: GTK's own colours stand in for
// the theme's roles until a theme is applied.
void installEmptyPaneStyle(const Glib::RefPtr<Gdk::Screen>& screen) {
    static bool installed = false;
    if (installed || !screen) return;
    installed = true;
    auto css = Gtk::CssProvider::create();
    css->load_from_data(
        "@define-color surface_container_low @theme_base_color;\n"
        "@define-color on_surface_variant @theme_fg_color;\n"
        ".bramet-empty-pane { background-color: @surface_container_low; }\n"
        ".bramet-empty-pane-name { font-weight: 700; }\n"
        ".bramet-empty-pane-message { color: @on_surface_variant; }\n");
    Gtk::StyleContext::add_provider_for_screen(screen, css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION - 10);
}

}  // namespace

EmptyPane::EmptyPane(ProviderScope& scope, const TriText& text) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
    set_name("empty_pane");
    installEmptyPaneStyle(get_screen());
    get_style_context()->add_class("bramet-empty-pane");
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    column->set_valign(Gtk::ALIGN_CENTER);
    column->set_halign(Gtk::ALIGN_CENTER);
    column->set_vexpand(true);
    column->property_margin() = 24;

    auto* logo = Gtk::manage(new AppLogo(scope.get(themeDataProvider), scope.get(logoPicturesProvider), 64.0));
    logo->set_opacity(0.5);
    logo->set_halign(Gtk::ALIGN_CENTER);
    auto* name = Gtk::manage(new Gtk::Label("Bramet"));
    name->set_name("empty_pane_app_name");
    name->get_style_context()->add_class("headline-small");
    name->get_style_context()->add_class("bramet-empty-pane-name");
    name->set_opacity(0.5);
    name->set_margin_top(20);
    _message = Gtk::manage(new Gtk::Label());
    _message->set_name("empty_pane_message");
    _message->get_style_context()->add_class("body-large");
    _message->get_style_context()->add_class("bramet-empty-pane-message");
    _message->set_justify(Gtk::JUSTIFY_CENTER);
    _message->set_line_wrap(true);
    _message->set_margin_top(6);
    bindText(*_message, scope.get(appMessagesProvider), [text](const AppLocalizations& l) { return pick(l, text); });

    column->pack_start(*logo, Gtk::PACK_SHRINK);
    column->pack_start(*name, Gtk::PACK_SHRINK);
    column->pack_start(*_message, Gtk::PACK_SHRINK);
    pack_start(*column, Gtk::PACK_EXPAND_WIDGET);
    show_all();
}

Gtk::Widget* buildWideLibraryShellPage(const RouteState& state, ProviderScope& scope) {
    return Gtk::manage(new WideShellPage(PaneTab::library, NavigatorId::libraryPane, state, scope));
}

Gtk::Widget* buildWideSetlistsShellPage(const RouteState& state, ProviderScope& scope) {
    return Gtk::manage(new WideShellPage(PaneTab::setlists, NavigatorId::setlistsPane, state, scope));
}

Gtk::Widget* buildWideLibraryEmptyPane(const RouteState&, ProviderScope& scope) {
    return emptyPane(scope, {"Pick a song from the library", "Elige una canción de la biblioteca",
                             "Scegli un brano dalla libreria"});
}

Gtk::Widget* buildWideSetlistsEmptyPane(const RouteState&, ProviderScope& scope) {
    return emptyPane(scope, {"Pick a setlist", "Elige una setlist", "Scegli una scaletta"});
}

}  // namespace bramet
