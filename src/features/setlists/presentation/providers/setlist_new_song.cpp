#include "features/setlists/presentation/providers/setlist_new_song.hpp"

#include "core/providers/app_providers.hpp"
#include "features/setlists/data/sqlite_setlist_repository.hpp"

namespace bramet {

void SetlistNewSong::addSaved(const std::string& versionUuid, Added done) {
    const auto waiting = _state.get();
    if (!waiting) {
        done(std::nullopt, {});
        return;
    }
    clear();
    _repository.addScoreToSetlist(*waiting, versionUuid, [waiting, done = std::move(done)](Outcome<SetlistItem> added) {
        if (!added.ok()) {
            done(std::nullopt, added.errorMessage());
            return;
        }
        done(waiting, {});
    });
}

const Provider<SqliteSetlistRepository> setlistRepositoryProvider{"setlistRepository", [](ProviderScope& scope) {
    return std::make_shared<SqliteSetlistRepository>(scope.get(appDatabaseProvider));
}};

const Provider<SetlistNewSong> setlistNewSongProvider{"setlistNewSong", [](ProviderScope& scope) {
    return std::make_shared<SetlistNewSong>(scope.get(setlistRepositoryProvider));
}};

}  // namespace bramet
