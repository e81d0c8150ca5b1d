#pragma once

// The "new song for a setlist" flow: a setlist that searched for a song the
// library lacks waits here while the user writes or imports it; the editor's
// first save of a new song appends it to that setlist and ends the wait.
// Main thread only.

#include <functional>
#include <optional>
#include <string>

#include "core/providers/observable.hpp"
#include "core/providers/provider_scope.hpp"

namespace bramet {

class SqliteSetlistRepository;

class SetlistNewSong {
public:
    // Answers the setlist the song went to (none: no setlist waited) or an error text.
    using Added = std::function<void(std::optional<std::string> setlistUuid, std::string error)>;

    explicit SetlistNewSong(SqliteSetlistRepository& repository) : _repository(repository) {}

    // The uuid of the setlist waiting for a new song, or none.
    Observable<std::optional<std::string>>& state() { return _state; }

    void start(std::string setlistUuid) { _state.set(std::move(setlistUuid)); }
    void clear() { _state.set(std::nullopt); }
    // Ends the wait and appends the saved version to the waiting setlist.
    void addSaved(const std::string& versionUuid, Added done);

private:
    SqliteSetlistRepository& _repository;
    Observable<std::optional<std::string>> _state{std::nullopt};
};

extern const Provider<SqliteSetlistRepository> setlistRepositoryProvider;
extern const Provider<SetlistNewSong> setlistNewSongProvider;

}  // namespace bramet
