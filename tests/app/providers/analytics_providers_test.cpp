/*
 * Checks how feature-use events find their way to an analytics service through a ProviderScope,
 * and what happens when the scope has none. The first test runs on an empty scope, the second
 * overrides the service with a recording one and reads back what arrived.
 */
#include "core/providers/analytics_providers.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "features/viewer/presentation/providers/viewer_feature_hook.hpp"
#include "support/recording_analytics_service.hpp"

namespace bramet {
namespace {

using test::propertyTexts;
using test::RecordingAnalyticsService;
using ::testing::ElementsAre;

TEST(AnalyticsProviders, AScopeWithoutAServiceRecordsNothingAndNeverFails) {
    ProviderScope scope;
    EXPECT_NO_THROW(featureUsed(scope, AppFeature::stats));
    EXPECT_TRUE(analyticsOf(nullptr)->isEnabled());
}

TEST(AnalyticsProviders, TheViewerHookReportsDailyToTheScopesService) {
    auto recording = std::make_shared<RecordingAnalyticsService>();
    ProviderScope scope({analyticsServiceProvider.overrideWithValue(recording)});
    auto hook = featureUsedHook(scope);
    hook(ViewerFeature::fitScreen);
    hook(ViewerFeature::tab);
    featureUsed(scope, AppFeature::metronome);
    // Fatal on purpose, since events[0] to events[2] are indexed below. The order is that of the
    // calls: two through the hook, then one direct.
    ASSERT_EQ(recording->events.size(), 3u);
    for (const auto& e : recording->events) {
        EXPECT_EQ(e.event, AnalyticsEvent::featureUsed);
        EXPECT_TRUE(e.daily);
    }
    EXPECT_THAT(propertyTexts(recording->events[0].properties), ElementsAre("f=fit_screen"));
    EXPECT_THAT(propertyTexts(recording->events[1].properties), ElementsAre("f=tab"));
    EXPECT_THAT(propertyTexts(recording->events[2].properties), ElementsAre("f=metronome"));
}

}  // namespace
}  // namespace bramet
