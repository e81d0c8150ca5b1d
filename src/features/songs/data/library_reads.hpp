#pragma once

// The lean reads of the library: flat statements read column by column
// (versions with their songs, tag links, media links), never a version text,
// assembled in memory. The library list, the first page, the duration
// backfill and the search results read through them. Worker thread only.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/data/database/database_session.hpp"
#include "core/data/database/row_view.hpp"
#include "features/songs/data/library_rows.hpp"

namespace bramet::library_reads {

// Every live version matching `where` (a fixed text of the repository
// starting with "AND", on "s" the version and "so" its song) as a record with
// its song's tags and media links, text versions with unloaded content. An
// unreadable version row is skipped with a warning.
std::vector<Score> readVersions(DatabaseSession& session, std::string_view where = {});

// One record per song over the live songs whose ids `songs` selects (a fixed
// statement of the repository; none: every song), in song id order: the
// version that stands for its song (isMoreRecent) with the song's version
// count, distinct keys, facets and earliest creation. Only that version is
// read whole; the others give their facet, key and creation.
std::vector<Score> readPerSong(DatabaseSession& session, std::optional<std::string_view> songs = std::nullopt);

// ---- the pieces, for reads that pick their own versions -------------------

// The columns of the statement below, by place.
enum VersionColumn : int {
    kUuid = 0, kSongId, kVersionLabel, kInstrument, kMusicalKey, kBpm, kDurationSec, kTimeSignature, kNotes,
    kSourceUrl, kContentType, kPdfLocalPath, kPdfRemoteUrl, kCreatedAt, kUpdatedAt, kLastAccessedAt, kHasTab,
    kSongUuid, kTitle, kArtist, kCoverArtPath, kBookletNumber, kRightsSociety, kCcli, kCollectionUuid, kId,
    kFirstExtra,  // the first of the caller's own columns
};

// Every live version with its song, song after song (the versions of a song
// together, by row id), with `extra` (columns of "s" and "so") after the
// record's own columns, from kFirstExtra on.
std::string liveVersionsBySong(std::string_view extra);

// The record's fields of one row of that statement, without tags and media
// links; an unreadable value throws.
LibraryRow rowOf(const RowView& row);

// The rows of the live versions with these ids (any order), each handed
// with its id to `put`, in no particular order; an unreadable row is skipped
// with a warning.
void forEachRowWithId(DatabaseSession& session, std::vector<std::int64_t> ids,
                      const std::function<void(std::int64_t, LibraryRow)>& put);

// The tag uuids and media links of songs, read by flat statements and held
// in song id order. Asked for songs in ascending order, it walks its lists
// once.
class SongRelations {
public:
    static SongRelations ofEverySong(DatabaseSession& session);
    // `songIds` in any order, each once.
    static SongRelations ofSongs(DatabaseSession& session, std::vector<std::int64_t> songIds);
    // The songs whose ids `songs` selects (a fixed statement of the repository).
    static SongRelations ofSongsSelectedBy(DatabaseSession& session, std::string_view songs);

    // Gives `row` its song's tags and links; `take` moves the links out, for
    // a read that asks once per song.
    void attachTo(LibraryRow& row, bool take);

private:
    void readTags(DatabaseSession& session);
    void read(DatabaseSession& session, std::string_view filter, const std::vector<SqlValue>& args);

    std::vector<std::pair<std::int64_t, std::string>> _tagUuids;  // by tag id
    std::vector<std::pair<std::int64_t, std::int64_t>> _tags;     // song id, tag id
    std::vector<std::pair<std::int64_t, ScoreMediaLink>> _media;  // song id, link
    std::size_t _tagsAt = 0;                                      // where the last song asked ended
    std::size_t _mediaAt = 0;
};

}  // namespace bramet::library_reads
