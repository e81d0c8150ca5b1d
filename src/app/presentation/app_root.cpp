#include "app/presentation/app_root.hpp"

#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>
#include <gtkmm/window.h>

#include "core/logging/app_logger.hpp"
#include "core/presentation/app_lifecycle.hpp"
#include "app/presentation/main_app.hpp"
#include "core/presentation/widgets/component_css.hpp"
#include "core/presentation/widgets/overlay_hosts.hpp"
#include "core/presentation/widgets/snack_bar_host.hpp"
#include "core/router/app_router_provider.hpp"
#include "core/router/keys.hpp"
#include "features/stats/application/play_session_exit_guard.hpp"

namespace bramet {

void installPageStyle() {
    static bool installed = false;
    if (installed) return;
    auto screen = Gdk::Screen::get_default();
    if (!screen) return;
    installed = true;
    auto css = Gtk::CssProvider::create();
    css->load_from_data(".bramet-page { background-color: @theme_bg_color; }");
    Gtk::StyleContext::add_provider_for_screen(screen, css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION - 1);
}

AppRoot::AppRoot(ProviderScope& scope)
    : _scope(scope),
      // The key handler outlives every screen's shortcuts: built first, so
      // the scope destroys it last. The look and language come before any page.
      _overlay((scope.get(windowKeysProvider), scope.get(mainAppProvider), scope.get(rootOverlayProvider))) {
    installPageStyle();
    // The shared components' look (GTK's own buttons among them) from the first frame on.
    installComponentCss(_overlay);
    _chain = std::make_unique<RootChain>(scope);
    _settingsNotices = std::make_unique<SettingsFailureNotices>(scope);
    _hierarchy = _overlay.signal_hierarchy_changed().connect(sigc::mem_fun(*this, &AppRoot::onHierarchyChanged));
    onHierarchyChanged(nullptr);
    scope.get(appRouterProvider).start();
    _prepareHub = std::make_unique<AfterFirstFrame>(
        _overlay,
        [this] {
            // Only ahead of time: a hub that cannot be built now is built on its first visit.
            try {
                _overlay.rootNavigator().prepare("/settings");
            } catch (const std::exception& error) {
                AppLogger::warning(std::string("The settings hub was not built ahead: ") + error.what(), "Settings");
            }
        },
        Glib::PRIORITY_LOW);
}

AppRoot::~AppRoot() {
    _hierarchy.disconnect();
    _prepareHub.reset();
    _settingsNotices.reset();
    _chain.reset();
    // A bar still shown (an Undo of a deletion) closes while what its close
    // reaches is alive: the scope frees its holders newest first.
    if (auto snackBars = _scope.peek(snackBarHostProvider)) snackBars->removeAll();
    // The overlay is the scope's: without its pages, nothing keeps it (or the
    // holders the pages read) past the scope, so a settings change still
    // waiting for its save is written when the scope goes, not lost.
    _overlay.closePages();
}

void AppRoot::onHierarchyChanged(Gtk::Widget*) {
    auto* toplevel = dynamic_cast<Gtk::Window*>(_overlay.get_toplevel());
    if (!toplevel || !toplevel->get_is_toplevel()) return;
    _scope.get(windowKeysProvider).attach(*toplevel);
    _scope.get(appLifecycleProvider).attach(*toplevel);
    _scope.get(mainAppProvider).attach(*toplevel);
    _scope.get(playSessionExitGuardProvider).attach(*toplevel);
}

}  // namespace bramet
