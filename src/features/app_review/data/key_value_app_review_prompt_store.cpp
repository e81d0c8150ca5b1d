/*
 * Loads and saves the review prompt's state as separate integer entries. Both calls fetch the
 * store on the caller's thread, then hand the work to a worker that shares ownership of it. A
 * store that cannot be had becomes a failed task, not an exception out of the call.
 */
#include "features/app_review/data/key_value_app_review_prompt_store.hpp"

#include <limits>
#include <stdexcept>

#include "core/data/preferences/preferences_store.hpp"
#include "core/providers/worker_task.hpp"

namespace bramet {

namespace {

// A missing or negative count reads as 0, and one too large for int is held at the maximum:
// 3000000000 becomes 2147483647 instead of wrapping in the cast.
int counter(PreferencesStore& store, const char* key) {
    const auto value = store.getInt(key).value_or(0);
    if (value < 0) return 0;
    return value > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : static_cast<int>(value);
}

// An unset getter is treated like one that returns null; calling an empty std::function would
// throw a different error.
std::shared_ptr<PreferencesStore> need(const KeyValueAppReviewPromptStore::StoreGetter& getter) {
    auto store = getter ? getter() : nullptr;
    if (!store) throw std::runtime_error("no preferences store");
    return store;
}

}  // namespace

Task<AppReviewPromptState> KeyValueAppReviewPromptStore::read() {
    std::shared_ptr<PreferencesStore> store;
    try {
        store = need(_preferences);
    } catch (...) {
        Completer<AppReviewPromptState> failed;
        failed.fail(std::current_exception());
        return failed.task();
    }
    // Captures the store but not `this`, so the work can outlive this object.
    return runOnWorkerThread([store] {
        AppReviewPromptState state{.qualifyingOutings = counter(*store, kOutingsKey),
                                   .addedSongs = counter(*store, kAddedSongsKey),
                                   .askCount = counter(*store, kAskCountKey)};
        // Without this entry lastAskedAt stays empty, which means that no dialog has been shown
        // yet.
        if (auto millis = store->getInt(kLastAskedAtKey)) {
            state.lastAskedAt = std::chrono::system_clock::time_point(std::chrono::milliseconds(*millis));
        }
        return state;
    });
}

Task<void> KeyValueAppReviewPromptStore::write(AppReviewPromptState state) {
    std::shared_ptr<PreferencesStore> store;
    try {
        store = need(_preferences);
    } catch (...) {
        Completer<void> failed;
        failed.fail(std::current_exception());
        return failed.task();
    }
    return runOnWorkerThread([store, state] {
        store->setInt(kOutingsKey, state.qualifyingOutings);
        store->setInt(kAddedSongsKey, state.addedSongs);
        store->setInt(kAskCountKey, state.askCount);
        // An empty time leaves the stored one as it was; it does not erase it.
        if (state.lastAskedAt) {
            // Rounded down, also before 1970.
            const auto millis = std::chrono::floor<std::chrono::milliseconds>(state.lastAskedAt->time_since_epoch());
            store->setInt(kLastAskedAtKey, millis.count());
        }
    });
}

}  // namespace bramet
