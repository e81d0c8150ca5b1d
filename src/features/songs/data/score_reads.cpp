/*
 * Turns live versions into domain records by two routes. In one, a query gives one row per
 * version, and hydrate then fetches tags, links and counts for all their songs together. In the
 * other, scoresWithRelationsSql joins tags and links into one query, and groupScores folds the
 * repeated rows back into versions. Both depend on result columns named "table.column". hydrate,
 * groupScores and loadVersions log and skip a row they cannot read. The session comes from the
 * caller, and the only state kept between calls is SQL text built once.
 */
#include "features/songs/data/score_reads.hpp"

#include <algorithm>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "core/data/database/app_tables.hpp"
#include "core/data/database/table_instance.hpp"
#include "core/logging/app_logger.hpp"
#include "features/songs/data/score_row_mapper.hpp"
#include "features/songs/domain/utils/tab/tab_block_detection.hpp"

namespace bramet::score_reads {

namespace {

// Descriptors of our own, so a job still queued at shutdown never reaches a
// destroyed database object.
std::string prefixedColumns(const TableInfo& table) {
    std::string out;
    for (const auto& column : table.columns()) {
        if (!out.empty()) out += ", ";
        // Gives for example scores.id AS "scores.id". Joined tables share column names such as id
        // and uuid, and the quoted alias keeps them apart; the table mappers find their columns by
        // the same prefix.
        out += std::string(table.sqlName()) + "." + std::string(column.name()) + " AS \"" +
               std::string(table.sqlName()) + "." + std::string(column.name()) + "\"";
    }
    return out;
}

const std::string& versionColumns() {
    static const std::string columns =
        prefixedColumns(tableOf<ScoresTableTable>()) + ", " + prefixedColumns(tableOf<SongsTableTable>()) + ", collections.uuid AS \"collections.uuid\"";
    return columns;
}

// The text ends inside a WHERE, so further conditions must be added with AND and further joins
// cannot follow it. Both the version and its song must be live. The outer join keeps songs whose
// collection row is not found, with a NULL uuid.
constexpr std::string_view kLiveJoin =
    " FROM scores INNER JOIN songs ON songs.id = scores.song_id"
    " LEFT OUTER JOIN collections ON collections.id = songs.collection_id"
    " WHERE scores.deleted_at IS NULL AND songs.deleted_at IS NULL";

// A column that is absent, NULL or not text gives nothing, so this never throws on a row's
// content, unlike the required reads used elsewhere.
std::optional<std::string> optionalText(const ResultRow& row, std::string_view label) {
    const SqlValue* value = row.find(label);
    if (!value || isNull(*value)) return std::nullopt;
    if (const auto* text = std::get_if<std::string>(value)) return *text;
    return std::nullopt;
}

void warnSkipped(std::string_view what, const std::exception& error) {
    AppLogger::warning(std::string("Riga saltata (") + std::string(what) + "): " + error.what(), "Database");
}

}  // namespace

std::string liveVersionsSql(std::string_view where, std::string_view tail) {
    std::string sql = "SELECT " + versionColumns() + std::string(kLiveJoin);
    // The parentheses keep an OR in the caller's condition from getting round the live filter. The
    // condition and the tail are pasted in as SQL, so values belong in placeholders.
    if (!where.empty()) sql += " AND (" + std::string(where) + ")";
    if (!tail.empty()) sql += " " + std::string(tail);
    return sql;
}

// The same query with the long texts left in the database. The result columns keep their names, so
// hydrate reads these rows like the full ones.
std::string liveVersionsWithoutTextsSql(std::string_view where, std::string_view tail) {
    static const std::string columns = [] {
        std::string out = versionColumns();
        auto replace = [&](std::string_view column, std::string_view value) {
            // Searching for the name with " AS" finds the expression and not the quoted alias,
            // which is followed by a quote mark. The last three characters are left standing: for
            // search_text the match is 21 long and 18 are replaced, giving NULL AS
            // "scores.search_text". The column must exist in the scores table, otherwise find
            // gives npos and replace throws.
            const std::string from = "scores." + std::string(column) + " AS";
            auto at = out.find(from);
            out.replace(at, from.size() - 3, value);
        };
        replace("text_raw_chord_pro", "NULL");
        replace("search_text", "NULL");
        // A text version reads as unloaded, so its missing text is not taken for an empty one.
        // Other content types pass through unchanged.
        replace("content_type",
                "CASE scores.content_type WHEN 'text' THEN 'unloaded' ELSE scores.content_type END");
        return out;
    }();
    std::string sql = "SELECT " + columns + std::string(kLiveJoin);
    if (!where.empty()) sql += " AND (" + std::string(where) + ")";
    if (!tail.empty()) sql += " " + std::string(tail);
    return sql;
}

// Songs without tags get no entry, so callers use find and keep their default. The ids should be
// distinct: one that falls into two slices would collect its tags twice.
std::map<std::int64_t, std::vector<std::string>> tagUuidsFor(DatabaseSession& session,
                                                             const std::vector<std::int64_t>& songIds) {
    std::map<std::int64_t, std::vector<std::string>> out;
    forEachChunk(songIds, [&](const std::vector<std::int64_t>& slice) {
        auto rows = session.select(
            "SELECT song_tags.song_id AS song_id, tags.uuid AS uuid FROM song_tags"
            " INNER JOIN tags ON tags.id = song_tags.tag_id WHERE song_tags.song_id IN (" +
                placeholders(slice.size()) + ")",
            idArgs(slice));
        for (const auto& row : rows) out[row.readInt("song_id")].push_back(row.readText("uuid"));
    });
    return out;
}

std::map<std::int64_t, std::vector<ScoreMediaLink>> mediaLinksFor(DatabaseSession& session,
                                                                  const std::vector<std::int64_t>& songIds) {
    std::map<std::int64_t, std::vector<ScoreMediaLink>> out;
    forEachChunk(songIds, [&](const std::vector<std::int64_t>& slice) {
        auto rows = session.selectAll(tableOf<SongMediaLinksTableTable>(), "song_id IN (" + placeholders(slice.size()) + ")",
                                      idArgs(slice), "ORDER BY position ASC");
        for (const auto& row : rows) out[row.songId].push_back(mediaLinkOf(row));
    });
    // Slices come one after another, so keep each song's order by position.
    for (auto& [id, links] : out) {
        std::stable_sort(links.begin(), links.end(),
                         [](const ScoreMediaLink& a, const ScoreMediaLink& b) { return a.position < b.position; });
    }
    return out;
}

std::map<std::int64_t, int> versionCountsFor(DatabaseSession& session, const std::vector<std::int64_t>& songIds) {
    std::map<std::int64_t, int> out;
    forEachChunk(songIds, [&](const std::vector<std::int64_t>& slice) {
        // Counts all live versions of a song, whatever condition chose the rows being read. A song
        // with none has no group and so no entry.
        auto rows = session.select("SELECT song_id, COUNT(id) AS n FROM scores WHERE song_id IN (" +
                                       placeholders(slice.size()) + ") AND deleted_at IS NULL GROUP BY song_id",
                                   idArgs(slice));
        for (const auto& row : rows) out[row.readInt("song_id")] = static_cast<int>(row.readInt("n"));
    });
    return out;
}

// Maps the rows first and then looks the relations up once for all songs, which avoids queries per
// version. The result follows the order of the rows, less those that failed.
std::vector<Score> hydrate(DatabaseSession& session, const std::vector<ResultRow>& rows) {
    if (rows.empty()) return {};
    struct Mapped {
        ScoreRow score;
        SongRow song;
        std::optional<std::string> collectionUuid;
    };
    std::vector<Mapped> mapped;
    mapped.reserve(rows.size());
    std::vector<std::int64_t> songIds;
    std::unordered_set<std::int64_t> seen;
    for (const auto& row : rows) {
        try {
            Mapped m{tableOf<ScoresTableTable>().map(row, "scores"), tableOf<SongsTableTable>().map(row, "songs"), optionalText(row, "collections.uuid")};
            // Versions of one song share its id: rows with song ids 7, 7 and 9 leave three mapped
            // versions but look up just 7 and 9.
            if (seen.insert(m.song.id).second) songIds.push_back(m.song.id);
            mapped.push_back(std::move(m));
        } catch (const std::exception& e) {
            // One unreadable version must not take the others with it.
            warnSkipped("scores", e);
        }
    }
    auto tags = tagUuidsFor(session, songIds);
    auto links = mediaLinksFor(session, songIds);
    auto counts = versionCountsFor(session, songIds);
    std::vector<Score> out;
    out.reserve(mapped.size());
    for (auto& m : mapped) {
        ScoreRowX::Relations relations{.collectionUuid = m.collectionUuid};
        // The relations are copied, not moved, because another version of the same song may need
        // them later in the loop.
        if (auto it = tags.find(m.song.id); it != tags.end()) relations.tagIds = it->second;
        if (auto it = links.find(m.song.id); it != links.end()) relations.mediaLinks = it->second;
        if (auto it = counts.find(m.song.id); it != counts.end()) relations.versionCount = it->second;
        out.push_back(ScoreRowX::toDomain(m.score, m.song, std::move(relations)));
    }
    return out;
}

std::vector<Score> readLiveVersions(DatabaseSession& session, std::string_view where,
                                    const std::vector<SqlValue>& args, std::string_view tail) {
    return hydrate(session, session.select(liveVersionsSql(where, tail), args));
}

std::vector<VersionTitle> readLiveVersionTitles(DatabaseSession& session) {
    std::vector<VersionTitle> out;
    // This join gives one row per live version, so a song's title repeats for its versions.
    // Ordering by row id keeps the list the same between reads of unchanged data.
    for (const auto& row : session.select("SELECT scores.uuid AS uuid, songs.title AS title, songs.artist AS artist" +
                                          std::string(kLiveJoin) + " ORDER BY scores.id")) {
        out.push_back({row.readText("uuid"), row.readText("title"), optionalText(row, "artist")});
    }
    return out;
}

// Tags and links multiply the rows: a version whose song has 2 tags and 3 links comes back 6
// times, to be folded by groupScores. A LIMIT in the tail would therefore count joined rows, not
// versions.
std::string scoresWithRelationsSql(std::string_view where, std::string_view tail) {
    // The count is a subquery because counting over the joined rows would count the repeats as
    // well.
    static const std::string columns = versionColumns() +
                                       ", tags.uuid AS \"tags.uuid\", " + prefixedColumns(tableOf<SongMediaLinksTableTable>()) +
                                       ", (SELECT COUNT(*) FROM scores v WHERE v.song_id = scores.song_id"
                                       " AND v.deleted_at IS NULL) AS version_count";
    // The joins are written out here because kLiveJoin already closes with its WHERE, after which
    // no join can be added.
    std::string sql = "SELECT " + columns +
                      " FROM scores INNER JOIN songs ON songs.id = scores.song_id"
                      " LEFT OUTER JOIN collections ON collections.id = songs.collection_id"
                      " LEFT OUTER JOIN song_tags ON song_tags.song_id = songs.id"
                      " LEFT OUTER JOIN tags ON tags.id = song_tags.tag_id"
                      " LEFT OUTER JOIN song_media_links ON song_media_links.song_id = songs.id"
                      " WHERE scores.deleted_at IS NULL AND songs.deleted_at IS NULL";
    if (!where.empty()) sql += " AND (" + std::string(where) + ")";
    if (!tail.empty()) sql += " " + std::string(tail);
    return sql;
}

// Folds joined rows into one record per version, in the order the versions first appear. The rows
// of a version need not be next to each other.
std::vector<Score> groupScores(const std::vector<ResultRow>& rows) {
    struct Entry {
        ScoreRow score;
        SongRow song;
        std::optional<std::string> collectionUuid;
        int versionCount = 1;
        std::vector<std::string> tagIds;
        std::unordered_set<std::string> seenTags;
        std::vector<ScoreMediaLink> links;
        std::unordered_set<std::int64_t> seenLinks;
    };
    std::vector<Entry> entries;
    std::unordered_map<std::int64_t, std::size_t> byVersionId;
    for (const auto& row : rows) {
        try {
            // The id is read alone first, so the repeated rows of a known version skip the mapping
            // of the version and its song.
            std::int64_t versionId = columns::readRequired<std::int64_t>(row, "scores", "scores", "id");
            auto found = byVersionId.find(versionId);
            if (found == byVersionId.end()) {
                Entry entry{.score = tableOf<ScoresTableTable>().map(row, "scores"),
                            .song = tableOf<SongsTableTable>().map(row, "songs"),
                            .collectionUuid = optionalText(row, "collections.uuid")};
                // Rows from a query without this column keep the count of 1.
                if (const SqlValue* count = row.find("version_count"); count && !isNull(*count)) {
                    entry.versionCount = static_cast<int>(std::get<std::int64_t>(*count));
                }
                // The map holds positions, not pointers, since the vector may move its entries as
                // it grows. The size before the push is the new entry's index. A version that
                // fails to map is never registered, so its next row tries again.
                found = byVersionId.emplace(versionId, entries.size()).first;
                entries.push_back(std::move(entry));
            }
            Entry& entry = entries[found->second];
            // The set drops the repeats made by the link join while the vector keeps the order of
            // first sight. A NULL uuid means the song has no tag on this row.
            if (auto tag = optionalText(row, "tags.uuid"); tag && entry.seenTags.insert(*tag).second) {
                entry.tagIds.push_back(*tag);
            }
            if (const SqlValue* linkId = row.find("song_media_links.id"); linkId && !isNull(*linkId)) {
                // Links are told apart by row id, so two links with the same URL both stay.
                if (entry.seenLinks.insert(std::get<std::int64_t>(*linkId)).second) {
                    entry.links.push_back(mediaLinkOf(tableOf<SongMediaLinksTableTable>().map(row, "song_media_links")));
                }
            }
        } catch (const std::exception& e) {
            // A failure here loses this row alone. If just the link was unreadable, the version
            // entered before it stays in the result without that link.
            warnSkipped("scores", e);
        }
    }
    std::vector<Score> out;
    out.reserve(entries.size());
    for (auto& entry : entries) {
        // The query itself promises no order for links, so it is set here; equal positions keep
        // the order in which the rows came.
        std::stable_sort(entry.links.begin(), entry.links.end(),
                         [](const ScoreMediaLink& a, const ScoreMediaLink& b) { return a.position < b.position; });
        out.push_back(ScoreRowX::toDomain(entry.score, entry.song,
                                          {.collectionUuid = entry.collectionUuid,
                                           .mediaLinks = std::move(entry.links),
                                           .tagIds = std::move(entry.tagIds),
                                           .versionCount = entry.versionCount}));
    }
    return out;
}

std::optional<Score> loadScoreById(DatabaseSession& session, const std::string& uuid) {
    // Gives nothing for an unknown uuid and also when the version or its song is deleted, since
    // the query sees live rows only. The joined rows of one version fold into a single record.
    auto grouped = groupScores(session.select(scoresWithRelationsSql("scores.uuid = ?"), {uuid}));
    if (grouped.empty()) return std::nullopt;
    return std::move(grouped.front());
}

std::vector<ScoreVersionSummary> loadVersions(DatabaseSession& session, const std::string& songUuid) {
    // julianday orders by the instant and not by the stored text, and the uuid settles equal
    // instants, so the list has a fixed order.
    auto rows = session.select(
        "SELECT scores.uuid AS uuid, scores.version_label AS version_label, scores.musical_key AS musical_key,"
        " scores.content_type AS content_type, scores.instrument AS instrument,"
        " scores.text_raw_chord_pro AS text_raw_chord_pro" +
            std::string(kLiveJoin) + " AND songs.uuid = ? ORDER BY julianday(scores.created_at) ASC, scores.uuid ASC",
        {songUuid});
    std::vector<ScoreVersionSummary> out;
    out.reserve(rows.size());
    for (const auto& row : rows) {
        try {
            auto type = columns::readEnumRequired<ScoreContentType>(row, {}, "scores", "content_type");
            // The text is read just to detect a tab block; the summary does not carry it.
            auto text = optionalText(row, "text_raw_chord_pro");
            // The content kind is cast from the content type by number, so the two enums must keep
            // matching values: a new one has to take the same place in both.
            out.push_back(ScoreVersionSummary{
                .uuid = row.readText("uuid"),
                .versionLabel = optionalText(row, "version_label"),
                .musicalKey = optionalText(row, "musical_key"),
                .contentKind = static_cast<ScoreContentKind>(static_cast<int>(type)),
                .instrument = optionalText(row, "instrument"),
                .hasTab = hasTabBlockIn(text ? std::optional<std::string_view>(*text) : std::nullopt),
            });
        } catch (const std::exception& e) {
            warnSkipped("scores", e);
        }
    }
    return out;
}

// Reads songs on their own, so one without any live version is included. The condition applies to
// the songs table alone and cannot name columns of versions or collections.
std::vector<Song> songsOf(DatabaseSession& session, std::string_view where, const std::vector<SqlValue>& args) {
    std::string condition = "deleted_at IS NULL";
    if (!where.empty()) condition += " AND (" + std::string(where) + ")";
    auto rows = session.selectAll(tableOf<SongsTableTable>(), condition, args);
    std::vector<std::int64_t> ids;
    ids.reserve(rows.size());
    for (const auto& row : rows) ids.push_back(row.id);
    auto tags = tagUuidsFor(session, ids);
    auto links = mediaLinksFor(session, ids);
    std::unordered_map<std::int64_t, std::string> collections;
    // The whole collections table is read once and matched in memory, in place of a query per
    // song.
    for (const auto& row : session.select("SELECT id, uuid FROM collections")) {
        collections.emplace(row.readInt("id"), row.readText("uuid"));
    }
    std::vector<Song> out;
    out.reserve(rows.size());
    for (const auto& row : rows) {
        Song song{.uuid = row.uuid,
                  .title = row.title,
                  .artist = row.artist,
                  .coverArtPath = row.coverArtPath,
                  .bookletNumber = row.bookletNumber,
                  .rightsSociety = row.rightsSociety,
                  .ccli = row.ccli,
                  .createdAt = toTimePoint(row.createdAt),
                  .updatedAt = toTimePoint(row.updatedAt)};
        if (auto it = tags.find(row.id); it != tags.end()) song.tagIds = it->second;
        if (auto it = links.find(row.id); it != links.end()) song.mediaLinks = it->second;
        // A song whose collection id matches no row is still returned, with its collection uuid
        // left at the default.
        if (auto it = collections.find(row.collectionId); it != collections.end()) song.collectionUuid = it->second;
        out.push_back(std::move(song));
    }
    return out;
}

}  // namespace bramet::score_reads
