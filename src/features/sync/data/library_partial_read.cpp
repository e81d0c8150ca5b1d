/*
 * Reads just the library rows whose ids are asked for, and builds them in the plain form sync
 * uses. The ids are grouped by kind and each kind is queried by uuid; the database ids found in
 * those records are then resolved to uuids by further queries, because rows name each other by
 * uuid. Rows that are deleted, or whose song, tag, setlist or folder is not alive, are left out,
 * so an asked id may have no entry in the result. Tag links, media and folder links are reached
 * only through their song or setlist, which must be in the asked set too.
 */
#include "features/sync/data/library_partial_read.hpp"

#include <algorithm>
#include <deque>
#include <set>
#include <unordered_map>

#include "features/sync/data/library_plain_rows.hpp"
#include "features/sync/data/sync_sql_slices.hpp"
#include "features/sync/domain/bramet_sync_ids.hpp"

namespace bramet {

using namespace library_rows;

namespace {

// The first part carries the statement up to its table, so the tail has to begin with a space
// before its WHERE.
std::string partialStatement(std::string_view columns, std::string_view tail) {
    std::string text(columns);
    text.append(tail);
    return text;
}

// Distinct ids, in ascending order, as bound values.
std::vector<SqlValue> partialIdKeys(const std::set<std::int64_t>& ids) { return {ids.begin(), ids.end()}; }

}  // namespace

LibraryPartialRead::LibraryPartialRead(DatabaseSession& session, LibraryBlobKeys& blobs)
    : _session(session), _blobs(blobs) {}

// Runs in dependency order: records are collected first, then the uuids they refer to are looked
// up in bulk, and only then are rows built. An empty set returns before any query.
PlainRowMap LibraryPartialRead::readRows(const RowIdSet& ids) {
    PlainRowMap out;
    if (ids.empty()) return out;
    PlainTexts plainTexts;
    std::unordered_map<std::string, std::vector<SqlValue>> byKind;
    for (const auto& id : ids) byKind[id.kind()].emplace_back(id.uuid());
    // Stands in for a kind nobody asked for. keysOf returns a reference to it, so it has to live
    // as long as the whole read.
    const std::vector<SqlValue> none;
    auto keysOf = [&](const std::string& kind) -> const std::vector<SqlValue>& {
        auto it = byKind.find(kind);
        return it == byKind.end() ? none : it->second;
    };
    auto add = [&out](RowId id, PlainRow row) { out.insertOrAssign(std::move(id), std::move(row)); };
    // For rows found through a parent: an asked song brings in all its links and media, but only
    // those whose own id was asked for are kept.
    auto addIfAsked = [&](RowId id, PlainRow row) {
        if (ids.contains(id)) add(std::move(id), std::move(row));
    };
    // The keys take the place of %IN% a slice at a time, so one call may run several statements,
    // and an ORDER BY in the tail holds only within a slice.
    auto each = [&](std::string_view columns, std::string_view tail, const std::vector<SqlValue>& keys,
                    const std::function<void(const RowView&)>& onRow) {
        sync_sql::forEachSlice(_session, partialStatement(columns, tail), keys, onRow);
    };
    // id -> uuid of the rows of a table with the given ids.
    auto idUuids = [&](std::string_view sql, const std::set<std::int64_t>& wanted) {
        // The statement must give the id first and the uuid second. A wanted id without a matching
        // row is simply absent, which the callers read as not alive.
        IdUuids uuids;
        sync_sql::forEachSlice(_session, sql, partialIdKeys(wanted), [&](const RowView& row) {
            uuids.emplace(row.required<std::int64_t>(0, "ids", "id"),
                          JsonValue(row.required<std::string>(1, "ids", "uuid")));
        });
        return uuids;
    };
    auto collectionUuids = [&](const std::set<std::int64_t>& wanted) {
        // Unlike the look-ups of songs and scores below, this one does not test deleted_at, so a
        // deleted collection still gives its uuid.
        return idUuids("SELECT id, uuid FROM collections WHERE id IN (%IN%)", wanted);
    };
    auto liveSongUuids = [&](const std::set<std::int64_t>& wanted) {
        return idUuids("SELECT id, uuid FROM songs WHERE deleted_at IS NULL AND id IN (%IN%)", wanted);
    };
    // A score counts as alive only if its song is too. With score 7 belonging to song 3, a
    // deletion mark on song 3 alone is enough to leave 7 out of the result.
    auto liveScoreUuids = [&](const std::set<std::int64_t>& wanted) {
        std::vector<std::tuple<std::int64_t, std::string, std::int64_t>> found;
        std::set<std::int64_t> songIds;
        sync_sql::forEachSlice(_session, "SELECT id, uuid, song_id FROM scores WHERE deleted_at IS NULL AND id IN (%IN%)",
                               partialIdKeys(wanted), [&](const RowView& row) {
                                   found.emplace_back(row.required<std::int64_t>(0, "scores", "id"),
                                                      row.required<std::string>(1, "scores", "uuid"),
                                                      row.required<std::int64_t>(2, "scores", "song_id"));
                                   songIds.insert(std::get<2>(found.back()));
                               });
        IdUuids uuids;
        if (found.empty()) return uuids;
        const IdUuids songs = liveSongUuids(songIds);
        for (auto& [id, uuid, songId] : found) {
            if (songs.contains(songId)) uuids.emplace(id, JsonValue(std::move(uuid)));
        }
        return uuids;
    };

    constexpr std::string_view kLiveByUuid = " WHERE deleted_at IS NULL AND uuid IN (%IN%)";

    each(kCollectionColumns, kLiveByUuid, keysOf("collection"), [&](const RowView& row) {
        add(RowId("collection", row.required<std::string>(kUuidColumn, "collections", "uuid")), collectionRow(row, plainTexts));
    });
    each(kTagColumns, kLiveByUuid, keysOf("tag"), [&](const RowView& row) {
        add(RowId("tag", row.required<std::string>(kUuidColumn, "tags", "uuid")), tagRow(row));
    });
    each(kFolderColumns, kLiveByUuid, keysOf("setlist_tag"), [&](const RowView& row) {
        add(RowId("setlist_tag", row.required<std::string>(kUuidColumn, "setlist_tags", "uuid")), folderRow(row, plainTexts));
    });

    // Songs, and through them their tag and media links.
    std::vector<SongRecord> songs;
    // Only collected here: songRow needs the uuids of the collections, and those are looked up
    // once for all the songs.
    each(kSongColumns, kLiveByUuid, keysOf("song"), [&](const RowView& row) { songs.push_back(songRecordOf(row, plainTexts)); });
    if (!songs.empty()) {
        std::set<std::int64_t> collectionIds;
        for (const auto& song : songs) collectionIds.insert(song.collectionId);
        const IdUuids collections = collectionUuids(collectionIds);
        IdUuids songUuids;
        std::set<std::int64_t> songIds;
        for (auto& song : songs) {
            songUuids.emplace(song.id, JsonValue(song.uuid));
            songIds.insert(song.id);
            // Built in its own statement because songRow takes the record by move; as a
            // neighbouring argument, the uuid might be read after the move.
            RowId rowId("song", song.uuid);
            add(std::move(rowId), songRow(std::move(song), collections, _blobs));
        }
        const auto songKeys = partialIdKeys(songIds);

        std::vector<LinkPair> tagLinks;
        std::set<std::int64_t> tagIds;
        each(kSongTagColumns, " WHERE song_id IN (%IN%)", songKeys, [&](const RowView& row) {
            tagLinks.push_back(linkPairOf(row, "song_tags", "song_id"));
            tagIds.insert(tagLinks.back().tagId);
        });
        if (!tagLinks.empty()) {
            // Deleted tags are missing from this map, so the links to them are dropped in the loop
            // below.
            const IdUuids tags = idUuids("SELECT id, uuid FROM tags WHERE deleted_at IS NULL AND id IN (%IN%)", tagIds);
            for (const auto& link : tagLinks) {
                auto song = songUuids.find(link.parentId);
                auto tag = tags.find(link.tagId);
                if (song == songUuids.end() || tag == tags.end()) continue;
                // A link has no uuid column to query by: its id is derived from the uuids of both
                // ends, so whether it was asked for can be told only once both are known.
                addIfAsked(RowId("song_tag", BrametSyncIds::songTag(song->second.asString(), tag->second.asString())),
                           songTagRow(song->second, tag->second));
            }
        }

        std::vector<MediaRecord> media;
        each(kMediaColumns, " WHERE song_id IN (%IN%) ORDER BY id", songKeys,
             [&](const RowView& row) { media.push_back(mediaRecordOf(row, plainTexts)); });
        // The statement orders media within one slice of songs; this sort puts the slices together
        // into a single order by id.
        std::stable_sort(media.begin(), media.end(),
                         [](const MediaRecord& a, const MediaRecord& b) { return a.id < b.id; });
        mediaRows(media, songUuids, addIfAsked);
    }

    // Versions, with their settings; a version of a deleted song is not alive.
    std::vector<ScoreRecord> scores;
    std::deque<std::string> texts;  // the records' texts, kept in place
    each(kScoreColumns, kLiveByUuid, keysOf("score"), [&](const RowView& row) {
        scores.push_back(scoreRecordOf(row, plainTexts));
        // The record only views the text of the current row, which is gone after the callback, so
        // the view is pointed at a copy. A deque does not move its elements as it grows; a vector
        // would, leaving earlier views dangling.
        if (auto& text = scores.back().text) text = texts.emplace_back(*text);
    });
    if (!scores.empty()) {
        std::set<std::int64_t> songIds;
        std::set<std::int64_t> scoreIds;
        for (const auto& score : scores) {
            songIds.insert(score.songId);
            scoreIds.insert(score.id);
        }
        const IdUuids liveSongs = liveSongUuids(songIds);
        SettingsByScore settings;
        each(kSettingsColumns, " WHERE score_id IN (%IN%)", partialIdKeys(scoreIds),
             [&](const RowView& row) { settings.insert(settingsOf(row)); });
        for (auto& score : scores) {
            auto song = liveSongs.find(score.songId);
            // The score itself passed the deletion test in its query, but its song did not.
            if (song == liveSongs.end()) continue;
            auto found = settings.find(score.id);
            RowId rowId("score", score.uuid);
            // A score without a settings row is still added, with a null pointer in place of the
            // settings.
            add(std::move(rowId),
                scoreRow(std::move(score), song->second, found == settings.end() ? nullptr : &found->second, _blobs));
        }
    }

    // Setlists and items: an item comes by its own uuid; a setlist lists all
    // of its items whether they were asked for or not.
    const auto& setlistKeys = keysOf("setlist");
    const auto& itemKeys = keysOf("setlist_item");
    // Everything below hangs on setlists or items, so with neither asked for the read is complete.
    if (setlistKeys.empty() && itemKeys.empty()) return out;
    std::vector<SetlistRecord> setlists;
    each(kSetlistColumns, kLiveByUuid, setlistKeys,
         [&](const RowView& row) { setlists.push_back(setlistRecordOf(row, plainTexts)); });
    std::vector<ItemRecord> askedItems;
    // Items are not tested for deletion themselves; what counts is whether their setlist is found
    // alive further down.
    each(kItemColumns, " WHERE uuid IN (%IN%)", itemKeys,
         [&](const RowView& row) { askedItems.push_back(itemRecordOf(row, plainTexts)); });
    IdUuids setlistUuids;
    std::set<std::int64_t> setlistIds;
    for (const auto& setlist : setlists) {
        setlistUuids.emplace(setlist.id, JsonValue(setlist.uuid));
        setlistIds.insert(setlist.id);
    }
    std::vector<ItemRecord> listedItems;
    // Uses the ids of the asked setlists only. An item asked for by uuid that also belongs to one
    // of them is read twice: once for its own row, once for the setlist's list.
    each(kItemColumns, " WHERE setlist_id IN (%IN%)", partialIdKeys(setlistIds),
         [&](const RowView& row) { listedItems.push_back(itemRecordOf(row, plainTexts)); });
    std::set<std::int64_t> otherSetlists;
    for (const auto& item : askedItems) {
        // With setlist 4 asked for and an item of setlist 9, 9 goes here: its uuid is needed for
        // the item's row, but it gets no setlist row of its own.
        if (!setlistUuids.contains(item.setlistId)) otherSetlists.insert(item.setlistId);
    }
    if (!otherSetlists.empty()) {
        idUuids("SELECT id, uuid FROM setlists WHERE deleted_at IS NULL AND id IN (%IN%)", otherSetlists)
            .forEach([&](std::int64_t id, const JsonValue& uuid) { setlistUuids.emplace(id, uuid); });
    }
    std::set<std::int64_t> namedScores;
    for (const auto* items : {&askedItems, &listedItems}) {
        for (const auto& item : *items) {
            // An item may have no score, and then adds nothing to the look-up.
            if (item.scoreId) namedScores.insert(*item.scoreId);
        }
    }
    // One look-up serves both groups of items, so a score named in both is resolved once.
    const IdUuids liveScores = namedScores.empty() ? IdUuids{} : liveScoreUuids(namedScores);
    itemRows(askedItems, setlistUuids, liveScores,
             [&](std::int64_t, RowId id, PlainRow row) { add(std::move(id), std::move(row)); });
    std::unordered_map<std::int64_t, std::vector<JsonValue>> itemLists;
    // The same builder as for the asked items, but here the row is dropped and only the uuid kept,
    // in the order of the callbacks. An item that was not asked for thus appears in its setlist's
    // list without a row of its own.
    itemRows(listedItems, setlistUuids, liveScores,
             [&](std::int64_t setlistId, RowId id, PlainRow) { itemLists[setlistId].emplace_back(id.uuid()); });
    // Folder links are read through asked setlists alone, so a read of items only ends here.
    if (setlists.empty()) return out;

    std::set<std::int64_t> collectionIds;
    for (const auto& setlist : setlists) collectionIds.insert(setlist.collectionId);
    const IdUuids collections = collectionUuids(collectionIds);
    for (auto& setlist : setlists) {
        // The list is found by id before the record is moved into setlistRow; a setlist without
        // items gets an empty list.
        auto list = itemLists.find(setlist.id);
        RowId rowId("setlist", setlist.uuid);
        add(std::move(rowId), setlistRow(std::move(setlist), collections,
                                         list == itemLists.end() ? std::vector<JsonValue>{} : std::move(list->second),
                                         _blobs));
    }

    std::vector<LinkPair> folderLinks;
    std::set<std::int64_t> folderIds;
    each(kFolderLinkColumns, " WHERE setlist_id IN (%IN%)", partialIdKeys(setlistIds), [&](const RowView& row) {
        folderLinks.push_back(linkPairOf(row, "setlist_tag_links", "setlist_id"));
        folderIds.insert(folderLinks.back().tagId);
    });
    if (!folderLinks.empty()) {
        const IdUuids folders =
            idUuids("SELECT id, uuid FROM setlist_tags WHERE deleted_at IS NULL AND id IN (%IN%)", folderIds);
        for (const auto& link : folderLinks) {
            auto setlist = setlistUuids.find(link.parentId);
            auto folder = folders.find(link.tagId);
            // A link to a deleted folder finds no uuid and is skipped, as with deleted tags above.
            if (setlist == setlistUuids.end() || folder == folders.end()) continue;
            addIfAsked(RowId("setlist_tag_link",
                             BrametSyncIds::setlistTagLink(setlist->second.asString(), folder->second.asString())),
                       folderLinkRow(setlist->second, folder->second));
        }
    }
    return out;
}

}  // namespace bramet
