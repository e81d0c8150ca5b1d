#pragma once

// The app-wide usage-analytics service in the provider scope. Start-up gives
// the real one; without it (tests, a scope made by hand) the service records
// nothing. Main thread only.

#include <memory>

#include "core/domain/analytics/analytics_reporter.hpp"
#include "core/domain/analytics/analytics_service.hpp"
#include "core/domain/analytics/analytics_shortcuts.hpp"
#include "core/domain/analytics/import_attribution.hpp"
#include "core/providers/observable.hpp"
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

// The start-up and songs-added reports over the app's library database (built
// in app/providers/analytics_providers.cpp, over the songs' repository).
extern const Provider<AnalyticsReporter> analyticsReporterProvider;

// The usage-data switch of the about screen.
class AnalyticsEnabledNotifier {
public:
    explicit AnalyticsEnabledNotifier(std::shared_ptr<AnalyticsService> analytics)
        : _analytics(std::move(analytics)), _state(_analytics->isEnabled()) {}
    Observable<bool>& state() { return _state; }
    // The switch moves at once; the service follows.
    Task<> setEnabled(bool enabled) {
        _state.set(enabled);
        auto analytics = _analytics;
        co_await analytics->setEnabled(enabled);
    }

private:
    std::shared_ptr<AnalyticsService> _analytics;
    Observable<bool> _state;
};

inline const Provider<AnalyticsEnabledNotifier> analyticsEnabledProvider{
    "analyticsEnabled",
    [](ProviderScope& scope) { return std::make_shared<AnalyticsEnabledNotifier>(analyticsOf(&scope)); }};

inline const Provider<ImportAttributionNotifier> importAttributionProvider{
    "importAttribution", [](ProviderScope&) { return std::make_shared<ImportAttributionNotifier>(); }};

// Remembers where the next new song comes from; nothing without a scope.
inline void beginImportAttribution(ProviderScope* scope, ImportAttribution attribution) {
    if (scope != nullptr) scope->get(importAttributionProvider).begin(attribution);
}

// The import roads' reports on the app-wide holders of `scope`.
ImportReports importReportsOf(ProviderScope& scope);

}  // namespace bramet
