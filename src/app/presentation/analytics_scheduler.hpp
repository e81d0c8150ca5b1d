#pragma once

// The root routine that drives the usage analytics: passes the chosen
// language on, runs the start-up report once the first frame is drawn and
// then flushes, and flushes again whenever the window is minimised. Nothing
// is sent before the app settings are loaded, nor in a run whose settings
// failed to load. Main thread only.

#include <memory>

#include "core/domain/analytics/analytics_reporter.hpp"
#include "core/presentation/app_lifecycle.hpp"
#include "core/presentation/root_chain.hpp"
#include "core/providers/async_value.hpp"
#include "core/providers/subscriptions.hpp"
#include "features/settings/domain/app_settings.hpp"

namespace Gtk {
class Widget;
}

namespace bramet {

class AfterFirstFrame;

class AnalyticsScheduler final : public RootRoutine {
public:
    AnalyticsScheduler(std::shared_ptr<AnalyticsService> analytics, AnalyticsReporter& reporter,
                       Observable<AsyncValue<AppSettings>>& settings, AppLifecycle& lifecycle, Gtk::Widget& root);
    explicit AnalyticsScheduler(ProviderScope& scope);
    ~AnalyticsScheduler() override;

private:
    void onSettings(const AsyncValue<AppSettings>& value);
    void onFirstFrame();
    void flush();

    std::shared_ptr<AnalyticsService> _analytics;
    AnalyticsReporter& _reporter;
    Observable<AsyncValue<AppSettings>>& _settings;
    bool _flushWaiting = false;
    Subscriptions _connections;
    std::unique_ptr<AfterFirstFrame> _firstFrame;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace bramet
