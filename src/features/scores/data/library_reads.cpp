/*
 * Builds score records in memory from flat rows instead of asking per song. One statement,
 * kVersions, joins each live version to its live song, while tag and media links are read apart
 * into maps keyed by song id and attached by relationOf. Relations are read before the version
 * rows, except when looking up by id, where the song ids first have to come out of the rows. Each
 * version row is converted inside its own try, so a failing one costs that row and not the read.
 */
#include "features/scores/data/library_reads.hpp"

#include <algorithm>
#include <deque>
#include <string>

#include "core/data/database/row_view.hpp"
#include "core/data/database/sql_lists.hpp"
#include "core/logging/app_logger.hpp"
#include "features/scores/data/score_row_mapper.hpp"

namespace bramet::library_reads {

namespace {

// Columns by their place; the readers below index them.
constexpr std::string_view kVersions =
    "SELECT s.uuid, s.song_id, s.version_label, s.instrument, s.musical_key, s.bpm, s.duration_sec,"
    " s.time_signature, s.notes, s.source_url, s.content_type, s.pdf_local_path, s.pdf_remote_url,"
    " s.created_at, s.updated_at, s.last_accessed_at, s.has_tab, so.uuid, so.title, so.artist,"
    " so.cover_art_path, so.booklet_number, so.rights_society, so.ccli, c.uuid, s.id"
    " FROM scores s JOIN songs so ON so.id = s.song_id LEFT JOIN collections c ON c.id = so.collection_id"
    " WHERE s.deleted_at IS NULL AND so.deleted_at IS NULL";

// Must follow the select list of kVersions one for one, from kUuid at 0 to kId at 25. A column
// added in the middle of the text, say after has_tab (16), shifts so.uuid and all that follow, so
// it needs its enumerator at the same place.
enum Column : int {
    kUuid = 0, kSongId, kVersionLabel, kInstrument, kMusicalKey, kBpm, kDurationSec, kTimeSignature, kNotes,
    kSourceUrl, kContentType, kPdfLocalPath, kPdfRemoteUrl, kCreatedAt, kUpdatedAt, kLastAccessedAt, kHasTab,
    kSongUuid, kTitle, kArtist, kCoverArtPath, kBookletNumber, kRightsSociety, kCcli, kCollectionUuid, kId,
};

// For columns of the scores table only, since the table name is fixed here; rowOf reads the song
// and collection columns from the row directly.
std::optional<std::string> text(const RowView& row, int i, std::string_view column) {
    return row.optional<std::string>(i, "scores", column);
}

// Reads 64 bits and narrows without a range check. NULL stays none and does not become 0, so an
// unknown tempo or duration can be told from a stored zero.
std::optional<int> number(const RowView& row, int i, std::string_view column) {
    auto value = row.optional<std::int64_t>(i, "scores", column);
    if (!value) return std::nullopt;
    return static_cast<int>(*value);
}

// The whole row, without tags and media links.
LibraryRow rowOf(const RowView& row) {
    // Callers run this inside their per-row try, where a failed read is logged and skipped. The
    // version's own id (kId) is not part of LibraryRow, so readRecordsAt has to read it from the
    // row itself. The collection comes from a LEFT JOIN, hence its uuid is optional even though
    // the song's is required.
    return LibraryRow{
        .uuid = row.required<std::string>(kUuid, "scores", "uuid"),
        .songId = row.required<std::int64_t>(kSongId, "scores", "song_id"),
        .versionLabel = text(row, kVersionLabel, "version_label"),
        .instrument = text(row, kInstrument, "instrument"),
        .musicalKey = text(row, kMusicalKey, "musical_key"),
        .bpm = number(row, kBpm, "bpm"),
        .durationSec = number(row, kDurationSec, "duration_sec"),
        .timeSignature = text(row, kTimeSignature, "time_signature"),
        .notes = text(row, kNotes, "notes"),
        .sourceUrl = text(row, kSourceUrl, "source_url"),
        .contentType = row.requiredEnum<ScoreContentType>(kContentType, "scores", "content_type"),
        .pdfLocalPath = text(row, kPdfLocalPath, "pdf_local_path"),
        .pdfRemoteUrl = text(row, kPdfRemoteUrl, "pdf_remote_url"),
        .createdAt = toTimePoint(row.required<DateTime>(kCreatedAt, "scores", "created_at")),
        .updatedAt = toTimePoint(row.required<DateTime>(kUpdatedAt, "scores", "updated_at")),
        .lastAccessedAt = toTimePoint(row.optional<DateTime>(kLastAccessedAt, "scores", "last_accessed_at")),
        .hasTab = row.optional<std::int64_t>(kHasTab, "scores", "has_tab"),
        .songUuid = row.required<std::string>(kSongUuid, "songs", "uuid"),
        .title = row.required<std::string>(kTitle, "songs", "title"),
        .artist = row.optional<std::string>(kArtist, "songs", "artist"),
        .coverArtPath = row.optional<std::string>(kCoverArtPath, "songs", "cover_art_path"),
        .bookletNumber = row.optional<std::string>(kBookletNumber, "songs", "booklet_number"),
        .rightsSociety = row.optional<std::string>(kRightsSociety, "songs", "rights_society"),
        .ccli = row.optional<std::string>(kCcli, "songs", "ccli"),
        .collectionUuid = row.optional<std::string>(kCollectionUuid, "collections", "uuid"),
    };
}

void warnSkipped(const std::exception& e) {
    // One unreadable row must not empty the library list.
    AppLogger::warning(std::string("Riga della libreria saltata: ") + e.what(), "Database");
}

// Tag uuids and media links by song id, of the songs `filter` selects (an
// "IN (...)" text on the song id, or empty for every song).
struct Relations {
    // In order of tag id. A song without tags has no entry at all.
    std::unordered_map<std::int64_t, std::vector<std::string>> tags;
    // In order of position, then of link id when two links share a position.
    std::unordered_map<std::int64_t, std::vector<ScoreMediaLink>> media;
};

// Appends to `out` without clearing it, so it can run once per slice of song ids. The slices must
// not share a song, or its links would be added twice. The filter goes into both statements and
// `args` is bound to each of them, so its placeholders must suit both.
void readRelations(DatabaseSession& session, Relations& out, std::string_view filter = {},
                   const std::vector<SqlValue>& args = {}) {
    // The inner join drops a link whose tag row is gone.
    std::string tagLinks = "SELECT st.song_id, t.uuid FROM song_tags st JOIN tags t ON t.id = st.tag_id";
    // Neither of these statements has a condition of its own, so the filter opens with WHERE;
    // additions to kVersions, which already ends in conditions, start with AND.
    if (!filter.empty()) tagLinks += " WHERE st.song_id " + std::string(filter);
    tagLinks += " ORDER BY st.song_id, st.tag_id";
    std::string links = "SELECT song_id, kind, url, label, position FROM song_media_links";
    if (!filter.empty()) links += " WHERE song_id " + std::string(filter);
    links += " ORDER BY song_id, position, id";

    // Unlike version rows, link rows have no try of their own here: a failed read is not turned
    // into a skipped link.
    session.forEachRow(tagLinks, args, [&](const RowView& row) {
        out.tags[row.required<std::int64_t>(0, "song_tags", "song_id")].push_back(
            row.required<std::string>(1, "tags", "uuid"));
    });
    session.forEachRow(links, args, [&](const RowView& row) {
        out.media[row.required<std::int64_t>(0, "song_media_links", "song_id")].push_back(ScoreMediaLink{
            .kind = row.requiredEnum<ScoreMediaKind>(1, "song_media_links", "kind"),
            .url = row.required<std::string>(2, "song_media_links", "url"),
            .label = row.optional<std::string>(3, "song_media_links", "label"),
            .position = static_cast<int>(row.required<std::int64_t>(4, "song_media_links", "position"))});
    });
}

// The song's relations, moved out when `take` (each song is asked once).
template <typename T>
std::vector<T> relationOf(std::unordered_map<std::int64_t, std::vector<T>>& map, std::int64_t songId, bool take) {
    // With `take` the list is moved out and its entry stays behind empty, so a second request for
    // the same song would get no tags or links. Without it the caller gets a copy.
    auto it = map.find(songId);
    if (it == map.end()) return {};
    return take ? std::move(it->second) : it->second;
}

// A version's facet from its columns, without reading the rest of the row.
VersionFacet facetOf(const RowView& row) {
    // The cast carries the number of the content type over to the content kind, so both enums must
    // keep the same values in the same order. The tab flag is true for a stored 1 alone; NULL and
    // 0 both give false. LibraryRow::facet makes the same mapping from a whole row, and the two
    // must agree.
    auto type = row.requiredEnum<ScoreContentType>(kContentType, "scores", "content_type");
    return VersionFacet{.uuid = row.required<std::string>(kUuid, "scores", "uuid"),
                        .label = text(row, kVersionLabel, "version_label"),
                        .kind = static_cast<ScoreContentKind>(static_cast<int>(type)),
                        .hasTab = row.optional<std::int64_t>(kHasTab, "scores", "has_tab") == std::int64_t{1},
                        .instrument = text(row, kInstrument, "instrument")};
}

}  // namespace

// `where` narrows the versions only; the relations are still read for the whole library.
std::vector<Score> readVersions(DatabaseSession& session, std::string_view where) {
    Relations relations;
    readRelations(session, relations);
    std::string versions(kVersions);
    if (!where.empty()) versions += " " + std::string(where);
    std::vector<Score> out;
    session.forEachRow(versions, {}, [&](const RowView& row) {
        try {
            LibraryRow lib = rowOf(row);
            // Copied, not taken: a song with three versions comes by three times, and taking its
            // tags at the first would leave the other two without.
            lib.tagUuids = relationOf(relations.tags, lib.songId, false);
            lib.mediaLinks = relationOf(relations.media, lib.songId, false);
            out.push_back(std::move(lib).toScore());
        } catch (const std::exception& e) {
            warnSkipped(e);
        }
    });
    return out;
}

// `songs` is pasted inside IN (...) in the relation statements and again in the version statement,
// with no arguments bound, so it must be a complete statement yielding one column of song ids.
std::vector<Score> readPerSong(DatabaseSession& session, std::optional<std::string_view> songs) {
    Relations relations;
    if (songs) {
        readRelations(session, relations, "IN (" + std::string(*songs) + ")");
    } else {
        readRelations(session, relations);
    }
    std::string versions(kVersions);
    if (songs) versions += " AND so.id IN (" + std::string(*songs) + ")";

    // What is gathered for one song while its versions go by. `representative` is the one row held
    // whole, `count` covers the versions that could be read, and `keys` holds distinct non-empty
    // keys in order of first appearance.
    struct Group {
        LibraryRow representative;
        int count = 0;
        std::vector<std::string> keys;
        std::vector<VersionFacet> facets;
        Score::TimePoint earliest;
    };
    // A deque: growing never moves (and briefly doubles) what is held, and
    // each group goes as soon as its record is made.
    std::deque<Group> groups;
    // Song id to index in `groups`. The indexes hold because groups are only appended while rows
    // are read.
    std::unordered_map<std::int64_t, std::size_t> bySong;
    session.forEachRow(versions, {}, [&](const RowView& row) {
        try {
            // All that the group needs from this row is read before the group changes, and rowOf
            // below also runs before its result is stored. A row that fails therefore leaves no
            // half-counted version and no empty group behind.
            auto songId = row.required<std::int64_t>(kSongId, "scores", "song_id");
            auto created = toTimePoint(row.required<DateTime>(kCreatedAt, "scores", "created_at"));
            auto accessed = toTimePoint(row.optional<DateTime>(kLastAccessedAt, "scores", "last_accessed_at"));
            VersionFacet facet = facetOf(row);
            // A view into the row, turned into a string below only when the key is new to the
            // song.
            auto key = row.textView(kMusicalKey);
            auto found = bySong.find(songId);
            if (found == bySong.end()) {
                Group group{.representative = rowOf(row), .earliest = created};
                // The index is taken before the push, so it is the place the new group is about to
                // get.
                found = bySong.emplace(songId, groups.size()).first;
                groups.push_back(std::move(group));
            } else {
                Group& group = groups[found->second];
                const LibraryRow& holder = group.representative;
                // Only a version that takes over is read whole. One that loses here gives just its
                // facet, key and creation time, so trouble in its other columns goes unnoticed and
                // it still counts.
                if (isMoreRecent(accessed, created, holder.lastAccessedAt, holder.createdAt)) {
                    group.representative = rowOf(row);
                }
                // Covers versions that never represent the song, so the song's creation time does
                // not depend on which one was chosen.
                group.earliest = std::min(group.earliest, created);
            }
            // New and known songs meet here: the first version raises the count from 0 to 1 and
            // adds its own key and facet.
            Group& group = groups[found->second];
            ++group.count;
            if (key && !key->empty() && std::find(group.keys.begin(), group.keys.end(), *key) == group.keys.end()) {
                group.keys.emplace_back(*key);
            }
            group.facets.push_back(std::move(facet));
        } catch (const std::exception& e) {
            warnSkipped(e);
        }
    });

    // Removing groups from the front below would make these indexes wrong; the map is done with,
    // so its memory goes first.
    bySong = {};
    std::vector<Score> out;
    out.reserve(groups.size());
    while (!groups.empty()) {
        Group& group = groups.front();
        LibraryRow& row = group.representative;
        // Taking is right here because each song has exactly one group.
        row.tagUuids = relationOf(relations.tags, row.songId, true);
        row.mediaLinks = relationOf(relations.media, row.songId, true);
        out.push_back(std::move(row).toScore({.songCreatedAt = group.earliest,
                                              .versionCount = group.count,
                                              .versionFacets = std::move(group.facets),
                                              .versionKeys = std::move(group.keys)}));
        // Ends the life of `group` and `row`, which refer to the front element, so it must stay
        // the last step.
        groups.pop_front();
    }
    return out;
}

// Two ways to the same records: one pass over the library that picks the wanted ids, or lookups by
// id in slices. Both move the tags and links out of the maps, which is why a song may have only
// one version among the wanted ones.
void readRecordsAt(DatabaseSession& session, const std::unordered_map<std::int64_t, std::size_t>& placeOf,
                   const std::unordered_map<std::int64_t, int>& versionCounts, bool wholeLibrary,
                   const std::function<void(std::size_t, Score)>& put) {
    if (placeOf.empty()) return;
    auto countOf = [&](std::int64_t songId) {
        auto count = versionCounts.find(songId);
        // A song absent from the counts has at least the version being read, hence 1.
        return count == versionCounts.end() ? 1 : count->second;
    };
    if (wholeLibrary) {
        // Each record is made as its row goes by: no row is held.
        Relations relations;
        readRelations(session, relations);
        session.forEachRow(kVersions, {}, [&](const RowView& row) {
            try {
                auto at = placeOf.find(row.required<std::int64_t>(kId, "scores", "id"));
                // Checked on the id alone, before rowOf, so versions nobody asked for cost a
                // single column read.
                if (at == placeOf.end()) return;
                LibraryRow lib = rowOf(row);
                lib.tagUuids = relationOf(relations.tags, lib.songId, true);
                lib.mediaLinks = relationOf(relations.media, lib.songId, true);
                const int count = countOf(lib.songId);
                // `put` runs inside the try, so a std::exception thrown by it is also logged as a
                // skipped row; in the lookup by id it runs outside.
                put(at->second, std::move(lib).toScore({.versionCount = count}));
            } catch (const std::exception& e) {
                warnSkipped(e);
            }
        });
        return;
    }
    std::vector<std::int64_t> ids;
    ids.reserve(placeOf.size());
    for (const auto& [id, place] : placeOf) ids.push_back(id);
    // The map yields its ids in no fixed order; sorting gives the statements the same ids in the
    // same order each time.
    std::sort(ids.begin(), ids.end());
    std::vector<std::pair<std::size_t, LibraryRow>> rows;
    // Each id takes one bound parameter and SQLite limits how many a statement may have, so the
    // ids go in slices.
    sql::forEachChunk(ids, [&](const std::vector<std::int64_t>& slice) {
        session.forEachRow(std::string(kVersions) + " AND s.id IN (" + sql::placeholders(slice.size()) + ")",
                           sql::idArgs(slice), [&](const RowView& row) {
                               try {
                                   auto at = placeOf.find(row.required<std::int64_t>(kId, "scores", "id"));
                                   // The row waits with its place, because its song's tags and
                                   // links cannot be read until the song ids are known.
                                   if (at != placeOf.end()) rows.emplace_back(at->second, rowOf(row));
                               } catch (const std::exception& e) {
                                   warnSkipped(e);
                               }
                           });
    });
    Relations relations;
    std::vector<std::int64_t> songIds;
    songIds.reserve(rows.size());
    for (const auto& [place, row] : rows) songIds.push_back(row.songId);
    // Without the removal of duplicates a song could fall into two slices and get its links twice.
    sql::forEachChunk(sql::withoutDuplicates(songIds), [&](const std::vector<std::int64_t>& slice) {
        readRelations(session, relations, "IN (" + sql::placeholders(slice.size()) + ")", sql::idArgs(slice));
    });
    for (auto& [place, row] : rows) {
        row.tagUuids = relationOf(relations.tags, row.songId, true);
        row.mediaLinks = relationOf(relations.media, row.songId, true);
        const int count = countOf(row.songId);
        // Called in the order the rows came back, so the place and not the sequence of calls says
        // where a record belongs.
        put(place, std::move(row).toScore({.versionCount = count}));
    }
}

}  // namespace bramet::library_reads
