/*
 * Checks when recorded analytics are sent and what they say. The first test starts the whole app
 * through AppStartUp and then drives it by the providers in its scope; the second builds the
 * scheduler by hand, so that the settings can be held in loading or in error. Both read the
 * outcome from a RecordingAnalyticsService: its events, its flush count and its language. Both
 * need a display and are skipped without one.
 */
#include "app/presentation/analytics_scheduler.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include "app/presentation/app_root.hpp"
#include "app/presentation/start_up.hpp"
#include "core/providers/app_providers.hpp"
#include "features/settings/presentation/providers/app_settings_notifier.hpp"
#include "support/gtk_test_support.hpp"
#include "support/main_loop_pump.hpp"
#include "support/recording_analytics_service.hpp"
#include "support/test_paths.hpp"

namespace bramet {
namespace {

using test::propertyTexts;
using ::testing::ElementsAre;

// The whole app started on an empty library, with a service that records.
TEST(AnalyticsScheduler, TheRootReportsTheStartAfterTheFirstFrameAndFlushesWhenMinimised) {
    if (!test::initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    test::TempDir dir;
    auto analytics = std::make_shared<test::RecordingAnalyticsService>();
    Gtk::Window window;
    window.set_default_size(360, 560);
    StartUpOptions options;
    options.appDataFolder = [folder = dir.path()] { return folder; };
    options.maintenance = false;
    options.services.analytics = analytics;
    options.show = [&window](Gtk::Widget& root) {
        // A Gtk::Window has room for one child, so a root shown earlier has to leave before the
        // next one is added.
        if (window.get_child()) window.remove();
        window.add(root);
        window.show_all();
    };
    AppStartUp startUp(std::move(options));
    startUp.startApp();
    ASSERT_TRUE(test::pumpMainContextUntil(nullptr, [&] { return startUp.phase() == AppStartUp::Phase::running; }));

    // Reaching the running phase is not enough, as the report comes later. The flush is what ends
    // it, so once one is counted the list of events can be compared exactly.
    ASSERT_TRUE(test::pumpMainContextUntil(nullptr, [&] { return analytics->flushes >= 1; }));
    EXPECT_THAT(analytics->names(), ElementsAre("first_run", "daily_open"));
    EXPECT_THAT(propertyTexts(analytics->events[1].properties),
                ElementsAre("songs=0", "setlists=0", "age=0", "sync=0"));
    EXPECT_TRUE(analytics->localState.firstRunSent);
    EXPECT_TRUE(analytics->localState.installDay.has_value());
    EXPECT_EQ(analytics->localState.lastDailyOpen, analytics->localState.installDay);
    // The wait above accepts one flush or more; this pins the start down to one.
    EXPECT_EQ(analytics->flushes, 1);

    auto& scope = *startUp.scope();
    scope.get(appLifecycleProvider).iconifiedChanged(true);
    EXPECT_EQ(analytics->flushes, 2);
    scope.get(appLifecycleProvider).iconifiedChanged(false);

    auto& settings = scope.get(appSettingsProvider);
    settings.updateLocaleCode("it");
    EXPECT_EQ(analytics->language, "it");
    settings.updateThemeMode(AppThemeMode::dark);
    // Two start events plus the theme change make three, so the locale change before it moved the
    // language without adding an event.
    ASSERT_EQ(analytics->events.size(), 3u);
    EXPECT_THAT(propertyTexts(analytics->events[2].properties), ElementsAre("key=theme", "val=dark"));
    if (window.get_child()) window.remove();
}

// The scheduler alone, to see that nothing leaves before the settings load.
TEST(AnalyticsScheduler, NothingIsFlushedBeforeTheSettingsLoadNorAfterTheyFailed) {
    if (!test::initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    auto analytics = std::make_shared<test::RecordingAnalyticsService>();
    analytics->enabled = false;  // no start-up report: only the flushes matter here
    AnalyticsReporter reporter(analytics, {});
    // The settings, lifecycle and window are declared before the scheduler, so they are destroyed
    // after it and outlive its use of them.
    Observable<AsyncValue<AppSettings>> settings{AsyncValue<AppSettings>::loading()};
    AppLifecycle lifecycle;
    Gtk::Window window;
    Gtk::Window root;
    AnalyticsScheduler scheduler(analytics, reporter, settings, lifecycle, window);
    lifecycle.iconifiedChanged(true);
    EXPECT_EQ(analytics->flushes, 0);
    AppSettings loaded;
    // A code with a region, to see it cut down: "es_ES" is reported as "es".
    loaded.localeCode = "es_ES";
    settings.set(AsyncValue<AppSettings>::data(loaded));
    EXPECT_EQ(analytics->flushes, 1);  // the one that waited
    EXPECT_EQ(analytics->language, "es");

    // These settings are in error from the beginning, so no later load can release a flush that
    // was asked for.
    Observable<AsyncValue<AppSettings>> failed{AsyncValue<AppSettings>::error("disk I/O error")};
    auto other = std::make_shared<test::RecordingAnalyticsService>();
    other->enabled = false;
    AnalyticsReporter otherReporter(other, {});
    AppLifecycle otherLifecycle;
    AnalyticsScheduler off(other, otherReporter, failed, otherLifecycle, root);
    otherLifecycle.iconifiedChanged(true);
    EXPECT_EQ(other->flushes, 0);
}

}  // namespace
}  // namespace bramet
