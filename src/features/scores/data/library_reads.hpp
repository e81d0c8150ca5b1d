#pragma once

// The lean reads of the library: flat statements read column by column
// (versions with their songs, tag links, media links), never a version text
// or search text, assembled in memory. The library list, the first page,
// the duration backfill and the search results read through them. Worker
// thread only.

#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/data/database/database_session.hpp"
#include "features/scores/data/library_rows.hpp"

namespace bramet::library_reads {

// Every live version matching `where` (a fixed text of the repository
// starting with "AND", on "s" the version and "so" its song) as a record with
// its song's tags and media links, text versions with unloaded content. An
// unreadable version row is skipped with a warning.
std::vector<Score> readVersions(DatabaseSession& session, std::string_view where = {});

// One record per song over the live songs whose ids `songs` selects (a fixed
// statement of the repository; none: every song), in order of first
// appearance: the version that stands for its song (isMoreRecent) with the
// song's version count, distinct keys, facets and earliest creation. Only
// that version is read whole; the others give their facet, key and creation.
std::vector<Score> readPerSong(DatabaseSession& session, std::optional<std::string_view> songs = std::nullopt);

// The live versions of these ids, each with its song's tags, media links
// and live version count, by id; ids of versions that are gone or unreadable
// are missing. Text versions carry unloaded content. `manyOfAll`: the ids are
// a good part of the library, read in one pass over it instead of looked up.
std::unordered_map<std::int64_t, Score> readVersionsById(DatabaseSession& session,
                                                         const std::vector<std::int64_t>& versionIds,
                                                         bool manyOfAll);

}  // namespace bramet::library_reads
