/*
 * Listens for review requests and route changes, and arms a one-shot timer when a request is
 * pending and the route allows it. When the timer fires, the route is checked again before the
 * service is asked. The pending flag stays in the service, so a request held back by the route is
 * tried again on the next change.
 */
#include "features/app_review/presentation/app_review_scheduler.hpp"

#include <exception>

#include "core/logging/app_logger.hpp"
#include "core/providers/app_providers.hpp"
#include "core/providers/preferences_provider.hpp"
#include "core/providers/timer_source.hpp"
#include "core/router/app_router_provider.hpp"
#include "core/router/router.hpp"
#include "features/app_review/presentation/app_review_providers.hpp"

namespace bramet {

AppReviewScheduler::AppReviewScheduler(ProviderScope& scope, std::chrono::milliseconds askDelay)
    : _service(scope.share(appReviewServiceProvider)),
      _router(scope.get(appRouterProvider)),
      _timers(scope.get(timerSourceProvider)),
      _askDelay(askDelay) {
    _requests = _service->listenToRequests([this] { schedule(); });
    _routeChanged = _router.signalChanged().connect([this] { schedule(); });
}

AppReviewScheduler::~AppReviewScheduler() {
    *_alive = false;
    // The timer and both subscriptions call back into this object, so they are released before its
    // members go.
    _timer.reset();
    _routeChanged.disconnect();
    _service->stopListening(_requests);
}

void AppReviewScheduler::schedule() {
    // Dropped before the checks, so moving to a route that must wait also cancels an ask already
    // under way.
    _timer.reset();
    if (!_service->hasPendingRequest() || noticeShouldWait(_router.location())) return;
    _timer = _timers.startOneShot(_askDelay, [this] { ask(); });
}

void AppReviewScheduler::ask() {
    // The handle is dropped after the call: the timer is ours while it fires.
    if (noticeShouldWait(_router.location())) {
        _timer.reset();
        return;
    }
    auto asking = _service->askIfPending();
    // The callback holds its own copy of the task to read its result. result() rethrows a failure,
    // which ends here as a log entry.
    asking.onDone([asking] {
        try {
            (void)asking.result();
        } catch (const std::exception& e) {
            AppLogger::warning(std::string("richiesta di recensione fallita: ") + e.what(), "AppReview");
        }
    });
    _timer.reset();
}

std::unique_ptr<RootRoutine> makeAppReviewScheduler(ProviderScope& scope) {
    // The store is requested first only to learn whether there is one. A ProviderError from the
    // scheduler's own lookups gives none as well.
    try {
        (void)scope.get(preferencesStoreProvider);
        return std::make_unique<AppReviewScheduler>(scope);
    } catch (const ProviderError&) {
        return nullptr;  // a root without preferences (the shell alone) counts nothing
    }
}

}  // namespace bramet
