/*
 * Brings the song-tag and media-link tables in line with the target by comparing what should exist
 * with the local rows loaded earlier. Song tags go through the general writeLinks as id pairs;
 * media links are grouped by song and matched by kind and URL, so they can also be updated in
 * place. Both turn the target's uuids into local ids through the write's id maps, so the song and
 * tag steps have to run first. Each insert, update or delete also adds to the write's added,
 * changed or removed count.
 */
#include "features/sync/data/song_tags_media_links_writer.hpp"

#include <algorithm>
#include <map>
#include <unordered_set>
#include <vector>

#include "core/utils/enum_names.hpp"
#include "features/sync/domain/sync_time_text.hpp"

namespace bramet {

namespace sv = snapshotvalues;

namespace {

// Turns a uuid-to-id map into the set of its ids, because loaded link rows name their owners by
// local id.
std::unordered_set<std::int64_t> idsOf(const IdMap& map) {
    std::unordered_set<std::int64_t> out;
    out.reserve(map.size());
    for (const auto& [uuid, id] : map) out.insert(id);
    return out;
}

}  // namespace

// Unwanted pairs are deleted first, then wanted pairs that are not loaded are inserted. With
// loaded (1,5), (2,5), (9,5), wanted (1,5), (1,6), owners 1 and 2 and tags 5 and 6, a whole write
// deletes (2,5), leaves (9,5) because owner 9 is outside it, and inserts (1,6).
void SongTagsMediaLinksWriter::writeLinks(SnapshotWrite& write, const LinkTable& table) {
    std::set<IdPair> wanted;
    for (const auto& [id, row] : write.sortedRows(table.kind)) {
        // Validation made sure both ends are rows of the target, and their
        // steps recorded them.
        wanted.emplace(write.idOf(table.ownerIds, table.ownerTable, row->field(table.ownerField)->asString()),
                       write.idOf(table.tagIds, table.tagTable, row->field("tag")->asString()));
    }
    // A write of the differing rows loaded only pairs of rows the target
    // holds both ends of.
    const bool bothEndsKnown = write.differingRowsOnly();
    const auto owners = bothEndsKnown ? std::unordered_set<std::int64_t>() : idsOf(table.ownerIds);
    const auto tags = bothEndsKnown ? std::unordered_set<std::int64_t>() : idsOf(table.tagIds);
    // The loop walks a copy, since erasing the current pair from the set being walked would
    // invalidate the iterator.
    const std::set<IdPair> loaded = table.loaded;
    for (const auto& pair : loaded) {
        if (wanted.contains(pair)) continue;
        if (!bothEndsKnown && (!owners.contains(pair.first) || !tags.contains(pair.second))) continue;
        table.deletePair(pair);
        table.loaded.erase(pair);
        ++write.removed;
    }
    // std::set walks the pairs by owner id, then tag id.
    for (const auto& pair : wanted) {
        if (table.loaded.contains(pair)) continue;
        table.insertPair(pair);
        // Keeps the loaded set matching the table after an insert, as the erase above does after a
        // delete.
        table.loaded.insert(pair);
        ++write.added;
    }
}

void SongTagsMediaLinksWriter::writeSongTags(SnapshotWrite& write) {
    writeLinks(write, {.loaded = write.rawSongTags,
                       .kind = "song_tag",
                       .ownerField = "song",
                       .ownerIds = write.songIds,
                       .tagIds = write.tagIds,
                       .ownerTable = "songs",
                       .tagTable = "tags",
                       .insertPair =
                           [&](const IdPair& p) {
                               write.session.insert(write.database.songTagsTable(),
                                                    SongTagsTableCompanion::insert(p.first, p.second));
                           },
                       .deletePair =
                           [&](const IdPair& p) {
                               write.session.execute("DELETE FROM song_tags WHERE song_id = ? AND tag_id = ?",
                                                     {p.first, p.second});
                           }});
}

void SongTagsMediaLinksWriter::writeMediaLinks(SnapshotWrite& write) {
    using Key = std::pair<std::string, std::string>;  // kind name, url
    // byKey finds the target row for a local link; order keeps the keys as they first appeared,
    // since the map alone would sort the inserts by kind and URL.
    struct SongLinks {
        std::vector<Key> order;
        std::map<Key, const PlainRow*> byKey;
    };
    std::unordered_map<std::int64_t, SongLinks> wanted;
    std::vector<std::int64_t> songOrder;
    auto want = [&](const PlainRow& row) {
        const std::int64_t songId = write.idOf(write.songIds, "songs", row.field("song")->asString());
        auto [it, isNew] = wanted.try_emplace(songId);
        if (isNew) songOrder.push_back(songId);
        Key key{row.field("kind")->asString(), row.field("url")->asString()};
        // The first target row of a song, kind and URL wins and a repeat is dropped, so one key
        // leads to at most one insert. emplace copies the key, which leaves it free to be moved
        // into order.
        if (it->second.byKey.emplace(key, &row).second) it->second.order.push_back(std::move(key));
    };
    // A write of the differing rows weighs the songs whose links differ,
    // with all their links.
    const bool differingOnly = write.differingRowsOnly();
    if (differingOnly) {
        for (const auto& row : write.mediaRows()) want(*row.row);
    } else {
        for (const auto& [id, row] : write.target.rows()) {
            if (id.kind() == "media_link") want(row);
        }
    }
    const auto songsOfWrite = differingOnly ? std::unordered_set<std::int64_t>() : idsOf(write.songIds);
    auto songOfWrite = [&](std::int64_t songId) {
        return differingOnly ? write.songInWrite(songId) : songsOfWrite.contains(songId);
    };
    const std::string localAudio(enumName(ScoreMediaKind::localAudio));
    std::set<std::pair<std::int64_t, Key>> seen;
    auto createdAtOf = [&](const PlainRow& row) { return sv::date(row.field("createdAt")).value_or(write.writeTime); };
    // rawMedia is in ascending id order, so among local duplicates the one with the lowest id is
    // matched and updated.
    for (const auto& link : write.rawMedia) {
        if (link.kind == localAudio) continue;
        auto song = wanted.find(link.songId);
        // A song of the write that has no wanted links passes this check, so its local links are
        // deleted below; a song outside the write keeps them.
        if (song == wanted.end() && !songOfWrite(link.songId)) continue;
        Key key{link.kind, link.url};
        const PlainRow* row = nullptr;
        if (song != wanted.end()) {
            auto found = song->second.byKey.find(key);
            if (found != song->second.byKey.end()) row = found->second;
        }
        if (!row) {
            write.session.execute("DELETE FROM song_media_links WHERE id = ?", {link.id});
            ++write.removed;
            continue;
        }
        // A later row of the same song, kind and URL is a duplicate the
        // reader never shows: it is left as it is.
        if (!seen.emplace(link.songId, key).second) continue;
        const auto label = sv::text(row->field("label"));
        const auto position = sv::integer(row->field("position")).value_or(0);
        const auto createdAt = createdAtOf(*row);
        // Times are compared by their isoOf text, so values with the same text cause no update. A
        // target row whose createdAt does not read as a date is compared, and written, with the
        // write time.
        if (label == link.label && position == link.position && isoOf(createdAt) == isoOf(link.createdAt)) continue;
        SongMediaLinksTableCompanion c;
        c.label = label;
        c.position = position;
        c.createdAt = createdAt;
        write.session.update(write.database.songMediaLinksTable(), c, "id = ?", {link.id});
        ++write.changed;
    }
    // Inserts the wanted links that no local row matched, with songs and their links in the order
    // they first appeared in the target.
    for (const auto songId : songOrder) {
        const auto& links = wanted.at(songId);
        for (const auto& key : links.order) {
            if (seen.contains({songId, key})) continue;
            const PlainRow& row = *links.byKey.at(key);
            auto c = SongMediaLinksTableCompanion::insert(songId, *enumFromName<ScoreMediaKind>(key.first), key.second,
                                                          createdAtOf(row));
            c.label = sv::text(row.field("label"));
            c.position = sv::integer(row.field("position")).value_or(0);
            write.session.insert(write.database.songMediaLinksTable(), c);
            ++write.added;
        }
    }
}

}  // namespace bramet
