#pragma once

// The library song a fetched song page is the same song as (title and artist
// compared as the same-song rule compares them), looked up in one pass of the
// songs table on the database worker: a playlist of 40 songs over a library
// of 10,000 asks 40 times, and none of it may wait on the main loop. Worker
// thread only.

#include <optional>
#include <string_view>

#include "core/data/database/database_session.hpp"
#include "features/songs/domain/models/score.hpp"

namespace bramet {

// The most recently updated live song with the same title and artist, as its
// first version with the song's version count; none when there is none (or
// the title is blank).
std::optional<Score> sameSongIn(DatabaseSession& session, std::string_view title, std::string_view artist);

}  // namespace bramet
