/*
 * Keeps at most one setlist waiting for a song that has yet to be saved. start stores the uuid and
 * connects to the router; clear, addSaved or a return to the setlist's page ends the wait and
 * drops the connection. A successful append leaves a request in the reopen holder, where take
 * consumes it once.
 */
#include "features/setlists/presentation/providers/setlist_new_song.hpp"

#include "core/router/router.hpp"
#include "core/utils/error_text.hpp"
#include "features/setlists/presentation/providers/setlists_provider.hpp"
#include "features/setlists/presentation/utils/setlist_feedback.hpp"

namespace bramet {

bool isSetlistDetailPath(std::string_view location, std::string_view setlistUuid) {
    // Without a query or fragment the result is npos, and substr then keeps the whole location.
    // The comparison below is exact, so "/setlists/ab/edit" does not match "ab".
    const auto query = location.find_first_of("?#");
    const std::string_view path = location.substr(0, query);
    const std::string narrow = "/setlists/" + std::string(setlistUuid);
    const std::string wide = "/wide/setlists/" + std::string(setlistUuid);
    return path == narrow || path == wide;
}

bool SetlistReopenAddSongs::take(const std::string& setlistUuid) {
    if (_state.get() != setlistUuid) return false;
    _state.set(std::nullopt);
    return true;
}

SetlistNewSong::SetlistNewSong(ProviderScope& scope, SetlistReopenAddSongs& reopen) : _scope(scope), _reopen(reopen) {}

SetlistNewSong::~SetlistNewSong() { stopListening(); }

void SetlistNewSong::start(std::string setlistUuid, Router& router) {
    // Drops the connection of an earlier wait; otherwise both would call onLocationChanged. The
    // router is kept by address and must outlive the wait.
    stopListening();
    _router = &router;
    _listening = router.signalChanged().connect(sigc::mem_fun(*this, &SetlistNewSong::onLocationChanged));
    _leftDetail = false;
    _state.set(std::move(setlistUuid));
}

void SetlistNewSong::clear() {
    stopListening();
    _state.set(std::nullopt);
}

void SetlistNewSong::stopListening() {
    _listening.disconnect();
    _router = nullptr;
}

void SetlistNewSong::onLocationChanged() {
    const auto waiting = _state.get();
    if (!waiting || _router == nullptr) return;
    // While the page has not been left, changes within it, such as a new query, do not end the
    // wait.
    if (!isSetlistDetailPath(_router->location(), *waiting)) {
        _leftDetail = true;
        return;
    }
    // Back on the setlist without a saved song: the flow ends.
    if (_leftDetail) clear();
}

void SetlistNewSong::addSaved(const std::string& versionUuid, Added done) {
    const auto waiting = _state.get();
    if (!waiting) {
        done(std::nullopt, {});
        return;
    }
    // waiting is a copy, so the uuid survives this reset for the append and the answer.
    clear();
    auto life = _scope.lifetime();
    _scope.get(setlistRepositoryProvider)
        .addScoreToSetlist(*waiting, versionUuid,
                           [this, life, waiting, done = std::move(done)](Outcome<SetlistItem> added) {
                               if (!added.ok()) {
                                   done(std::nullopt, setlistFailureSentence(_scope, added.error()));
                                   return;
                               }
                               // The answer may come after the scope is gone; the request is made
                               // only if it still lives, while done is called either way.
                               if (!life.expired()) _reopen.request(*waiting);
                               done(waiting, {});
                           });
}

const Provider<SetlistReopenAddSongs> setlistReopenAddSongsProvider{
    "setlistReopenAddSongs", [](ProviderScope&) { return std::make_shared<SetlistReopenAddSongs>(); }};

const Provider<SetlistNewSong> setlistNewSongProvider{"setlistNewSong", [](ProviderScope& scope) {
    return std::make_shared<SetlistNewSong>(scope, scope.get(setlistReopenAddSongsProvider));
}};

}  // namespace bramet
