/*
 * Reads versions, tag links and media links with flat statements and puts them together in memory.
 * readVersions and readPerSong first load the tags and links into a SongRelations, then turn each
 * version row into a LibraryRow, let attachTo add its song's part and make a Score of it. The
 * relation lists must stay in song id order, because attachTo finds a song by walking on from the
 * previous one or by binary search. A version row that throws is logged and skipped, while the tag
 * and link reads have no such catch.
 */
#include "features/songs/data/library_reads.hpp"

#include <algorithm>
#include <string>

#include "core/data/database/row_view.hpp"
#include "core/data/database/sql_lists.hpp"
#include "core/logging/app_logger.hpp"
#include "features/songs/data/score_row_mapper.hpp"

namespace bramet::library_reads {

namespace {

// Columns by their place (VersionColumn).
constexpr std::string_view kVersionColumns =
    "SELECT s.uuid, s.song_id, s.version_label, s.instrument, s.musical_key, s.bpm, s.duration_sec,"
    " s.time_signature, s.notes, s.source_url, s.content_type, s.pdf_local_path, s.pdf_remote_url,"
    " s.created_at, s.updated_at, s.last_accessed_at, s.has_tab, so.uuid, so.title, so.artist,"
    " so.cover_art_path, so.booklet_number, so.rights_society, so.ccli, c.uuid, s.id";
// The left join keeps versions whose song is in no collection, with a null collection uuid; a
// version whose song is gone or deleted drops out. The text ends inside the WHERE clause, so a
// further condition is appended as "AND ..." and has to come before kBySong.
constexpr std::string_view kVersionsFrom =
    " FROM scores s JOIN songs so ON so.id = s.song_id LEFT JOIN collections c ON c.id = so.collection_id"
    " WHERE s.deleted_at IS NULL AND so.deleted_at IS NULL";
// The live versions are scanned through their index on the song id, which
// already gives this order: asking for it costs no sort, and it lets a read
// take each song whole, its versions together, without a map of songs.
constexpr std::string_view kBySong = " ORDER BY s.song_id, s.id";

std::optional<std::string> text(const RowView& row, int i, std::string_view column) {
    return row.optional<std::string>(i, "scores", column);
}

// Read as 64 bits and narrowed to int; a null column stays empty instead of becoming 0.
std::optional<int> number(const RowView& row, int i, std::string_view column) {
    auto value = row.optional<std::int64_t>(i, "scores", column);
    if (!value) return std::nullopt;
    return static_cast<int>(*value);
}

Score::TimePoint createdOf(const RowView& row) {
    return toTimePoint(row.required<DateTime>(kCreatedAt, "scores", "created_at"));
}

std::optional<Score::TimePoint> accessedOf(const RowView& row) {
    return toTimePoint(row.optional<DateTime>(kLastAccessedAt, "scores", "last_accessed_at"));
}

// The whole row, without tags and media links; the two times the caller
// has already read are not read again.
LibraryRow rowOf(const RowView& row, Score::TimePoint created, std::optional<Score::TimePoint> accessed) {
    // The places come from VersionColumn, so a column added to kVersionColumns needs the same
    // place in that enum, or the fields after it read the wrong column. hasTab is kept as the
    // stored number; facet later compares it with 1.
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
        .createdAt = created,
        .updatedAt = toTimePoint(row.required<DateTime>(kUpdatedAt, "scores", "updated_at")),
        .lastAccessedAt = accessed,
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

// Called from catch blocks inside the row callbacks, so the exception ends at its own row and the
// statement goes on with the next one.
void warnSkipped(const std::exception& e) {
    // One unreadable row must not empty the library list.
    AppLogger::warning(std::string("Riga della libreria saltata: ") + e.what(), "Database");
}

// A version's facet from its columns, without reading the rest of the row.
VersionFacet facetOf(const RowView& row) {
    auto type = row.requiredEnum<ScoreContentType>(kContentType, "scores", "content_type");
    // The kind is converted by number, so ScoreContentKind has to keep the values of
    // ScoreContentType at the same numbers. A tab counts only when the column is 1; null and 0
    // both give false.
    return VersionFacet{.uuid = row.required<std::string>(kUuid, "scores", "uuid"),
                        .label = text(row, kVersionLabel, "version_label"),
                        .kind = static_cast<ScoreContentKind>(static_cast<int>(type)),
                        .hasTab = row.optional<std::int64_t>(kHasTab, "scores", "has_tab") == std::int64_t{1},
                        .instrument = text(row, kInstrument, "instrument")};
}

// Where the pairs of `songId` begin and end in `flat` (pairs in song id
// order). `at` is where the previous song's pairs ended: songs asked in
// ascending order start there, so a read that goes song after song walks
// the list once; any other song is looked up.
template <typename T>
std::pair<std::size_t, std::size_t> rangeOf(const std::vector<std::pair<std::int64_t, T>>& flat,
                                            std::int64_t songId, std::size_t& at) {
    auto from = flat.begin();
    // Starting at `at` is right only if the pair before it belongs to a smaller song, since then
    // nothing of `songId` is left behind. With song ids 1, 1, 3, 7 and `at` 2 after song 1, asking
    // for 3 starts at 2. Asking for 1 again fails the test and starts from 0.
    if (at <= flat.size() && (at == 0 || flat[at - 1].first < songId)) from += static_cast<std::ptrdiff_t>(at);
    // A few single steps pass over the pairs of songs that were not asked for. If eight are not
    // enough, the binary search covers the rest, so a long gap is not walked pair by pair.
    for (int step = 0; step < 8 && from != flat.end() && from->first < songId; ++step) ++from;
    if (from != flat.end() && from->first < songId) {
        from = std::lower_bound(from, flat.end(), songId, [](const auto& pair, std::int64_t id) { return pair.first < id; });
    }
    // A song without pairs gives an empty range. In 1, 1, 3, 7 song 2 gives 2 to 2, and `at` stays
    // at 2, where song 3 begins.
    auto to = from;
    while (to != flat.end() && to->first == songId) ++to;
    at = static_cast<std::size_t>(to - flat.begin());
    return {static_cast<std::size_t>(from - flat.begin()), at};
}

}  // namespace

// `extra` is given without a leading comma. It goes after s.id, so the record's own columns keep
// their places and rowOf works on these rows too.
std::string liveVersionsBySong(std::string_view extra) {
    std::string sql(kVersionColumns);
    if (!extra.empty()) sql.append(", ").append(extra);
    sql.append(kVersionsFrom).append(kBySong);
    return sql;
}

LibraryRow rowOf(const RowView& row) { return rowOf(row, createdOf(row), accessedOf(row)); }

void forEachRowWithId(DatabaseSession& session, std::vector<std::int64_t> ids,
                      const std::function<void(std::int64_t, LibraryRow)>& put) {
    std::sort(ids.begin(), ids.end());
    const std::string versions = std::string(kVersionColumns) + std::string(kVersionsFrom) + " AND s.id IN (";
    // One statement is run per slice, which bounds the number of placeholders in each. Ids of
    // deleted or unknown versions match no row, so `put` may be called fewer times than there are
    // ids.
    sql::forEachChunk(ids, [&](const std::vector<std::int64_t>& slice) {
        session.forEachRow(versions + sql::placeholders(slice.size()) + ")", sql::idArgs(slice),
                           [&](const RowView& row) {
                               try {
                                   auto id = row.required<std::int64_t>(kId, "scores", "id");
                                   // `put` runs inside the try as well: an exception it throws is
                                   // logged as a skipped row and does not reach the caller.
                                   put(id, rowOf(row));
                               } catch (const std::exception& e) {
                                   warnSkipped(e);
                               }
                           });
    });
}

SongRelations SongRelations::ofEverySong(DatabaseSession& session) {
    SongRelations out;
    out.readTags(session);
    // An empty filter leaves the WHERE clause out, so the links of all songs are read, those of
    // deleted songs included; attachTo steps over the ones nobody asks for.
    out.read(session, {}, {});
    return out;
}

SongRelations SongRelations::ofSongs(DatabaseSession& session, std::vector<std::int64_t> songIds) {
    SongRelations out;
    // Without ids there is nothing to attach, so not even the tags are read.
    if (songIds.empty()) return out;
    out.readTags(session);
    // Slices in ascending ids, each read in song order: the whole stays in order.
    std::sort(songIds.begin(), songIds.end());
    sql::forEachChunk(songIds, [&](const std::vector<std::int64_t>& slice) {
        // Each call appends to the same lists, which is why the slices have to come in ascending
        // order.
        out.read(session, "IN (" + sql::placeholders(slice.size()) + ")", sql::idArgs(slice));
    });
    return out;
}

// The statement is placed inside IN as text and no arguments are bound, so it must select a single
// id column and contain no placeholders.
SongRelations SongRelations::ofSongsSelectedBy(DatabaseSession& session, std::string_view songs) {
    SongRelations out;
    out.readTags(session);
    out.read(session, "IN (" + std::string(songs) + ")", {});
    return out;
}

// The tags are few and their links many: each link is read as two ids and
// given its tag's uuid here, instead of joining every link to its tag.
void SongRelations::readTags(DatabaseSession& session) {
    // The order by id is needed by the binary search over _tagUuids in attachTo.
    session.forEachRow("SELECT id, uuid FROM tags ORDER BY id", {}, [&](const RowView& row) {
        _tagUuids.emplace_back(row.required<std::int64_t>(0, "tags", "id"), row.required<std::string>(1, "tags", "uuid"));
    });
}

// `filter` is what follows "WHERE song_id", such as "IN (?,?)". Both statements use it, each with
// the same `args`.
void SongRelations::read(DatabaseSession& session, std::string_view filter, const std::vector<SqlValue>& args) {
    std::string tagLinks = "SELECT song_id, tag_id FROM song_tags";
    if (!filter.empty()) tagLinks += " WHERE song_id " + std::string(filter);
    // song_id comes first here and in the links statement because rangeOf relies on it. The
    // columns after it fix the order in which a song's tags and links appear in its record.
    tagLinks += " ORDER BY song_id, tag_id";
    std::string links = "SELECT song_id, kind, url, label, position FROM song_media_links";
    if (!filter.empty()) links += " WHERE song_id " + std::string(filter);
    links += " ORDER BY song_id, position, id";

    session.forEachRow(tagLinks, args, [&](const RowView& row) {
        _tags.emplace_back(row.required<std::int64_t>(0, "song_tags", "song_id"),
                           row.required<std::int64_t>(1, "song_tags", "tag_id"));
    });
    session.forEachRow(links, args, [&](const RowView& row) {
        _media.emplace_back(
            row.required<std::int64_t>(0, "song_media_links", "song_id"),
            ScoreMediaLink{.kind = row.requiredEnum<ScoreMediaKind>(1, "song_media_links", "kind"),
                           .url = row.required<std::string>(2, "song_media_links", "url"),
                           .label = row.optional<std::string>(3, "song_media_links", "label"),
                           .position = static_cast<int>(row.required<std::int64_t>(4, "song_media_links", "position"))});
    });
}

// Tags and links already in `row` are replaced, not added to. With `take` the links held here are
// left moved-from, so the same song must not be asked for again; the tag uuids are copied either
// way, since many songs share a tag.
void SongRelations::attachTo(LibraryRow& row, bool take) {
    // Each list has its own position, because a song can have a different number of tags and
    // links.
    auto [tagsFrom, tagsTo] = rangeOf(_tags, row.songId, _tagsAt);
    row.tagUuids.clear();
    row.tagUuids.reserve(tagsTo - tagsFrom);
    for (std::size_t i = tagsFrom; i < tagsTo; ++i) {
        const std::int64_t tagId = _tags[i].second;
        auto tag = std::lower_bound(_tagUuids.begin(), _tagUuids.end(), tagId,
                                    [](const auto& entry, std::int64_t id) { return entry.first < id; });
        // A link to a tag that is gone is not the song's tag.
        if (tag != _tagUuids.end() && tag->first == tagId) row.tagUuids.push_back(tag->second);
    }
    auto [mediaFrom, mediaTo] = rangeOf(_media, row.songId, _mediaAt);
    row.mediaLinks.clear();
    row.mediaLinks.reserve(mediaTo - mediaFrom);
    for (std::size_t i = mediaFrom; i < mediaTo; ++i) {
        if (take) {
            row.mediaLinks.push_back(std::move(_media[i].second));
        } else {
            row.mediaLinks.push_back(_media[i].second);
        }
    }
}

std::vector<Score> readVersions(DatabaseSession& session, std::string_view where) {
    auto relations = SongRelations::ofEverySong(session);
    // No order is asked for here, so songs may come in any sequence; rangeOf then falls back to
    // searching from the start of its list.
    std::string versions = std::string(kVersionColumns) + std::string(kVersionsFrom);
    if (!where.empty()) versions += " " + std::string(where);
    std::vector<Score> out;
    session.forEachRow(versions, {}, [&](const RowView& row) {
        try {
            LibraryRow lib = rowOf(row);
            // Links are copied, not taken, because another version of the same song may still need
            // them.
            relations.attachTo(lib, false);
            out.push_back(std::move(lib).toScore());
        } catch (const std::exception& e) {
            warnSkipped(e);
        }
    });
    return out;
}

// Goes through the versions song after song and holds one open group at a time. For rows with song
// ids 4, 4, 9 the first opens a group, the second joins it, the third closes song 4 and opens 9,
// and the close after the loop puts out 9. This works only while kBySong keeps a song's versions
// together.
std::vector<Score> readPerSong(DatabaseSession& session, std::optional<std::string_view> songs) {
    auto relations = songs ? SongRelations::ofSongsSelectedBy(session, *songs) : SongRelations::ofEverySong(session);
    std::string versions = std::string(kVersionColumns) + std::string(kVersionsFrom);
    // The same selection limits both the relations and the versions, so each song put out has had
    // its tags and links loaded.
    if (songs) versions += " AND so.id IN (" + std::string(*songs) + ")";
    versions += kBySong;

    // The song being read: its versions come together.
    struct Group {
        std::int64_t songId = 0;
        // The whole row of the version that leads so far; it is replaced when a later one wins.
        LibraryRow representative;
        int count = 0;
        // Distinct keys in the order they were first met.
        std::vector<std::string> keys;
        std::vector<VersionFacet> facets;
        Score::TimePoint earliest;
    };
    std::optional<Group> group;
    std::vector<Score> out;
    // Does nothing without an open group, so neither the first row nor an empty result needs a
    // case of its own.
    auto close = [&] {
        if (!group) return;
        LibraryRow& row = group->representative;
        // Each song is closed once, so its links can be moved out.
        relations.attachTo(row, true);
        out.push_back(std::move(row).toScore({.songCreatedAt = group->earliest,
                                              .versionCount = group->count,
                                              .versionFacets = std::move(group->facets),
                                              .versionKeys = std::move(group->keys)}));
        // `row` refers into the group, so the reset has to come after the record is made.
        group.reset();
    };
    session.forEachRow(versions, {}, [&](const RowView& row) {
        try {
            // These values are read before the group is touched: a version that fails here changes
            // neither the count nor the keys, facets or earliest creation.
            auto songId = row.required<std::int64_t>(kSongId, "scores", "song_id");
            auto created = createdOf(row);
            auto accessed = accessedOf(row);
            VersionFacet facet = facetOf(row);
            if (!group || group->songId != songId) {
                close();
                // close() has already emptied the group, so if rowOf throws, the next readable
                // version of the same song opens it instead.
                group.emplace(Group{.songId = songId, .representative = rowOf(row, created, accessed), .earliest = created});
            } else {
                const LibraryRow& holder = group->representative;
                // On a full tie the holder stays, which is the version with the lower row id.
                if (isMoreRecent(accessed, created, holder.lastAccessedAt, holder.createdAt)) {
                    // Read before the count goes up, so a winner whose row is unreadable leaves
                    // the old holder in place and is not counted. A version that does not win is
                    // counted even if a column outside its facet and times is unreadable.
                    group->representative = rowOf(row, created, accessed);
                }
                group->earliest = std::min(group->earliest, created);
            }
            ++group->count;
            // Compared as a view, so a string is made only for a key not yet in the list. Null and
            // empty keys are left out.
            auto key = row.textView(kMusicalKey);
            if (key && !key->empty() && std::find(group->keys.begin(), group->keys.end(), *key) == group->keys.end()) {
                group->keys.emplace_back(*key);
            }
            group->facets.push_back(std::move(facet));
        } catch (const std::exception& e) {
            warnSkipped(e);
        }
    });
    // The last song has no following row to close it.
    close();
    return out;
}

}  // namespace bramet::library_reads
