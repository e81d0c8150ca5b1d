#pragma once

// Stores songs the library has never held, each with its first version,
// inside the caller's transaction on the database worker: the same rows, in
// the same order, as SqliteScoreRepository::saveIn writes for such a song,
// without its look-ups for rows a new song cannot have yet (its song and
// version rows, old tag and media links, listen cues). What every song looks
// up alike (its collection, the rows of its tags) is looked up once per
// writer, so a writer lives for one transaction. Worker thread only.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>

#include "core/data/database/app_tables.hpp"
#include "core/data/database/database_session.hpp"
#include "features/songs/data/sqlite_score_repository.hpp"

namespace bramet {

class NewSongWriter {
public:
    explicit NewSongWriter(DatabaseSession& session) : _session(session) {}

    // The song and version uuids of `score` must be new: a stored one fails
    // the insert (and so the caller's transaction). Gives the version's row id.
    std::int64_t insert(const Score& score, const SqliteScoreRepository::Clock& clock);
    // The same with the version row versionRowOf(score) gave.
    std::int64_t insert(const Score& score, const SqliteScoreRepository::Clock& clock,
                        ScoresTableCompanion versionRow);

    // The version row `insert` stores for `score`, all but its song's row id.
    // It depends on the score alone (its search text is most of the work), so
    // a caller may make it on any thread before the writes.
    static ScoresTableCompanion versionRowOf(const Score& score);

private:
    std::int64_t collectionIdFor(const std::optional<std::string>& collectionUuid);
    void linkTags(std::int64_t songId, const std::vector<std::string>& tagUuids);

    DatabaseSession& _session;
    std::map<std::optional<std::string>, std::int64_t> _collectionIds;
    std::unordered_map<std::string, std::optional<std::int64_t>> _tagIds;
};

}  // namespace bramet
