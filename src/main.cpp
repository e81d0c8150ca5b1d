// The app library's entry routine, called by the engine when its view is realized.

#include "core/logging/app_logger.hpp"
#include "core/platform/view_channels.hpp"
#include "core/presentation/first_rows_notice.hpp"
#include "app/presentation/start_up.hpp"
#include "engine/app_entry.hpp"
#include "engine/engine_view.hpp"

#include <glibmm/exceptionhandler.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>

#include <memory>
#include <optional>
#include <utility>

namespace bramet {

namespace {

// An exception that escapes a callback GLib runs would abort the app: log it
// and go on.
void logEscapedException() {
    try {
        throw;
    } catch (const std::exception& e) {
        AppLogger::error("Uncaught exception in a main loop callback", e, "System");
    } catch (const Glib::Exception& e) {
        AppLogger::error("Uncaught exception in a main loop callback: " + std::string(e.what()), "System");
    } catch (...) {
        AppLogger::error("Uncaught exception of unknown type in a main loop callback", "System");
    }
}

// The start-up lives as long as the process: it owns the root scope.
std::unique_ptr<AppStartUp>& startUp() {
    static std::unique_ptr<AppStartUp> s;
    return s;
}

}  // namespace

}  // namespace bramet

// The command line reaches the app here; the app reads none of it.
extern "C" __attribute__((visibility("default"))) void bramet_app_main(bramet::engine::EngineView* view, int argc,
                                                                      const char* const* argv) {
    static_assert(std::is_same_v<decltype(&bramet_app_main), bramet::engine::AppEntryFunction>);
    Gtk::Main::init_gtkmm_internals();
    Glib::add_exception_handler(&bramet::logEscapedException);
    bramet::AppLogger::info("Starting Bramet app (debugMode: false)", "System");
    auto services = bramet::startAppServices();
    services.onDone([services, view] {
        bramet::StartUpOptions options;
        options.show = [view](Gtk::Widget& root) { view->setContent(root); };
        options.windowSize = [view]() -> std::optional<std::pair<int, int>> {
            auto* window = dynamic_cast<Gtk::Window*>(view->get_toplevel());
            if (!window || !window->get_is_toplevel()) return std::nullopt;
            // Before the window is on screen: the size it will open at.
            int width = 0, height = 0;
            window->get_size(width, height);
            return std::pair{width, height};
        };
        options.services = services.result();
        options.overrides.push_back(bramet::platformChannelsProvider.overrideWithValue(bramet::viewChannels(*view)));
        auto notice = std::make_shared<bramet::FirstRowsNotice>();
        notice->shown = [view] { view->reportFirstRows(); };
        options.overrides.push_back(bramet::firstRowsNoticeProvider.overrideWithValue(notice));
        bramet::startUp() = std::make_unique<bramet::AppStartUp>(std::move(options));
        bramet::startUp()->startApp();
    });
}
