#pragma once

// Asks the store-update service after the first frame and whenever the
// window comes back to the front, and announces an update that is ready to
// install ("Restart"), never while a song or live mode shows. This desktop's
// service never has one, so nothing is shown; the routine is complete all
// the same. Main thread only.

#include <chrono>
#include <memory>

#include <sigc++/connection.h>

#include "core/presentation/root_chain.hpp"
#include "core/providers/subscriptions.hpp"

namespace bramet {

class AfterFirstFrame;

class AppUpdateService;
class Router;
class SnackBarController;

class AppUpdateScheduler final : public RootRoutine {
public:
    static constexpr std::chrono::seconds kAnnouncementDuration{10};

    explicit AppUpdateScheduler(ProviderScope& scope);
    ~AppUpdateScheduler() override;

    // Checks run so far (tests).
    int checks() const { return _checks; }

private:
    void check();
    void announce();
    void show();
    void routeChanged();

    ProviderScope& _scope;
    std::shared_ptr<AppUpdateService> _service;
    Router& _router;
    bool _checking = false;
    bool _checkWaiting = false;
    bool _announcementWaiting = false;
    int _checks = 0;
    std::shared_ptr<SnackBarController> _controller;
    Subscriptions _connections;
    std::unique_ptr<AfterFirstFrame> _firstFrame;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

std::unique_ptr<RootRoutine> makeAppUpdateScheduler(ProviderScope& scope);

}  // namespace bramet
