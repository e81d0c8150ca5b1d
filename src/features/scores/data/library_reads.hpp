#pragma once

// The lean reads of the library: flat statements read column by column
// (versions with their songs, tag links, media links), never a version text
// or search text, assembled in memory. The library list, the first page,
// the duration backfill and the search results read through them. Worker
// thread only.

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/data/database/database_session.hpp"
#include "core/data/database/row_view.hpp"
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

// The records of the live versions whose ids `placeOf` maps to a place,
// each handed with its place to `put` (in no particular order), with their
// songs' tags and media links and the live version count in `versionCounts`
// (1 when missing); text versions carry unloaded content. Each song must
// have one version at most among them. `wholeLibrary`: they are a good part
// of the library, which is then read in one pass (versions, tags, links)
// instead of looked up by id. An unreadable version is skipped with a
// warning.
void readRecordsAt(DatabaseSession& session, const std::unordered_map<std::int64_t, std::size_t>& placeOf,
                   const std::unordered_map<std::int64_t, int>& versionCounts, bool wholeLibrary,
                   const std::function<void(std::size_t, Score)>& put);

}  // namespace bramet::library_reads
