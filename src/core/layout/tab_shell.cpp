#include "core/layout/tab_shell.hpp"

#include <gtkmm/stack.h>

#include "core/router/app_router_provider.hpp"
#include "core/router/app_routes.hpp"

namespace bramet {

namespace {

// Both branches are built when the shell first shows, each keeping its stack.
class BranchStack : public Gtk::Stack {
public:
    BranchStack(Router& router, ProviderScope& scope) : _router(router) {
        set_name("tab_shell");
        auto* home = Gtk::manage(new NavigatorView(router, NavigatorId::home, appPageFactory(scope)));
        auto* play = Gtk::manage(new NavigatorView(router, NavigatorId::play, appPageFactory(scope)));
        add(*home, "library");
        add(*play, "setlists");
        home->show();
        play->show();
        _connection = router.signalChanged().connect(sigc::mem_fun(*this, &BranchStack::showCurrent));
        showCurrent();
    }
    ~BranchStack() override { _connection.disconnect(); }

private:
    void showCurrent() {
        set_visible_child(_router.currentBranch(NavigatorId::home) == 0 ? "library" : "setlists");
    }

    Router& _router;
    sigc::connection _connection;
};

}  // namespace

Gtk::Widget* buildTabShellPage(const RouteState&, ProviderScope& scope) {
    return Gtk::manage(new BranchStack(scope.get(appRouterProvider), scope));
}

}  // namespace bramet
