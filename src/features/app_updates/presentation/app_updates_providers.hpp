#pragma once

// The app's update services: the desktop check (an AppImage reads the
// maker's version manifest) and the store-update service (none on this
// desktop), plus what opens a download address in the browser.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/providers/provider_scope.hpp"
#include "features/app_updates/domain/app_update_service.hpp"
#include "features/app_updates/domain/desktop_update_service.hpp"

namespace bramet {

class HttpClient;
class PreferencesStore;
class UrlLauncher;

// What a desktop update service is built from; the app's defaults come from
// the process and the build settings, tests give a loopback address.
struct DesktopUpdateWiring {
    EnvironmentLookup environment;
    std::string manifestUrl;  // empty: no check
    std::string makerDomain;
    std::function<std::optional<std::int64_t>()> runningBuild;
    std::function<std::shared_ptr<PreferencesStore>()> preferences;
    DesktopUpdateService::Clock clock;
    std::shared_ptr<HttpClient> client;  // none: one per check
    std::chrono::milliseconds timeout{10000};
};

std::shared_ptr<DesktopUpdateService> makeDesktopUpdateService(DesktopUpdateWiring wiring);

// The build number text as an integer; none when it is not one.
std::optional<std::int64_t> parseBuildNumber(const std::string& text);

extern const Provider<DesktopUpdateService> desktopUpdateServiceProvider;
extern const Provider<AppUpdateService> appUpdateServiceProvider;
extern const Provider<UrlLauncher> updateUrlLauncherProvider;

}  // namespace bramet
