#pragma once

// The statements shared by the save and the deletion side of the score
// repository, run inside the caller's transaction on the database worker.
// Worker thread only.

#include <cstdint>
#include <string>

#include "core/data/database/database_session.hpp"
#include "core/domain/date_time.hpp"

namespace bramet::score_writes {

// Stamps the song with `at` when none of its versions is live any more (a
// song already stamped keeps its instant); its links stay until the deletion
// is committed. True when the song has no live version left.
bool retireSongIfEmpty(DatabaseSession& session, std::int64_t songId, const DateTime& at);

// Whether any media link row, of any song in any state, still has this url:
// a local audio file is deleted only when none does.
bool isAudioPathStillReferenced(DatabaseSession& session, const std::string& path);

}  // namespace bramet::score_writes
