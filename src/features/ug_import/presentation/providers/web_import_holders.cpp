/*
 * Keeps the chosen song site and the lyrics-only pages in memory, in step with the stored
 * preferences, and looks up a matching library song. Each holder starts its load in the
 * constructor, and changes update the observable state before they are saved. Work that may
 * outlast a holder carries a copy of its alive flag and checks it before touching the holder
 * again.
 */
#include "features/ug_import/presentation/providers/web_import_holders.hpp"

#include <algorithm>

#include "core/logging/app_logger.hpp"
#include "features/songs/domain/utils/library/song_match.hpp"
#include "features/ug_import/data/services/same_song_lookup.hpp"

namespace bramet {

namespace {

constexpr std::string_view kWebImportHoldersTag = "UGImport";

// Takes the service by value, so the load does not depend on the controller. A failed load gives
// the default site.
Task<SongSite> loadSite(std::shared_ptr<KeyValueSongSiteService> service) {
    try {
        auto loading = service->load();
        SongSite site = co_await loading;
        co_return site;
    } catch (const std::exception& e) {
        AppLogger::warning(std::string("song_site_load_failed ") + e.what(), kWebImportHoldersTag);
    }
    co_return SongSite::ultimateGuitar;
}

}  // namespace

SongSiteController::SongSiteController(std::shared_ptr<KeyValueSongSiteService> service,
                                       std::shared_ptr<SongSiteRegistry> sites)
    : _service(std::move(service)), _sites(std::move(sites)) {
    _loading = loadSite(_service);
    // The alive flag must be tested first: once the controller is gone, even reading _state
    // through this would be invalid.
    _loading.onDone([this, alive = _alive, task = _loading] {
        if (!*alive || _state.get()) return;  // a selection made meanwhile wins
        _state.set(task.result());
    });
}

SongSiteController::~SongSiteController() { *_alive = false; }

// Without a registry every site is usable. An unregistered site gives way to the first registered
// one, or stays as it is when none is registered. The stored choice is not altered.
SongSite SongSiteController::usable(SongSite site) const {
    if (!_sites || _sites->contains(site)) return site;
    const auto registered = _sites->sites();
    return registered.empty() ? site : registered.front();
}

SongSite SongSiteController::current() const { return usable(_state.get().value_or(SongSite::ultimateGuitar)); }

std::vector<SongSite> SongSiteController::sites() const {
    if (!_sites) return {SongSite::values().begin(), SongSite::values().end()};
    return _sites->sites();
}

Task<SongSite> SongSiteController::ready() {
    // Both are copied into the coroutine because the controller may be destroyed during the wait;
    // afterwards only the local flag is read until it proves the controller is there.
    auto alive = _alive;
    auto loading = _loading;
    co_await loading;
    if (!*alive) co_return SongSite::ultimateGuitar;
    co_return current();
}

Task<void> SongSiteController::select(SongSite site) {
    // Compared with the held value, not with current(): while loading, choosing the default site
    // is still a choice and gets stored.
    if (_state.get() && *_state.get() == site) co_return;
    _state.set(site);
    auto service = _service;
    try {
        auto saving = service->save(site);
        co_await saving;
    } catch (const std::exception& e) {
        AppLogger::warning(std::string("song_site_save_failed ") + e.what(), kWebImportHoldersTag);
    }
}

LyricsOnlySongs::LyricsOnlySongs(std::shared_ptr<KeyValueLyricsOnlyService> service)
    : _service(std::move(service)), _state(std::make_shared<const std::set<std::string>>()) {
    // The lambda captures nothing and takes all it needs as parameters. It is gone when the
    // constructor returns, while the coroutine may still be waiting, and only parameters are kept
    // in the coroutine itself.
    auto loading = [](std::shared_ptr<KeyValueLyricsOnlyService> service, std::shared_ptr<bool> alive,
                      LyricsOnlySongs* self) -> Task<void> {
        std::vector<std::string> stored;
        try {
            auto reading = service->load();
            stored = co_await reading;
        } catch (const std::exception& e) {
            AppLogger::warning(std::string("lyrics_only_load_failed ") + e.what(), kWebImportHoldersTag);
        }
        if (!*alive) co_return;
        // Replacing the state loses no marks, since mark() waits for this load. After a failed
        // load the set is empty.
        auto merged = std::make_shared<std::set<std::string>>(stored.begin(), stored.end());
        self->_state.set(std::move(merged));
    };
    _loading = loading(_service, _alive, this);
}

LyricsOnlySongs::~LyricsOnlySongs() { *_alive = false; }

Task<void> LyricsOnlySongs::mark(std::string address, bool lyricsOnly) {
    auto alive = _alive;
    auto loading = _loading;
    // Waiting first applies the change on top of the stored pages: with a stored and b marked
    // during the load, the result is a and b, not b alone.
    co_await loading;
    if (!*alive) co_return;
    const auto& current = *_state.get();
    if (current.contains(address) == lyricsOnly) co_return;
    // The held set is shared with observers and never edited in place; a changed copy replaces it.
    // The reference to the old set is not used after that.
    auto next = std::make_shared<std::set<std::string>>(current);
    if (lyricsOnly) {
        next->insert(address);
    } else {
        next->erase(address);
    }
    _state.set(next);
    auto service = _service;
    try {
        auto saving = service->save(std::vector<std::string>(next->begin(), next->end()));
        co_await saving;
    } catch (const std::exception& e) {
        AppLogger::warning(std::string("lyrics_only_save_failed ") + e.what(), kWebImportHoldersTag);
    }
}

Task<std::optional<Score>> findSameSong(std::string title, std::string artist, AppDatabase& database) {
    Completer<std::optional<Score>> done;
    auto task = done.task();
    // The title and artist move into the work itself, so they stay valid until it runs, after this
    // function has returned.
    database.runThen(
        [title = std::move(title), artist = std::move(artist)](DatabaseSession& session) {
            return sameSongIn(session, title, artist);
        },
        [done](Outcome<std::optional<Score>> outcome) mutable {
            if (outcome.ok()) {
                done.complete(std::move(outcome.value()));
            } else {
                done.fail(outcome.error());
            }
        });
    return task;
}

}  // namespace bramet
