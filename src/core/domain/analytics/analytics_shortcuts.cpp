/*
 * Builds the events for single user actions: enum values become wire names, a stall's numbers
 * become buckets, and the result goes to the service passed in. Feature use and song opening go
 * through trackDaily, which drops repeats within a day; the others go through track, so each
 * report counts.
 */
#include "core/domain/analytics/analytics_shortcuts.hpp"

#include <string>

namespace bramet {

void featureUsed(AnalyticsService& analytics, AppFeature feature) {
    analytics.trackDaily(AnalyticsEvent::featureUsed, {{AnalyticsKey::feature, std::string(wireName(feature))}});
}

void settingChanged(AnalyticsService& analytics, SettingKey key, std::string_view valueName) {
    analytics.track(AnalyticsEvent::settingsChanged,
                    {{AnalyticsKey::key, std::string(wireName(key))}, {AnalyticsKey::val, snakeCase(valueName)}});
}

void songOpened(AnalyticsService& analytics, SongKind kind, SongOpenedFrom from) {
    analytics.trackDaily(AnalyticsEvent::songOpened,
                         {{AnalyticsKey::kind, std::string(wireName(kind))}, {AnalyticsKey::from, std::string(wireName(from))}});
}

void importFailed(AnalyticsService& analytics, ImportVia via, ImportError error) {
    analytics.track(AnalyticsEvent::importFailed,
                    {{AnalyticsKey::via, std::string(wireName(via))}, {AnalyticsKey::err, std::string(wireName(error))}});
}

void youtubeStall(AnalyticsService& analytics, int stallCount, StallKind kind, std::chrono::milliseconds stalled) {
    if (stallCount <= 0) return;
    // The cast cuts off the fraction, so 9,999 ms counts as 9 seconds and lands in "0-9", not
    // "10-29".
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(stalled).count();
    analytics.track(AnalyticsEvent::youtubeStall, {{AnalyticsKey::n, stallCountBucket(stallCount)},
                                                   {AnalyticsKey::secs, stalledSecondsBucket(seconds)},
                                                   {AnalyticsKey::kind, std::string(wireName(kind))}});
}

}  // namespace bramet
