#pragma once

// The app-wide usage-analytics service in the provider scope. Start-up gives
// the real one; without it (tests, a scope made by hand) the service records
// nothing. Main thread only.

#include <memory>

#include "core/domain/analytics/analytics_service.hpp"
#include "core/domain/analytics/analytics_shortcuts.hpp"
#include "core/providers/provider_scope.hpp"

namespace bramet {

inline const Provider<AnalyticsService> analyticsServiceProvider{
    "analyticsService",
    [](ProviderScope&) -> std::shared_ptr<AnalyticsService> { return std::make_shared<NoopAnalyticsService>(); }};

// The app-wide service reached from a view's scope; a fresh do-nothing
// service when the view has none.
inline std::shared_ptr<AnalyticsService> analyticsOf(ProviderScope* scope) {
    if (scope != nullptr) {
        if (auto service = scope->share(analyticsServiceProvider)) return service;
    }
    return std::make_shared<NoopAnalyticsService>();
}

// Counts a feature's use (at most once a day) on the app-wide service.
inline void featureUsed(ProviderScope& scope, AppFeature feature) {
    featureUsed(*analyticsOf(&scope), feature);
}

}  // namespace bramet
