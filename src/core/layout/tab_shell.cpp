/*
 * Builds the tab shell's page from objects the provider scope hands out and binds Ctrl+F on it to
 * the search route.
 */
#include "core/layout/tab_shell.hpp"

#include "core/layout/scaffold_with_nav_bar.hpp"
#include "core/router/app_router_provider.hpp"
#include "core/router/app_routes.hpp"
#include "core/router/keys.hpp"
#include "l10n/app_messages_provider.hpp"

namespace bramet {

Gtk::Widget* buildTabShellPage(const RouteState&, ProviderScope& scope) {
    Router& router = scope.get(appRouterProvider);
    // Managed: the container the page is added to deletes it, so the caller must not.
    auto* shell = Gtk::manage(new ScaffoldWithNavBar(router, appPageFactory(scope), scope.get(appMessagesProvider),
                                                     scope.get(isSwipeEnabledProvider),
                                                     scope.get(paneExpandedProvider, PaneTab::library),
                                                     scope.get(paneExpandedProvider, PaneTab::setlists)));
    // The handler holds the router by reference, so the router must outlive the shortcut.
    attachDesktopShortcuts(*shell, scope.get(windowKeysProvider), router,
                           {{GDK_KEY_f, GDK_CONTROL_MASK, [&router] { router.push("/search"); }}});
    return shell;
}

}  // namespace bramet
