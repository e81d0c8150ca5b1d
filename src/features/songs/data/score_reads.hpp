#pragma once

// The statements shared by every read of the score repository that returns
// full versions, run on the database worker with its session. Live means
// deleted_at NULL on the version and on its song. Worker thread only.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/data/database/database_session.hpp"
#include "core/data/database/sql_lists.hpp"
#include "features/songs/domain/models/score.hpp"
#include "features/songs/domain/models/score_version_summary.hpp"
#include "features/songs/domain/models/song.hpp"

namespace bramet::score_reads {

// The live versions of every collection with their songs and collections:
// "SELECT <columns> FROM scores JOIN songs ... LEFT JOIN collections ...
// WHERE <live> [AND where] [tail]". The columns carry table-prefixed labels
// ("scores.uuid", "songs.title", "collections.uuid"). `where` and `tail` are
// fixed texts of the repository, never user input.
std::string liveVersionsSql(std::string_view where = {}, std::string_view tail = {});

// The same rows without the texts: text versions read as unloaded content
// (the song screen reads the text when it opens one), no search text.
std::string liveVersionsWithoutTextsSql(std::string_view where = {}, std::string_view tail = {});

// Rows of liveVersionsSql to full records: tags, media links and the live
// version count of each song, looked up after the main statement.
std::vector<Score> hydrate(DatabaseSession& session, const std::vector<ResultRow>& rows);
std::vector<Score> readLiveVersions(DatabaseSession& session, std::string_view where = {},
                                    const std::vector<SqlValue>& args = {}, std::string_view tail = {});

// Uuid, song title and song artist of every live version, oldest version
// first: all a title lookup needs, without the texts and joins of a full read.
struct VersionTitle {
    std::string uuid;
    std::string title;
    std::optional<std::string> artist;
};
std::vector<VersionTitle> readLiveVersionTitles(DatabaseSession& session);

std::map<std::int64_t, std::vector<std::string>> tagUuidsFor(DatabaseSession& session,
                                                             const std::vector<std::int64_t>& songIds);
std::map<std::int64_t, std::vector<ScoreMediaLink>> mediaLinksFor(DatabaseSession& session,
                                                                  const std::vector<std::int64_t>& songIds);
std::map<std::int64_t, int> versionCountsFor(DatabaseSession& session, const std::vector<std::int64_t>& songIds);

// One statement with the tag and media link joins and the version count,
// grouped back to one record per version in first-seen order.
std::string scoresWithRelationsSql(std::string_view where = {}, std::string_view tail = {});
std::vector<Score> groupScores(const std::vector<ResultRow>& rows);

std::optional<Score> loadScoreById(DatabaseSession& session, const std::string& uuid);
std::vector<ScoreVersionSummary> loadVersions(DatabaseSession& session, const std::string& songUuid);
// Live songs matching `where` (a condition on "songs", may be empty).
std::vector<Song> songsOf(DatabaseSession& session, std::string_view where = {},
                          const std::vector<SqlValue>& args = {});

// The id-list helpers, under the names the repository files use.
using sql::forEachChunk;
using sql::idArgs;
using sql::kIdChunk;
using sql::placeholders;
using sql::withoutDuplicates;

}  // namespace bramet::score_reads
