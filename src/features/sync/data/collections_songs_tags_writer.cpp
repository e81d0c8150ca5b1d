/*
 * Writes the collections, songs and tags of a merged snapshot into the database. Each method gives
 * writeRowsOfKind() the table, the target's rows, the id map of the kind and a callback that sets
 * just the changed columns; softDeleteRowsNotWritten() then deals with the rows the target lacks.
 * All state is shared through the SnapshotWrite. Collections have to be written before songs,
 * because a song finds its collection through the ids gathered there.
 */
#include "features/sync/data/collections_songs_tags_writer.hpp"

#include "features/sync/data/snapshot_write_steps.hpp"

namespace bramet {

namespace sv = snapshotvalues;

// Treats the default collection apart in two ways: its creation time is left alone, and it is
// entered in the id map as 1 when the target does not bring it.
void CollectionsSongsTagsWriter::writeCollections(SnapshotWrite& write) {
    const std::string_view defaultUuid = AppDatabase::kDefaultCollectionUuid;
    writeRowsOfKind(write, write.database.collectionsTable(), "collection", write.rawCollections, write.collectionIds,
                    true, [&](CollectionsTableCompanion& c, const RowId& id, const PlainRow& row, SnapshotWriteMode mode) {
                        if (write.fieldChanged(id, mode, row, "name")) c.name = sv::text(row.field("name"));
                        if (write.fieldChanged(id, mode, row, "numbered")) c.numbered = sv::boolean(row.field("numbered"));
                        // A changed position without a usable number becomes 0.
                        if (write.fieldChanged(id, mode, row, "position")) {
                            c.position = sv::integer(row.field("position")).value_or(0);
                        }
                        // Every device publishes one fixed creation time for the
                        // default collection: it must never reach the table.
                        const bool keepCreated = id.uuid() == defaultUuid && write.rawCollections.contains(defaultUuid);
                        // Any other collection whose changed date cannot be read gets the time of
                        // this write.
                        if (!keepCreated && write.fieldChanged(id, mode, row, "createdAt")) {
                            c.createdAt = sv::date(row.field("createdAt")).value_or(write.writeTime);
                        }
                    });
    // The default collection stays whatever the target says: songs and
    // setlists that name it, or none, land in collection 1.
    if (!write.collectionIds.contains(defaultUuid)) write.collectionIds.emplace(defaultUuid, 1);
    // Runs once the default collection is in the id map, so the map handed over here contains it.
    softDeleteRowsNotWritten(write, write.database.collectionsTable(), write.rawCollections, write.collectionIds, true);
}

// A missing title becomes an empty string, while texts such as the artist may turn null, so
// clearing them in the target clears them here.
void CollectionsSongsTagsWriter::writeSongs(SnapshotWrite& write) {
    writeRowsOfKind(write, write.database.songsTable(), "song", write.rawSongs, write.songIds, true,
                    [&](SongsTableCompanion& c, const RowId& id, const PlainRow& row, SnapshotWriteMode mode) {
                        auto changed = [&](std::string_view field) { return write.fieldChanged(id, mode, row, field); };
                        if (changed("title")) c.title = sv::text(row.field("title")).value_or("");
                        if (changed("artist")) c.artist = sv::text(row.field("artist"));
                        // The target's reference has to become a local id, which needs the map
                        // filled by writeCollections().
                        if (changed("collection")) c.collectionId = write.collectionIdFor(row.field("collection"));
                        if (changed("bookletNumber")) c.bookletNumber = sv::text(row.field("bookletNumber"));
                        if (changed("rightsSociety")) c.rightsSociety = sv::text(row.field("rightsSociety"));
                        if (changed("ccli")) c.ccli = sv::text(row.field("ccli"));
                        if (changed("cover")) c.coverArtPath = write.pathOf(row.field("cover"));
                        if (changed("createdAt")) c.createdAt = sv::date(row.field("createdAt")).value_or(write.writeTime);
                    });
    softDeleteRowsNotWritten(write, write.database.songsTable(), write.rawSongs, write.songIds, true);
}

void CollectionsSongsTagsWriter::writeTags(SnapshotWrite& write) {
    writeRowsOfKind(write, write.database.tagsTable(), "tag", write.rawTags, write.tagIds, false,
                    [&](TagsTableCompanion& c, const RowId& id, const PlainRow& row, SnapshotWriteMode mode) {
                        if (write.fieldChanged(id, mode, row, "name")) c.name = sv::text(row.field("name")).value_or("");
                        if (write.fieldChanged(id, mode, row, "colorIndex")) {
                            c.colorIndex = sv::integer(row.field("colorIndex")).value_or(0);
                        }
                    });
    softDeleteRowsNotWritten(write, write.database.tagsTable(), write.rawTags, write.tagIds, false,
                             [&](std::int64_t tagId) {
                                 // The pairs have to go in both places: from the table here, and
                                 // below from the pairs held in memory, which would otherwise
                                 // still name the tag in later steps.
                                 write.session.execute("DELETE FROM song_tags WHERE tag_id = ?", {tagId});
                                 // The second number of a pair is the tag: dropping tag 9 from (4,
                                 // 9) and (5, 2) leaves (5, 2).
                                 std::erase_if(write.rawSongTags, [&](const IdPair& p) { return p.second == tagId; });
                             });
}

}  // namespace bramet
