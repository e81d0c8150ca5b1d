#pragma once

// The web import's preferences: the chosen site, the legal notices accepted
// per site and the pages known to have lyrics only. Reads and writes run in
// order on a worker (the preferences file is never touched on the main loop)
// and finish on the main loop. A store failure fails the task.

#include <memory>
#include <string>
#include <vector>

#include "core/data/preferences/preferences_store.hpp"
#include "core/utils/serial_worker.hpp"
#include "core/utils/task.hpp"
#include "features/songs/domain/song_site.hpp"

namespace bramet {

class WebImportPreferenceQueue {
public:
    WebImportPreferenceQueue(std::shared_ptr<PreferencesStore> store, std::shared_ptr<SerialWorker> worker)
        : _store(std::move(store)), _worker(std::move(worker)) {}

    template <typename R, typename Work>
    Task<R> run(Work work);

private:
    std::shared_ptr<PreferencesStore> _store;
    std::shared_ptr<SerialWorker> _worker;
};

// "web_import_site": a site id; a missing or unknown id reads as Ultimate Guitar.
class KeyValueSongSiteService {
public:
    explicit KeyValueSongSiteService(std::shared_ptr<WebImportPreferenceQueue> queue) : _queue(std::move(queue)) {}
    Task<SongSite> load();
    Task<void> save(SongSite site);

private:
    std::shared_ptr<WebImportPreferenceQueue> _queue;
};

// "ug_disclaimer_accepted" for Ultimate Guitar, "site_disclaimer_accepted_"
// and the id for every other site; missing reads as not accepted.
class KeyValueUGDisclaimerService {
public:
    explicit KeyValueUGDisclaimerService(std::shared_ptr<WebImportPreferenceQueue> queue) : _queue(std::move(queue)) {}
    static std::string key(const SongSite& site);
    Task<bool> hasAcceptedDisclaimer(SongSite site);
    Task<void> acceptDisclaimer(SongSite site);

private:
    std::shared_ptr<WebImportPreferenceQueue> _queue;
};

// "web_import_lyrics_only": the page addresses known to have lyrics only.
class KeyValueLyricsOnlyService {
public:
    explicit KeyValueLyricsOnlyService(std::shared_ptr<WebImportPreferenceQueue> queue) : _queue(std::move(queue)) {}
    Task<std::vector<std::string>> load();
    Task<void> save(std::vector<std::string> addresses);

private:
    std::shared_ptr<WebImportPreferenceQueue> _queue;
};

// "ug_playlist_hint_collapsed": whether the playlist hint card is compact;
// missing reads as false (the full card).
class KeyValueUgPlaylistHintService {
public:
    explicit KeyValueUgPlaylistHintService(std::shared_ptr<WebImportPreferenceQueue> queue)
        : _queue(std::move(queue)) {}
    Task<bool> isCollapsed();
    Task<void> setCollapsed(bool collapsed);

private:
    std::shared_ptr<WebImportPreferenceQueue> _queue;
};

}  // namespace bramet
