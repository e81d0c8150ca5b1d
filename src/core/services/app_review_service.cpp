/*
 * Counts the live outings that are long and varied enough. `recordLiveOuting()` checks both limits
 * and the store before any work, so a rejected outing starts no worker task. The read and the
 * write then run in one worker job, and a standard exception from it ends as a log line instead of
 * reaching the caller.
 */
#include "core/services/app_review_service.hpp"

#include "core/data/preferences/preferences_store.hpp"
#include "core/logging/app_logger.hpp"
#include "core/providers/preferences_provider.hpp"
#include "core/providers/worker_task.hpp"

namespace bramet {

AppReviewService::AppReviewService(std::shared_ptr<PreferencesStore> preferences)
    : _preferences(std::move(preferences)) {}

bool AppReviewService::countsAsOuting(std::chrono::milliseconds length, int distinctSongs) {
    return length >= kShortestOuting && distinctSongs >= kFewestSongs;
}

Task<void> AppReviewService::recordLiveOuting(std::chrono::milliseconds length, int distinctSongs) {
    if (!countsAsOuting(length, distinctSongs) || !_preferences) co_return;
    try {
        // Made before the wait: g++ 12 destroys a temporary inside a co_await twice.
        auto counted = runOnWorkerThread([preferences = _preferences] {
            const auto outings = preferences->getInt(kOutingsKey).value_or(0);
            // A missing key counts as 0 and a negative stored value is raised to 0 first, so a
            // stored -5 becomes 1.
            preferences->setInt(kOutingsKey, std::max<std::int64_t>(outings, 0) + 1);
        });
        co_await counted;
    } catch (const std::exception& e) {
        AppLogger::warning(std::string("Live outing not counted: ") + e.what(), "AppReview");
    }
}

const Provider<AppReviewService> appReviewServiceProvider{"appReviewService", [](ProviderScope& scope) {
                                                              return std::make_shared<AppReviewService>(
                                                                  scope.share(preferencesStoreProvider));
                                                          }};

}  // namespace bramet
