#pragma once

// The review prompt's counters. Live mode reports each outing when it
// closes; only an outing of at least 10 minutes that showed at least 3
// songs counts, under "app_review_outings_v1" in the preferences store.
// No platform here shows a review dialog, so nothing else follows from the
// count yet. Start calls on the main thread; the store is read and written
// on a worker.

#include <chrono>
#include <memory>

#include "core/providers/provider_scope.hpp"
#include "core/utils/task.hpp"

namespace bramet {

class PreferencesStore;

class AppReviewService {
public:
    static constexpr const char* kOutingsKey = "app_review_outings_v1";
    static constexpr std::chrono::minutes kShortestOuting{10};
    static constexpr int kFewestSongs = 3;

    explicit AppReviewService(std::shared_ptr<PreferencesStore> preferences);

    static bool countsAsOuting(std::chrono::milliseconds length, int distinctSongs);
    // Never fails: a store that cannot be read or written is logged.
    Task<void> recordLiveOuting(std::chrono::milliseconds length, int distinctSongs);

private:
    std::shared_ptr<PreferencesStore> _preferences;
};

extern const Provider<AppReviewService> appReviewServiceProvider;

}  // namespace bramet
