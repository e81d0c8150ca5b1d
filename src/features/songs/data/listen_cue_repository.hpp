#pragma once

// Listen cues of a version per recording (media URL), stored as one JSON
// row per (version, URL). Main thread: the public members queue their work
// on the main connection and give futures; the session forms run on the
// worker, inside whatever transaction the caller holds.

#include <cstdint>
#include <functional>
#include <future>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/data/database/app_database.hpp"
#include "features/songs/domain/models/listen_cue.hpp"

namespace bramet {

// Media URL to its cues, in row order; URLs without cues are left out.
using ListenCueMap = std::vector<std::pair<std::string, std::vector<ListenCue>>>;

class ListenCueRepository {
public:
    using Clock = std::function<DateTime()>;

    explicit ListenCueRepository(AppDatabase& database, Clock clock = &DateTime::nowLocal);

    std::future<ListenCueMap> allForUuid(std::string scoreUuid);
    // An empty list removes the row of (version, URL).
    std::future<void> save(std::int64_t scoreId, std::string mediaUrl, std::vector<ListenCue> cues);
    // Does nothing when no version row has that uuid (tombstones count).
    std::future<void> saveForUuid(std::string scoreUuid, std::string mediaUrl, std::vector<ListenCue> cues);

    static ListenCueMap allForUuid(DatabaseSession& session, const std::string& scoreUuid);
    static void save(DatabaseSession& session, std::int64_t scoreId, const std::string& mediaUrl,
                     const std::vector<ListenCue>& cues, DateTime now);

private:
    AppDatabase& _database;
    Clock _clock;
};

// Drops the cues of the song's versions whose URL is not kept; an empty set
// drops them all. Runs inside the caller's transaction.
void deleteListenCueOrphans(DatabaseSession& session, std::int64_t songId,
                            const std::set<std::string, std::less<>>& keptUrls);

}  // namespace bramet
