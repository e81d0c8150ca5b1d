/*
 * Defines how the scope builds each of these holders, with the repositories, readers and hooks
 * they need drawn from other providers. Only the settings notifier and the daily counter depend on
 * the scope; the others are built with their defaults.
 */
#pragma once

// The viewer's app-wide holders in the provider scope: the settings in
// effect, the pinch flag, the daily feature count and the sheet's text
// measurer and chord names (both caches live for the run). Main thread only.

#include <memory>

#include "core/providers/app_providers.hpp"
#include "features/songs/data/score_repository.hpp"
#include "features/viewer/presentation/layout/chord_names.hpp"
#include "features/viewer/presentation/paint/pango_text_measurer.hpp"
#include "features/viewer/presentation/providers/daily_feature_counter.hpp"
#include "features/viewer/presentation/providers/viewer_settings_notifier.hpp"
#include "features/settings/presentation/providers/app_settings_notifier.hpp"

namespace bramet {

// The version loader captures the score repository as a shared pointer, so it stays usable for as
// long as the notifier keeps the loader. The app settings are passed as a plain pointer into their
// holder's state, which must therefore outlive its use by the notifier.
inline const Provider<ViewerSettingsNotifier> viewerSettingsProvider{
    "viewerSettings", [](ProviderScope& scope) {
        std::shared_ptr<ScoreRepository> scores = scope.share(scoreRepositoryProvider);
        return std::make_shared<ViewerSettingsNotifier>(ViewerSettingsNotifier::Dependencies{
            .settings = scope.share(scoreSettingsRepositoryProvider),
            .viewerReader = scope.share(viewerScoreSettingsReaderProvider),
            .loadVersion =
                [scores](std::string uuid, RepositoryDone<std::optional<Score>> done) {
                    scores->getScoreByIdForViewer(std::move(uuid), std::move(done));
                },
            .appSettings = &scope.get(appSettingsProvider).state(),
            .featureUsed = featureUsedHook(scope),
        });
    }};

inline const Provider<IsPinchingNotifier> isPinchingProvider{
    "isPinching", [](ProviderScope&) { return std::make_shared<IsPinchingNotifier>(); }};

// Uses the default system clock, whose days are cut at midnight UTC, not local time: a use at
// 23:59 and one at 00:01 UTC count as two.
inline const Provider<DailyFeatureCounter> dailyFeatureCounterProvider{
    "dailyFeatureCounter",
    [](ProviderScope& scope) { return std::make_shared<DailyFeatureCounter>(featureUsedHook(scope)); }};

inline const Provider<PangoTextMeasurer> sheetTextMeasurerProvider{
    "sheetTextMeasurer", [](ProviderScope&) { return std::make_shared<PangoTextMeasurer>(); }};

inline const Provider<ChordNameCache> chordNameCacheProvider{
    "chordNameCache", [](ProviderScope&) { return std::make_shared<ChordNameCache>(); }};

}  // namespace bramet
