/*
 * Builds the plain view of the whole library in passes over its tables, ordered so that a row is
 * met after the rows it names. Each pass over a table with uuids leaves an id-to-uuid map behind;
 * later passes use these maps to turn local row ids into uuids and to drop rows whose parent is
 * not there. Rows go into one map through the shared builders, with one cache of texts and times
 * for the read. Versions and setlists are held back first: versions to be sorted, setlists until
 * their items are known. A read of chosen ids is handed to the partial read.
 */
#include "features/sync/data/library_snapshot_reader.hpp"

#include <algorithm>
#include <cstdint>

#include "features/sync/data/library_partial_read.hpp"
#include "features/sync/data/library_plain_rows.hpp"
#include "features/sync/domain/bramet_sync_ids.hpp"
#include "features/sync/domain/sync_time_text.hpp"

namespace bramet {

using namespace library_rows;

// `blobs` is kept by reference and `_ownKeys` stays null, so the caller's key cache must outlive
// the reader.
LibrarySnapshotReader::LibrarySnapshotReader(DatabaseSession& session, LibraryBlobKeys& blobs)
    : _session(session), _blobs(blobs) {}

// `_ownKeys` is declared before `_blobs` and so is initialised first; in the other order the
// reference would be taken from an empty pointer.
LibrarySnapshotReader::LibrarySnapshotReader(DatabaseSession& session, BlobStore& blobs)
    : _session(session), _ownKeys(std::make_unique<BlobStoreKeys>(blobs)), _blobs(*_ownKeys) {}

LibrarySnapshotReader::~LibrarySnapshotReader() = default;

LibrarySnapshot LibrarySnapshotReader::read() {
    // Straight into the snapshot's map, sized once for every row the tables
    // hold: neither a list of the rows nor the map's index grows on the way.
    PlainRowMap out;
    out.reserve(plainRowsUpperBound(_session));
    auto add = [&out](RowId id, PlainRow row) { out.insertOrAssign(std::move(id), std::move(row)); };
    // The column lists end in the bare table name, so a tail has to start with its own space.
    auto sql = [](std::string_view columns, std::string_view tail) {
        std::string text(columns);
        text.append(tail);
        return text;
    };
    PlainTexts texts;

    // Collections, deleted ones too: songs and setlists name theirs by id.
    IdUuids collections;
    _session.forEachRow(kCollectionColumns, {}, [&](const RowView& row) {
        const auto id = row.required<std::int64_t>(kIdColumn, "collections", "id");
        auto uuid = row.required<std::string>(kUuidColumn, "collections", "uuid");
        // Only a live collection gives a row, but the uuid of a deleted one is still recorded
        // below, so a song that names it finds it.
        if (row.isNull(kCollectionDeletedColumn)) add(RowId("collection", uuid), collectionRow(row, texts));
        collections.emplace(id, plainTextValue(uuid));
    });

    // NOT INDEXED here and for the versions: the partial index of live rows
    // would be walked with a look-up into the table for every row, where one
    // pass over the table reads each page once. The songs' order is theirs
    // by id either way.
    IdUuids songs;
    _session.forEachRow(sql(kSongColumns, " NOT INDEXED WHERE deleted_at IS NULL"), {}, [&](const RowView& row) {
        auto song = songRecordOf(row, texts);
        songs.emplace(song.id, plainTextValue(song.uuid));
        // The builder empties the record except for its uuid, which is why the uuid can still be
        // moved into the row id on the next line.
        PlainRow plain = songRow(std::move(song), collections, _blobs);
        add(RowId("song", std::move(song.uuid)), std::move(plain));
    });

    IdUuids tags;
    _session.forEachRow(sql(kTagColumns, " WHERE deleted_at IS NULL"), {}, [&](const RowView& row) {
        const auto id = row.required<std::int64_t>(kIdColumn, "tags", "id");
        auto uuid = row.required<std::string>(kUuidColumn, "tags", "uuid");
        add(RowId("tag", uuid), tagRow(row));
        tags.emplace(id, plainTextValue(uuid));
    });

    SortedScoreSettings settings;
    _session.forEachRow(kSettingsColumns, {}, [&](const RowView& row) { settings.add(settingsOf(row)); });
    // Must come before the first find, which halves over sorted entries.
    settings.seal();

    // Versions go by their song and then their id (the order of the live
    // versions' index): their rows are built in one pass over the table and
    // put in that order after.
    struct PlacedScore {
        std::int64_t songId;
        std::int64_t id;
        LibrarySnapshot::Entry entry;
    };
    std::vector<PlacedScore> placed;
    IdUuids scores;
    _session.forEachRow(sql(kScoreColumns, " NOT INDEXED WHERE deleted_at IS NULL"), {}, [&](const RowView& row) {
        auto song = songs.find(row.required<std::int64_t>(kScoreSongColumn, "scores", "song_id"));
        // A version of a song that is not live stops here, before its record is built. Its id
        // never enters `scores`, so itemRows leaves out the setlist items that name it as well.
        if (song == songs.end()) return;
        auto score = scoreRecordOf(row, texts);
        // Null when the version has no settings row. The pointer reaches into `settings`, which
        // nothing changes during this pass.
        const ScoreSettingsValues* found = settings.find(score.id);
        scores.emplace(score.id, plainTextValue(score.uuid));
        const std::int64_t songId = score.songId;
        const std::int64_t id = score.id;
        PlainRow plain = scoreRow(std::move(score), song->second, found, _blobs);
        placed.push_back(PlacedScore{songId, id, LibrarySnapshot::Entry(RowId("score", std::move(score.uuid)), std::move(plain))});
    });
    // Sorts small indexes instead of the entries with their rows. With placed holding (song 7, id
    // 3), (song 2, id 9), (song 2, id 4), the order becomes 2, 1, 0: song 2 with ids 4 and 9, then
    // song 7.
    std::vector<std::uint32_t> scoreOrder(placed.size());
    for (std::size_t k = 0; k < scoreOrder.size(); ++k) scoreOrder[k] = static_cast<std::uint32_t>(k);
    std::sort(scoreOrder.begin(), scoreOrder.end(), [&placed](std::uint32_t a, std::uint32_t b) {
        return placed[a].songId != placed[b].songId ? placed[a].songId < placed[b].songId : placed[a].id < placed[b].id;
    });
    for (const std::uint32_t k : scoreOrder) add(std::move(placed[k].entry.first), std::move(placed[k].entry.second));
    placed = {};
    settings = {};

    _session.forEachRow(kSongTagColumns, {}, [&](const RowView& row) {
        const auto link = linkPairOf(row, "song_tags", "song_id");
        auto song = songs.find(link.parentId);
        auto tag = tags.find(link.tagId);
        // A link counts only when both of its ends are live; one deleted end is enough to leave it
        // out.
        if (song == songs.end() || tag == tags.end()) return;
        // The link's id is made from the uuids of its ends, not from local row ids, which mean
        // nothing on another device.
        add(RowId("song_tag", BrametSyncIds::songTag(song->second.asString(), tag->second.asString())),
            songTagRow(song->second, tag->second));
    });

    std::vector<MediaRecord> media;
    // The order by id is needed: mediaRows keeps the first link of each uuid and expects that to
    // be the lowest id.
    _session.forEachRow(sql(kMediaColumns, " ORDER BY id"), {},
                        [&](const RowView& row) { media.push_back(mediaRecordOf(row, texts)); });
    mediaRows(media, songs, add);
    media = {};

    IdUuids folders;
    _session.forEachRow(sql(kFolderColumns, " WHERE deleted_at IS NULL"), {}, [&](const RowView& row) {
        const auto id = row.required<std::int64_t>(kIdColumn, "setlist_tags", "id");
        auto uuid = row.required<std::string>(kUuidColumn, "setlist_tags", "uuid");
        add(RowId("setlist_tag", uuid), folderRow(row, texts));
        folders.emplace(id, plainTextValue(uuid));
    });

    // A setlist's row lists the uuids of its items, so the records wait here until the items have
    // been walked. The id map is filled now because itemRows needs it.
    std::vector<SetlistRecord> setlistRecords;
    IdUuids setlists;
    _session.forEachRow(sql(kSetlistColumns, " WHERE deleted_at IS NULL"), {}, [&](const RowView& row) {
        setlistRecords.push_back(setlistRecordOf(row, texts));
        setlists.emplace(setlistRecords.back().id, plainTextValue(setlistRecords.back().uuid));
    });

    std::vector<ItemRecord> items;
    // Every item is loaded, those of deleted setlists too; itemRows does the leaving out.
    _session.forEachRow(kItemColumns, {}, [&](const RowView& row) { items.push_back(itemRecordOf(row, texts)); });
    std::unordered_map<std::int64_t, std::vector<JsonValue>> itemLists;
    itemRows(items, setlists, scores, [&](std::int64_t setlistId, RowId id, PlainRow row) {
        // Rows arrive in sort order, so appending gives each setlist its items in running order.
        // The uuid is copied out before the id is moved away below.
        itemLists[setlistId].push_back(plainTextValue(id.uuid()));
        add(std::move(id), std::move(row));
    });
    items = {};

    for (auto& setlist : setlistRecords) {
        // Looked up before the record is moved. A setlist none of whose items gave a row has no
        // entry and gets an empty list.
        auto list = itemLists.find(setlist.id);
        PlainRow plain = setlistRow(std::move(setlist), collections,
                                    list == itemLists.end() ? std::vector<JsonValue>{} : std::move(list->second), _blobs);
        add(RowId("setlist", std::move(setlist.uuid)), std::move(plain));
    }

    _session.forEachRow(kFolderLinkColumns, {}, [&](const RowView& row) {
        const auto link = linkPairOf(row, "setlist_tag_links", "setlist_id");
        auto setlist = setlists.find(link.parentId);
        auto folder = folders.find(link.tagId);
        if (setlist == setlists.end() || folder == folders.end()) return;
        add(RowId("setlist_tag_link", BrametSyncIds::setlistTagLink(setlist->second.asString(), folder->second.asString())),
            folderLinkRow(setlist->second, folder->second));
    });

    return LibrarySnapshot(std::move(out));
}

PlainRowMap LibrarySnapshotReader::readRows(const RowIdSet& ids) {
    // Uses the same session and blob keys as a full read, so both give the same content the same
    // key.
    return LibraryPartialRead(_session, _blobs).readRows(ids);
}

// The namespace must be spelled out: a bare isoOf would find this member first and call itself
// without end.
std::string LibrarySnapshotReader::isoOf(const DateTime& time) { return bramet::isoOf(time); }

std::optional<std::string> LibrarySnapshotReader::isoOf(const std::optional<DateTime>& time) {
    return bramet::isoOf(time);
}

const std::vector<std::string>& LibrarySnapshotReader::syncedTables() {
    // Built once, on the first call; the reference returned stays valid for the rest of the
    // program.
    static const std::vector<std::string> tables{
        "collections", "songs",        "tags",          "scores",       "score_settings",    "song_tags",
        "song_media_links", "setlists", "setlist_items", "setlist_tags", "setlist_tag_links",
    };
    return tables;
}

}  // namespace bramet
