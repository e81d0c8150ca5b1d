// The app library's entry routine, called by the engine when its view is realized.

#include "core/logging/app_logger.hpp"
#include "core/presentation/app_root.hpp"
#include "core/providers/provider_scope.hpp"
#include "engine/app_entry.hpp"
#include "engine/engine_view.hpp"

#include <gtkmm/main.h>

#include <memory>

namespace bramet {

namespace {

// The app's state for the run: the scope first, so the root (which reads
// it) goes before it.
struct AppSession {
    std::unique_ptr<ProviderScope> scope;
    std::unique_ptr<AppRoot> root;
};

AppSession& session() {
    static AppSession s;
    return s;
}

}  // namespace

}  // namespace bramet

// The command line reaches the app here; the app reads none of it.
extern "C" __attribute__((visibility("default"))) void bramet_app_main(bramet::engine::EngineView* view, int argc,
                                                                      const char* const* argv) {
    static_assert(std::is_same_v<decltype(&bramet_app_main), bramet::engine::AppEntryFunction>);
    Gtk::Main::init_gtkmm_internals();
    bramet::AppLogger::info("Starting Bramet app (debugMode: false)", "System");
    auto& s = bramet::session();
    s.scope = std::make_unique<bramet::ProviderScope>();
    s.root = std::make_unique<bramet::AppRoot>(*s.scope);
    view->setContent(s.root->widget());
}
