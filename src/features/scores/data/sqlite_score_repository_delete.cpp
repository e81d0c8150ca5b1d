// Soft deletion of songs and versions, undo, commit and the tombstone lists.

#include <stdexcept>

#include "features/scores/data/sqlite_score_repository.hpp"
#include "features/scores/data/sqlite_score_repository_internal.hpp"

namespace bramet {

// Placeholders until the deletion side lands: they answer with an error,
// never with a silent success.
void SqliteScoreRepository::deleteVersion(std::string, RepositoryDone<PendingDeletion> done) {
    // The uuid has no name because nothing reads it; only the callback and the context from
    // `_options` are passed on. The message opens with the method's own name, so the error tells
    // which call it answers.
    detail::failLater(_options.context, std::move(done), "deleteVersion is not available yet");
}
void SqliteScoreRepository::deleteScore(std::string, RepositoryDone<std::monostate> done) {
    detail::failLater(_options.context, std::move(done), "deleteScore is not available yet");
}
void SqliteScoreRepository::deleteSong(std::string, RepositoryDone<PendingDeletion> done) {
    detail::failLater(_options.context, std::move(done), "deleteSong is not available yet");
}
// There is one callback for the whole list, so the error answers the request as a whole and not
// song by song.
void SqliteScoreRepository::deleteSongs(std::vector<std::string>, RepositoryDone<std::vector<PendingDeletion>> done) {
    detail::failLater(_options.context, std::move(done), "deleteSongs is not available yet");
}
// The deletion is taken by value and dropped on return; a caller that still needs it must keep its
// own copy.
void SqliteScoreRepository::undoDeletion(PendingDeletion, RepositoryDone<std::monostate> done) {
    detail::failLater(_options.context, std::move(done), "undoDeletion is not available yet");
}
void SqliteScoreRepository::undoDeletions(std::vector<PendingDeletion>, RepositoryDone<std::monostate> done) {
    detail::failLater(_options.context, std::move(done), "undoDeletions is not available yet");
}
void SqliteScoreRepository::commitDeletion(PendingDeletion, RepositoryDone<std::monostate> done) {
    detail::failLater(_options.context, std::move(done), "commitDeletion is not available yet");
}
void SqliteScoreRepository::commitDeletions(std::vector<PendingDeletion>, RepositoryDone<std::monostate> done) {
    detail::failLater(_options.context, std::move(done), "commitDeletions is not available yet");
}
void SqliteScoreRepository::commitAbandonedDeletions(RepositoryDone<std::monostate> done) {
    detail::failLater(_options.context, std::move(done), "commitAbandonedDeletions is not available yet");
}
// An error and not an empty map, which a caller would read as no song having been deleted.
void SqliteScoreRepository::getSongTombstones(RepositoryDone<std::map<std::string, DateTime>> done) {
    detail::failLater(_options.context, std::move(done), "getSongTombstones is not available yet");
}
// Has the same result type as the song list above, so only the message tells their errors apart.
void SqliteScoreRepository::getScoreTombstones(RepositoryDone<std::map<std::string, DateTime>> done) {
    detail::failLater(_options.context, std::move(done), "getScoreTombstones is not available yet");
}

}  // namespace bramet
