// Saving songs and versions.

#include <stdexcept>

#include "features/scores/data/sqlite_score_repository.hpp"
#include "features/scores/data/sqlite_score_repository_internal.hpp"

namespace bramet {

// Placeholders until the save side lands: they answer with an error, never
// with a silent success.
void SqliteScoreRepository::saveScore(Score, RepositoryDone<std::monostate> done) {
    detail::failLater(_options.context, std::move(done), "saveScore is not available yet");
}

void SqliteScoreRepository::restoreSong(Song, RepositoryDone<std::monostate> done) {
    detail::failLater(_options.context, std::move(done), "restoreSong is not available yet");
}

}  // namespace bramet
