#pragma once

// The library housekeeping of every start: first the deletions an earlier
// run stamped but never committed are finished, then PDF and audio copies no row names
// (older than a day) are removed, then expired tombstones are purged and the
// texts of deleted versions emptied. Each stage logs its own
// outcome with the tag "Database"; a failure is a warning and the next
// stage runs anyway. Main thread; nothing needs to wait for it.

#include <chrono>
#include <functional>

#include "core/data/services/tombstone_purge_service.hpp"
#include "features/songs/data/sqlite_score_repository.hpp"

namespace bramet {

// A copy younger than this may belong to a draft being edited right now.
inline constexpr std::chrono::seconds kUnnamedCopyGrace = std::chrono::hours(24);

// `finished` (optional) runs on the repository's main context once every
// stage is over. The repository and its database must outlive the job.
void runLibraryStartupMaintenance(SqliteScoreRepository& repository, TombstonePurgeService purgeService,
                                  std::function<void()> finished = {});

}  // namespace bramet
