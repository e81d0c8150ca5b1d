#pragma once

// The lean reads of the library: flat statements read column by column
// (versions with their songs, tag links, media links), never a version text
// or search text, assembled in memory. The library list, the first page,
// the duration backfill and the search results read through them. Worker
// thread only.

#include <cstdint>
#include <deque>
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

// The live versions with the columns libraryRowOf reads and, after them, the
// stored search text (never the version text), for a search that ranks and
// reads in one pass.
const std::string& searchableVersionsSql();
namespace column {
inline constexpr int uuid = 0, songId = 1, versionLabel = 2, lastAccessedAt = 15, title = 18, artist = 19, id = 25,
                     searchText = 26;
}
// The row of searchableVersionsSql as a lean row without tags and links.
// Throws StorageError for an unreadable row.
LibraryRow libraryRowOf(const RowView& row);

// Records of these rows in their order, with their songs' tags and media
// links and the live version count in `versionCounts` (1 when missing); text
// versions carry unloaded content. `manyOfAll`: the rows are a good part of
// the library, whose tags and links are then read in one pass instead of
// looked up by song.
std::vector<Score> recordsOf(DatabaseSession& session, std::deque<LibraryRow> rows,
                             const std::unordered_map<std::int64_t, int>& versionCounts, bool manyOfAll);

}  // namespace bramet::library_reads
