/*
 * Runs the store-update check and shows its result as a snack bar. A check starts from the first
 * frame or a resume; its result goes through the route test to an idle callback that creates the
 * bar. When the route asks notices to wait, a flag remembers the postponed check or announcement,
 * and the next suitable route change takes it up. Callbacks that may run late hold a weak
 * reference to `_alive` and do nothing once it has expired.
 */
#include "features/app_updates/presentation/app_update_scheduler.hpp"

#include <exception>

#include <glibmm/main.h>

#include "core/presentation/after_first_frame.hpp"
#include "core/logging/app_logger.hpp"
#include "core/presentation/app_lifecycle.hpp"
#include "core/presentation/root_overlay.hpp"
#include "core/presentation/widgets/overlay_hosts.hpp"
#include "core/presentation/widgets/snack_bar_host.hpp"
#include "core/providers/app_providers.hpp"
#include "core/router/app_router_provider.hpp"
#include "core/router/router.hpp"
#include "features/app_updates/presentation/app_updates_providers.hpp"
#include "l10n/app_messages_provider.hpp"
#include "l10n/pick.hpp"

namespace bramet {

AppUpdateScheduler::AppUpdateScheduler(ProviderScope& scope)
    : _scope(scope), _service(scope.share(appUpdateServiceProvider)), _router(scope.get(appRouterProvider)) {
    auto& lifecycle = scope.get(appLifecycleProvider);
    _connections += lifecycle.state().signalChanged().connect([this](AppLifecycleState state) {
        if (state == AppLifecycleState::resumed) check();
    });
    _connections += _router.signalChanged().connect([this] { routeChanged(); });
    _firstFrame = std::make_unique<AfterFirstFrame>(scope.get(rootOverlayProvider), [this] { check(); });
}

// The sources of new calls go first. `_alive` is the last member declared and so the first
// destroyed, which makes callbacks still queued or awaiting a task see it expired and leave the
// other members alone.
AppUpdateScheduler::~AppUpdateScheduler() {
    *_alive = false;
    _firstFrame.reset();
    _connections.clear();
}

void AppUpdateScheduler::check() {
    // The first frame and a return to the front may come together.
    if (_checking) return;
    // Several requests during a song leave one flag, so a single check follows. `_checks` does not
    // count the postponed ones.
    if (noticeShouldWait(_router.location())) {
        _checkWaiting = true;
        return;
    }
    _checking = true;
    ++_checks;
    auto checking = _service->check();
    // The callback holds its own copy of the task to read the result from. A logged failure also
    // reaches the reset of `_checking`; otherwise no later check could start.
    checking.onDone([this, alive = std::weak_ptr<bool>(_alive), checking] {
        if (alive.expired()) return;
        try {
            if (checking.result() == AppUpdateStep::readyToInstall) announce();
        } catch (const std::exception& e) {
            AppLogger::warning(std::string("controllo aggiornamenti fallito: ") + e.what(), "AppUpdate");
        }
        _checking = false;
    });
}

void AppUpdateScheduler::announce() {
    // Tested again because the route may have changed while the check was waiting.
    if (noticeShouldWait(_router.location())) {
        _announcementWaiting = true;
        return;
    }
    show();
}

void AppUpdateScheduler::show() {
    if (_controller) return;
    // Two calls before the main loop is idle queue two callbacks; the second then finds
    // `_controller` set and shows no second bar.
    Glib::signal_idle().connect_once([this, alive = std::weak_ptr<bool>(_alive)] {
        if (alive.expired() || _controller) return;
        const auto& l10n = _scope.get(appMessagesProvider).current();
        // The bar's action holds the service weakly, so a bar still on screen does not keep it
        // alive.
        std::weak_ptr<AppUpdateService> service = _service;
        auto controller = showAutoSnackBar(
            _scope.get(snackBarHostProvider), _scope.get(timerSourceProvider),
            {.text = pick(l10n, {"A new version of Bramet is ready", "Una nueva versión de Bramet está lista",
                                 "Una nuova versione di Bramet è pronta"}),
             .actionLabel = pick(l10n, {"Restart", "Reiniciar", "Riavvia"}),
             .onAction =
                 [service] {
                     if (auto s = service.lock()) {
                         auto completing = s->completeUpdate();
                         completing.onDone([completing] {
                             try {
                                 completing.result();
                             } catch (const std::exception& e) {
                                 AppLogger::warning(std::string("aggiornamento non completato: ") + e.what(),
                                                    "AppUpdate");
                             }
                         });
                     }
                 },
             .duration = kAnnouncementDuration});
        _controller = controller;
        std::weak_ptr<SnackBarController> weak = controller;
        controller->signalClosed().connect([this, alive, weak](SnackBarClosedReason) {
            // Only the bar still held is forgotten: the late close of an earlier one must not drop
            // its successor.
            if (!alive.expired() && _controller == weak.lock()) _controller.reset();
        });
    });
}

void AppUpdateScheduler::routeChanged() {
    if (noticeShouldWait(_router.location())) {
        if (_controller) {
            // The member is emptied before closing, so the close handler finds nothing to clear.
            // The flag brings the announcement back later.
            auto controller = std::move(_controller);
            _controller.reset();
            controller->close(SnackBarClosedReason::hide);
            _announcementWaiting = true;
        }
        return;
    }
    // Each flag is cleared before its call, because `check()` may set its own again.
    if (_announcementWaiting) {
        _announcementWaiting = false;
        show();
    }
    if (_checkWaiting) {
        _checkWaiting = false;
        check();
    }
}

std::unique_ptr<RootRoutine> makeAppUpdateScheduler(ProviderScope& scope) { return std::make_unique<AppUpdateScheduler>(scope); }

}  // namespace bramet
