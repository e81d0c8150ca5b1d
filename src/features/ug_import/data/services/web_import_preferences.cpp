/*
 * Stores each web import preference under its own key through one shared queue. Every service
 * method wraps its store access in a small function and hands it to run, which posts it to the
 * worker and returns a task at once. The result or the exception then travels back through the
 * main context. Defaults for missing values are chosen inside those functions, on the worker.
 */
#include "features/ug_import/data/services/web_import_preferences.hpp"

#include <exception>
#include <optional>

#include "core/data/database/main_loop_post.hpp"

namespace bramet {

// The body lives in this source file, so only code here can instantiate it with new types.
template <typename R, typename Work>
Task<R> WebImportPreferenceQueue::run(Work work) {
    Completer<R> done;
    auto task = done.task();
    // Without a store the task has failed before it is returned, and the worker is not used.
    if (!_store) {
        done.fail(std::make_exception_ptr(std::runtime_error("no preferences store")));
        return task;
    }
    // The job holds its own reference to the store, so it can still run after the queue object is
    // gone.
    _worker->post([store = _store, work = std::move(work), done]() mutable {
        try {
            // A void task completes without a value, hence the separate branch.
            if constexpr (std::is_void_v<R>) {
                work(*store);
                postToMainContext(nullptr, [done]() mutable { done.complete(); });
            } else {
                R value = work(*store);
                postToMainContext(nullptr, [done, value]() mutable { done.complete(value); });
            }
        } catch (...) {
            // Whatever the work throws is carried to the main loop and fails the task there,
            // instead of escaping into the worker.
            postToMainContext(nullptr, [done, error = std::current_exception()]() mutable { done.fail(error); });
        }
    });
    return task;
}

Task<SongSite> KeyValueSongSiteService::load() {
    return _queue->run<SongSite>([](PreferencesStore& store) {
        return SongSite::fromId(store.getString("web_import_site").value_or(""));
    });
}

Task<void> KeyValueSongSiteService::save(SongSite site) {
    return _queue->run<void>([site](PreferencesStore& store) { store.setString("web_import_site", site.id()); });
}

std::string KeyValueUGDisclaimerService::key(const SongSite& site) {
    // Other sites get their id appended, so accepting one notice leaves the rest unaccepted:
    // "chordie" uses "site_disclaimer_accepted_chordie".
    if (site == SongSite::ultimateGuitar) return "ug_disclaimer_accepted";
    return "site_disclaimer_accepted_" + std::string(site.id());
}

Task<bool> KeyValueUGDisclaimerService::hasAcceptedDisclaimer(SongSite site) {
    return _queue->run<bool>([k = key(site)](PreferencesStore& store) { return store.getBool(k).value_or(false); });
}

Task<void> KeyValueUGDisclaimerService::acceptDisclaimer(SongSite site) {
    return _queue->run<void>([k = key(site)](PreferencesStore& store) { store.setBool(k, true); });
}

Task<std::vector<std::string>> KeyValueLyricsOnlyService::load() {
    return _queue->run<std::vector<std::string>>([](PreferencesStore& store) {
        return store.getStringList("web_import_lyrics_only").value_or(std::vector<std::string>{});
    });
}

// The list is written as given, with no merging, so pass every address that should remain.
Task<void> KeyValueLyricsOnlyService::save(std::vector<std::string> addresses) {
    return _queue->run<void>(
        [addresses = std::move(addresses)](PreferencesStore& store) { store.setStringList("web_import_lyrics_only", addresses); });
}

Task<bool> KeyValueUgPlaylistHintService::isCollapsed() {
    return _queue->run<bool>(
        [](PreferencesStore& store) { return store.getBool("ug_playlist_hint_collapsed").value_or(false); });
}

Task<void> KeyValueUgPlaylistHintService::setCollapsed(bool collapsed) {
    return _queue->run<void>([collapsed](PreferencesStore& store) { store.setBool("ug_playlist_hint_collapsed", collapsed); });
}

}  // namespace bramet
