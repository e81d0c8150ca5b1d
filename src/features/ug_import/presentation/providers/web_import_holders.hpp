#pragma once

// The small app-wide holders around the web import screen: the site chosen
// for searching and the pages known to have lyrics only. Both load once from
// the preferences (failures fall back and are logged, never shown) and write
// every change back at once. Main loop only.

#include <memory>
#include <optional>
#include <set>
#include <string>

#include "core/providers/observable.hpp"
#include "core/utils/task.hpp"
#include "core/data/database/app_database.hpp"
#include "features/songs/data/score_repository.hpp"
#include "features/ug_import/data/repositories/song_site_repository.hpp"
#include "features/ug_import/data/services/web_import_preferences.hpp"

namespace bramet {

class SongSiteController {
public:
    // Starts loading the stored site at once.
    SongSiteController(std::shared_ptr<KeyValueSongSiteService> service, std::shared_ptr<SongSiteRegistry> sites);
    ~SongSiteController();

    // None while the stored site loads.
    Observable<std::optional<SongSite>>& state() { return _state; }
    // The site to use now: the chosen one, Ultimate Guitar while loading. A
    // site whose pages are not read yet gives the first site that is.
    SongSite current() const;
    // The chosen site once loaded.
    Task<SongSite> ready();
    // Another site: held at once, then stored (a failed store is logged, the
    // choice stays). The current site again writes nothing.
    Task<void> select(SongSite site);
    // The sites offered to choose from, in their fixed order.
    std::vector<SongSite> sites() const;

private:
    SongSite usable(SongSite site) const;

    std::shared_ptr<KeyValueSongSiteService> _service;
    std::shared_ptr<SongSiteRegistry> _sites;
    Observable<std::optional<SongSite>> _state;
    Task<SongSite> _loading;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

class LyricsOnlySongs {
public:
    using Addresses = std::shared_ptr<const std::set<std::string>>;

    explicit LyricsOnlySongs(std::shared_ptr<KeyValueLyricsOnlyService> service);
    ~LyricsOnlySongs();

    // An empty set while loading.
    Observable<Addresses>& state() { return _state; }
    // Adds (lyricsOnly) or removes the address; nothing when already so.
    Task<void> mark(std::string address, bool lyricsOnly);

private:
    std::shared_ptr<KeyValueLyricsOnlyService> _service;
    Observable<Addresses> _state;
    Task<void> _loading;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

// The library song with the same title and artist, most recently updated
// first, as its first version with the song's version count; none when
// there is none. One pass of the songs table on the database worker.
Task<std::optional<Score>> findSameSong(std::string title, std::string artist, AppDatabase& database);

}  // namespace bramet
