/*
 * Sets up the repository and answers its one-off reads of songs and versions, with the queries
 * themselves left to score_reads. Plain reads run on the main database and deliver through done on
 * the configured context. Single-version viewer reads go through viewerRead instead, and can share
 * one running load: viewerLoadScore registers it in _shared->viewerLoads, and
 * getScoreByIdForViewer joins it when the uuid matches.
 */
#include "features/songs/data/sqlite_score_repository.hpp"

#include "features/songs/data/score_reads.hpp"
#include "features/songs/data/sqlite_score_repository_internal.hpp"

namespace bramet {

SqliteScoreRepository::SqliteScoreRepository(AppDatabase& database, Options options)
    : _database(database), _options(std::move(options)), _shared(std::make_shared<Shared>()) {
    // A caller can pass an empty function over the default, and calling an empty std::function
    // throws, so it is filled in here once.
    if (!_options.clock) _options.clock = &DateTime::nowLocal;
    if (!_options.fileCleanup) _options.fileCleanup = AppFileCleanupService::forAppFolders();
}

SqliteScoreRepository::~SqliteScoreRepository() = default;

void SqliteScoreRepository::getScoreById(std::string uuid, RepositoryDone<std::optional<Score>> done) {
    _database.runThen(
        [uuid = std::move(uuid)](DatabaseSession& session) -> std::optional<Score> {
            auto found = score_reads::readLiveVersions(session, "scores.uuid = ?", {uuid});
            if (found.empty()) return std::nullopt;
            return std::move(found.front());
        },
        std::move(done), _options.context);
}

void SqliteScoreRepository::getAllScores(RepositoryDone<std::vector<Score>> done) {
    _database.runThen([](DatabaseSession& session) { return score_reads::readLiveVersions(session); },
                      std::move(done), _options.context);
}

void SqliteScoreRepository::viewerLoadScore(const std::string& uuid, RepositoryDone<std::optional<Score>> done) {
    auto load = std::make_shared<Shared::ViewerLoad>();
    load->waiters.push_back(std::move(done));
    // Replaces an earlier load of the same uuid; that one still answers its own waiters through
    // the pointer its callback holds.
    _shared->viewerLoads[uuid] = load;
    // Weak, so a running read does not keep the shared state alive; load is captured strongly, so
    // its waiters are still answered afterwards.
    std::weak_ptr<Shared> weak = _shared;
    viewerRead<std::optional<Score>>(
        [uuid](DatabaseSession& session) { return score_reads::loadScoreById(session, uuid); },
        [weak, uuid, load](Outcome<std::optional<Score>> outcome) {
            if (auto shared = weak.lock()) {
                auto it = shared->viewerLoads.find(uuid);
                // The entry may belong to a newer load by now. If load A is replaced by B and A
                // finishes first, the pointers differ and B stays registered.
                if (it != shared->viewerLoads.end() && it->second == load) shared->viewerLoads.erase(it);
            }
            // The entry was removed first, so a waiter that asks for the same uuid again starts a
            // new read instead of joining a finished list.
            auto waiters = std::move(load->waiters);
            for (auto& waiter : waiters) {
                // Every waiter gets the same outcome, a failure included.
                if (waiter) waiter(outcome);
            }
        });
}

void SqliteScoreRepository::getScoreByIdForViewer(std::string uuid, RepositoryDone<std::optional<Score>> done) {
    // A read asked while the single-version stream loads the same version
    // shares that load.
    if (auto it = _shared->viewerLoads.find(uuid); it != _shared->viewerLoads.end()) {
        it->second->waiters.push_back(std::move(done));
        return;
    }
    // This read is not registered in viewerLoads, so two such calls in a row each run their own
    // query.
    viewerRead<std::optional<Score>>(
        [uuid = std::move(uuid)](DatabaseSession& session) { return score_reads::loadScoreById(session, uuid); },
        std::move(done));
}

void SqliteScoreRepository::getVersions(std::string songUuid, RepositoryDone<std::vector<ScoreVersionSummary>> done) {
    _database.runThen(
        [songUuid = std::move(songUuid)](DatabaseSession& session) {
            return score_reads::loadVersions(session, songUuid);
        },
        std::move(done), _options.context);
}

void SqliteScoreRepository::getSong(std::string songUuid, RepositoryDone<std::optional<Song>> done) {
    _database.runThen(
        [songUuid = std::move(songUuid)](DatabaseSession& session) -> std::optional<Song> {
            auto songs = score_reads::songsOf(session, "uuid = ?", {songUuid});
            if (songs.empty()) return std::nullopt;
            return std::move(songs.front());
        },
        std::move(done), _options.context);
}

void SqliteScoreRepository::getAllSongs(RepositoryDone<std::vector<Song>> done) {
    _database.runThen([](DatabaseSession& session) { return score_reads::songsOf(session); }, std::move(done),
                      _options.context);
}

}  // namespace bramet
