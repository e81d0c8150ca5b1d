#pragma once

// Makes the app's analytics service once, at start-up. The collector's base
// address is a setting, BRAMET_ANALYTICS_BASE_URL, empty by default: without
// one the service records nothing and nothing leaves the machine. Never fails:
// any trouble gives the do-nothing service. Main thread only.

#include <functional>
#include <memory>
#include <string>

#include "core/data/analytics/http_analytics_service.hpp"

namespace bramet {

struct AnalyticsSetup {
    // The collector's base address (http or https).
    std::string baseUrl;
    // Opens the preferences store; runs on the service's worker.
    std::function<std::shared_ptr<PreferencesStore>()> openPreferences;
    std::function<std::shared_ptr<HttpClient>()> makeClient;
    // The platform locale's language code, canonical ("he", never "iw").
    std::string language;
    std::string version;
    HttpAnalyticsService::Options options;
};

Task<std::shared_ptr<AnalyticsService>> createAnalyticsService(AnalyticsSetup setup);

// The setting's value from the environment; empty when unset.
std::string analyticsBaseUrlSetting();

// The collector's endpoint for a base address.
std::string analyticsEndpoint(const std::string& baseUrl);

}  // namespace bramet
