#pragma once

// The review prompt's counters in the preferences store, under four keys.
// The store is asked for on every call, so a store replaced after a factory
// reset is the one used. Reads and writes run off the main loop.

#include <functional>
#include <memory>

#include "features/app_review/domain/app_review_prompt_store.hpp"

namespace bramet {

class PreferencesStore;

class KeyValueAppReviewPromptStore final : public AppReviewPromptStore {
public:
    static constexpr const char* kOutingsKey = "app_review_outings_v1";
    static constexpr const char* kAddedSongsKey = "app_review_added_songs_v1";
    static constexpr const char* kAskCountKey = "app_review_ask_count_v1";
    // Milliseconds since the Unix epoch.
    static constexpr const char* kLastAskedAtKey = "app_review_last_asked_at_v1";

    using StoreGetter = std::function<std::shared_ptr<PreferencesStore>()>;
    explicit KeyValueAppReviewPromptStore(StoreGetter preferences) : _preferences(std::move(preferences)) {}

    Task<AppReviewPromptState> read() override;
    Task<void> write(AppReviewPromptState state) override;

private:
    StoreGetter _preferences;
};

}  // namespace bramet
