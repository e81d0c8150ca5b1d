#pragma once

// The "new song for a setlist" flow: a setlist that searched for a song the
// library lacks waits here while the user writes or imports it; the editor's
// first save of a new song appends it to that setlist and asks the setlist's
// page to open its add-songs sheet again. Coming back to the setlist without
// saving ends the wait. Main thread only.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <sigc++/connection.h>

#include "core/providers/observable.hpp"
#include "core/providers/provider_scope.hpp"

namespace bramet {

class Router;
class SetlistRepository;

// "/setlists/<uuid>" or "/wide/setlists/<uuid>", any query part ignored.
bool isSetlistDetailPath(std::string_view location, std::string_view setlistUuid);

// The setlist whose add-songs sheet is to open again, or none.
class SetlistReopenAddSongs {
public:
    Observable<std::optional<std::string>>& state() { return _state; }
    void request(std::string setlistUuid) { _state.set(std::move(setlistUuid)); }
    // True (and the request gone) when it names this setlist.
    bool take(const std::string& setlistUuid);

private:
    Observable<std::optional<std::string>> _state{std::nullopt};
};

class SetlistNewSong {
public:
    // Answers the setlist the song went to (none: no setlist waited) or the
    // sentence that says why it could not go (its error logged).
    using Added = std::function<void(std::optional<std::string> setlistUuid, std::string error)>;

    SetlistNewSong(ProviderScope& scope, SetlistReopenAddSongs& reopen);
    ~SetlistNewSong();
    SetlistNewSong(const SetlistNewSong&) = delete;
    SetlistNewSong& operator=(const SetlistNewSong&) = delete;

    // The uuid of the setlist waiting for a new song, or none.
    Observable<std::optional<std::string>>& state() { return _state; }
    bool leftDetail() const { return _leftDetail; }

    // Waits for a new song for this setlist, watching where the user goes.
    void start(std::string setlistUuid, Router& router);
    void clear();
    // Ends the wait first (a second call finds none), then appends the saved
    // version to the waiting setlist.
    void addSaved(const std::string& versionUuid, Added done);

private:
    void stopListening();
    void onLocationChanged();

    ProviderScope& _scope;
    SetlistReopenAddSongs& _reopen;
    Observable<std::optional<std::string>> _state{std::nullopt};
    Router* _router = nullptr;
    sigc::connection _listening;
    bool _leftDetail = false;
};

extern const Provider<SetlistReopenAddSongs> setlistReopenAddSongsProvider;
extern const Provider<SetlistNewSong> setlistNewSongProvider;

}  // namespace bramet
