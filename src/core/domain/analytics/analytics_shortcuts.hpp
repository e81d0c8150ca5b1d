#pragma once

// The one-line reports features make, on any analytics service.

#include <chrono>
#include <string_view>

#include "core/domain/analytics/analytics_service.hpp"

namespace bramet {

// Once a day per feature.
void featureUsed(AnalyticsService& analytics, AppFeature feature);
// The value is the chosen member's name, sent in snake case.
void settingChanged(AnalyticsService& analytics, SettingKey key, std::string_view valueName);
// Once a day per kind and list.
void songOpened(AnalyticsService& analytics, SongKind kind, SongOpenedFrom from);
void importFailed(AnalyticsService& analytics, ImportVia via, ImportError error);
// Nothing when the player never stalled.
void youtubeStall(AnalyticsService& analytics, int stallCount, StallKind kind, std::chrono::milliseconds stalled);

}  // namespace bramet
