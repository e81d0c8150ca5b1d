/*
 * Keeps the time of the last update check and the build the user dismissed. Every method goes
 * through withStore(), which fetches the store on the caller's thread and runs the given work on a
 * worker. Errors in fetching the store arrive through the returned task.
 */
#include "features/app_updates/data/key_value_desktop_update_store.hpp"

#include <stdexcept>

#include "core/data/preferences/preferences_store.hpp"
#include "core/providers/worker_task.hpp"

namespace bramet {

namespace {

using Time = std::chrono::system_clock::time_point;

// Runs `work` with the store off the main loop; no store fails the task.
template <typename Work>
auto withStore(const KeyValueDesktopUpdateStore::StoreGetter& getter, Work work) {
    using R = std::invoke_result_t<Work&, PreferencesStore&>;
    std::shared_ptr<PreferencesStore> store;
    try {
        // An unset getter counts as no store. A throwing getter is caught too, so callers have a
        // single place to look for failures.
        store = getter ? getter() : nullptr;
        if (!store) throw std::runtime_error("no preferences store");
    } catch (...) {
        Completer<R> failed;
        failed.fail(std::current_exception());
        return failed.task();
    }
    // The worker shares ownership of the store and owns `work`, so neither depends on this object
    // or the caller's stack.
    return runOnWorkerThread([store, work = std::move(work)]() mutable { return work(*store); });
}

}  // namespace

Task<std::optional<Time>> KeyValueDesktopUpdateStore::lastCheckAt() {
    return withStore(_preferences, [](PreferencesStore& store) -> std::optional<Time> {
        auto millis = store.getInt(kCheckedAtKey);
        // No entry means no check was recorded; it is not read as the epoch.
        if (!millis) return std::nullopt;
        return Time(std::chrono::milliseconds(*millis));
    });
}

Task<void> KeyValueDesktopUpdateStore::recordCheck(Time at) {
    // floor rounds towards the past on both sides of the epoch: -1.5 ms becomes -2, where a plain
    // duration_cast would give -1.
    const auto millis = std::chrono::floor<std::chrono::milliseconds>(at.time_since_epoch()).count();
    return withStore(_preferences, [millis](PreferencesStore& store) { store.setInt(kCheckedAtKey, millis); });
}

Task<std::optional<std::int64_t>> KeyValueDesktopUpdateStore::dismissedBuild() {
    // A missing entry comes back as none, so no number has to stand for "nothing dismissed".
    return withStore(_preferences, [](PreferencesStore& store) { return store.getInt(kDismissedBuildKey); });
}

Task<void> KeyValueDesktopUpdateStore::recordDismissed(std::int64_t build) {
    return withStore(_preferences, [build](PreferencesStore& store) { store.setInt(kDismissedBuildKey, build); });
}

}  // namespace bramet
