#pragma once

// Offers the release notes of the installed minor version once: after the
// first frame it decides (marker, library, items); a sheet that must wait
// (a song or live mode on screen) opens at the first route change that
// allows it, at most once per run. The marker is written only once the sheet
// counted as seen. Main thread only.

#include <memory>
#include <optional>
#include <string>

#include <sigc++/connection.h>

#include "core/presentation/root_chain.hpp"

namespace bramet {

class AfterFirstFrame;

class Router;
class WhatsNewStore;

class WhatsNewScheduler final : public RootRoutine {
public:
    explicit WhatsNewScheduler(ProviderScope& scope);
    ~WhatsNewScheduler() override;

    // The minor version waiting for a free route (tests).
    const std::optional<std::string>& pending() const { return _pending; }

private:
    void decide();
    void decideWith(const std::string& minor, bool libraryHasSongs);
    void show();

    ProviderScope& _scope;
    Router& _router;
    std::shared_ptr<WhatsNewStore> _store;
    std::optional<std::string> _pending;
    sigc::connection _routeChanged;
    std::unique_ptr<AfterFirstFrame> _firstFrame;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace bramet
