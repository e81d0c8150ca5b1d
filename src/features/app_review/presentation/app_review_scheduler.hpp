#pragma once

// Turns a raised review request into a call of the review dialog, 800 ms
// after the screen allows it: never while a song or live mode shows. Each
// request and each route change restarts the wait, so a burst of them asks
// once. Main thread only.

#include <chrono>
#include <memory>

#include <sigc++/connection.h>

#include "core/presentation/root_chain.hpp"

namespace bramet {

class AppReviewService;
class Router;
class TimerHandle;
class TimerSource;

class AppReviewScheduler final : public RootRoutine {
public:
    static constexpr std::chrono::milliseconds kAskDelay{800};

    explicit AppReviewScheduler(ProviderScope& scope, std::chrono::milliseconds askDelay = kAskDelay);
    ~AppReviewScheduler() override;

    // An ask is waiting for its delay (tests).
    bool waiting() const { return _timer != nullptr; }

private:
    void schedule();
    void ask();

    std::shared_ptr<AppReviewService> _service;
    Router& _router;
    TimerSource& _timers;
    std::chrono::milliseconds _askDelay;
    std::unique_ptr<TimerHandle> _timer;
    int _requests = 0;
    sigc::connection _routeChanged;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

// The routine of the root chain's review slot; none without a preferences store.
std::unique_ptr<RootRoutine> makeAppReviewScheduler(ProviderScope& scope);

}  // namespace bramet
