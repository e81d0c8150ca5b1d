#pragma once

// Offers a newer AppImage build in a snack bar: checks once after the first
// frame, shows the offer when neither a song nor live mode is on screen,
// takes it away while one is and brings it back after. Once the offer
// closes by itself or through a button, it is not shown again in this run.
// Main thread only.

#include <chrono>
#include <memory>
#include <optional>

#include <sigc++/connection.h>

#include "core/presentation/root_chain.hpp"
#include "features/app_updates/domain/desktop_update_manifest.hpp"

namespace bramet {

class AfterFirstFrame;

class DesktopUpdateService;
class Router;
class SnackBarController;

class DesktopUpdateScheduler final : public RootRoutine {
public:
    static constexpr std::chrono::seconds kOfferDuration{20};

    explicit DesktopUpdateScheduler(ProviderScope& scope);
    ~DesktopUpdateScheduler() override;

    // The entry waiting to be shown or on screen (tests).
    const std::optional<DesktopUpdateEntry>& pending() const { return _pending; }
    bool offerShown() const { return _controller != nullptr; }

private:
    void check();
    void tryShow();
    void show();
    void routeChanged();

    ProviderScope& _scope;
    std::shared_ptr<DesktopUpdateService> _service;
    Router& _router;
    std::optional<DesktopUpdateEntry> _pending;
    std::shared_ptr<SnackBarController> _controller;
    sigc::connection _routeChanged;
    std::unique_ptr<AfterFirstFrame> _firstFrame;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

std::unique_ptr<RootRoutine> makeDesktopUpdateScheduler(ProviderScope& scope);

}  // namespace bramet
