/*
 * Feeds settings changes, the first drawn frame and the hidden lifecycle state into one flush(),
 * which decides from the current settings whether to send. A flush asked for while the settings
 * are still loading is remembered in _flushWaiting, and onSettings() makes up for it once a value
 * with data arrives.
 */
#include "core/presentation/after_first_frame.hpp"
#include "app/presentation/analytics_scheduler.hpp"

#include <glibmm/main.h>
#include <gtkmm/widget.h>

#include "core/presentation/root_overlay.hpp"
#include "core/providers/analytics_providers.hpp"
#include "core/providers/app_providers.hpp"
#include "features/settings/presentation/providers/app_settings_notifier.hpp"
#include "l10n/app_localizations.hpp"

namespace bramet {

AnalyticsScheduler::AnalyticsScheduler(std::shared_ptr<AnalyticsService> analytics, AnalyticsReporter& reporter,
                                       Observable<AsyncValue<AppSettings>>& settings, AppLifecycle& lifecycle,
                                       Gtk::Widget& root)
    : _analytics(std::move(analytics)), _reporter(reporter), _settings(settings) {
    // Takes in settings that were loaded before this object existed, for which no change signal
    // may follow.
    onSettings(_settings.get());
    _connections.add(_settings.signalChanged().connect([this](const AsyncValue<AppSettings>& v) { onSettings(v); }));
    _connections.add(lifecycle.state().signalChanged().connect([this](AppLifecycleState state) {
        if (state == AppLifecycleState::hidden) flush();
    }));
    _firstFrame = std::make_unique<AfterFirstFrame>(root, [this] { onFirstFrame(); });
}

AnalyticsScheduler::AnalyticsScheduler(ProviderScope& scope)
    : AnalyticsScheduler(analyticsOf(&scope), scope.get(analyticsReporterProvider),
                         scope.get(appSettingsProvider).state(), scope.get(appLifecycleProvider),
                         scope.get(rootOverlayProvider)) {}

AnalyticsScheduler::~AnalyticsScheduler() {
    *_alive = false;
    _firstFrame.reset();
}

void AnalyticsScheduler::onSettings(const AsyncValue<AppSettings>& value) {
    // Without a chosen language the analytics context is left as it was.
    if (const auto& settings = value.value(); settings && settings->localeCode && !settings->localeCode->empty()) {
        _analytics->updateContext(canonicalLanguageCode(*settings->localeCode));
    }
    // However many flushes were asked for during loading, the flag lets one through; it is cleared
    // first so that the next settings change does not flush again.
    if (_flushWaiting && value.hasData()) {
        _flushWaiting = false;
        flush();
    }
}

void AnalyticsScheduler::onFirstFrame() {
    auto started = _reporter.appStarted();
    // The report can finish after the scheduler is destroyed. The weak pointer expires with
    // _alive, so `this` is not touched then. A failed report is still followed by a flush.
    started.onDone([this, started, alive = std::weak_ptr<bool>(_alive)] {
        (void)started.failed();
        if (!alive.expired()) flush();
    });
}

void AnalyticsScheduler::flush() {
    const auto& settings = _settings.get();
    if (settings.hasError()) return;  // a failed load counts as "off"
    if (!settings.hasData()) {
        _flushWaiting = true;
        return;
    }
    auto flushing = _analytics->flush();
    flushing.onDone([flushing] { (void)flushing.failed(); });
}

}  // namespace bramet
