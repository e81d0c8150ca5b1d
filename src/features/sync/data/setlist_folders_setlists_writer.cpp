/*
 * Brings the library's setlist folders, setlists and folder links to the target rows held by one
 * snapshot write. The folder and setlist steps record each target's row id in the shared write
 * (folderIds, setlistIds), and the link step works from those maps, so it must run after both.
 * When a folder or setlist goes, its links and items leave the tables and the lists loaded in the
 * write together, so later steps do not start from rows already deleted. Unchanged rows are
 * skipped but their ids are still recorded.
 */
#include "features/sync/data/setlist_folders_setlists_writer.hpp"

#include <algorithm>
#include <unordered_set>

#include "features/sync/data/snapshot_write_steps.hpp"
#include "features/sync/data/song_tags_media_links_writer.hpp"

namespace bramet {

namespace sv = snapshotvalues;

namespace {

// A missing or null name gives an empty base name, which takes part in the uniqueness check like
// any other.
std::string folderBaseName(const PlainRow& row) {
    std::string name = sv::text(row.field("name")).value_or("");
    std::erase(name, '\0');
    return name;
}

// The count constructor is needed here: a "\0" literal read as a C string would be empty and the
// marker would be lost. The uuid keeps two temporary names apart.
std::string temporaryFolderName(const std::string& uuid) { return std::string(1, '\0') + uuid; }

}  // namespace

// Works in two passes over the uuid order. With "Rock", "Rock" and "Rock 2", the first pass gives
// the first and third folders their own names; the second folder then finds "Rock 2" taken and
// becomes "Rock 3". Numbering in a single pass would hand it "Rock 2" and push the third folder
// off its own name.
UuidMap<std::string> SetlistFoldersSetlistsWriter::finalFolderNames(const SnapshotWrite& write) {
    UuidMap<std::string> out;
    std::unordered_set<std::string> used;
    std::vector<std::pair<const std::string*, std::string>> waiting;
    for (const auto& [id, row] : write.sortedRows("setlist_tag")) {
        std::string base = folderBaseName(*row);
        if (used.insert(base).second) {
            out.emplace(id->uuid(), std::move(base));
        } else {
            // The uuid is borrowed by pointer, so the target rows must outlive the second loop.
            waiting.emplace_back(&id->uuid(), std::move(base));
        }
    }
    for (auto& [uuid, base] : waiting) {
        for (long n = 2;; ++n) {
            std::string candidate = base + " " + std::to_string(n);
            // Each name handed out joins the used set, so a third "Rock" goes on to the next free
            // number.
            if (used.insert(candidate).second) {
                out.emplace(*uuid, std::move(candidate));
                break;
            }
        }
    }
    return out;
}

void SetlistFoldersSetlistsWriter::writeSetlistFolders(SnapshotWrite& write) {
    const auto& table = write.database.setlistTagsTable();
    const auto finalNames = finalFolderNames(write);
    // Folders that go free their names first.
    for (const auto& [uuid, local] : write.rawSetlistTags) {
        // A folder already soft deleted is passed over, so its deletion time stays as it was and
        // it is not counted again.
        if (local.deleted || write.targetHolds("setlist_tag", uuid)) continue;
        write.session.execute("DELETE FROM setlist_tag_links WHERE tag_id = ?", {local.id});
        // The pair is setlist id, then folder id. The link step takes this list as the stored
        // links, so it has to match the table after the DELETE.
        std::erase_if(write.rawSetlistTagLinks, [&](const IdPair& p) { return p.second == local.id; });
        SetlistTagsTableCompanion c;
        c.deletedAt = std::optional<DateTime>(write.writeTime);
        write.session.update(table, c, "id = ?", {local.id});
        ++write.removed;
    }
    // Then every live folder that must change its name steps aside to a name
    // no final name can be: afterwards no live row holds another folder's
    // final name. Those that kept their base names go first.
    const auto& sorted = write.sortedRows("setlist_tag");
    // Compares against the name as loaded. New folders and soft-deleted ones hold no live name, so
    // they have nothing to give up.
    auto stepsAside = [&](const TargetRow& target) {
        auto local = write.rawSetlistTags.find(target.id->uuid());
        return local != write.rawSetlistTags.end() && !local->second.deleted &&
               local->second.name != finalNames.at(target.id->uuid());
    };
    for (int pass = 0; pass < 2; ++pass) {
        for (const auto& target : sorted) {
            const bool keptBase = finalNames.at(target.id->uuid()) == folderBaseName(*target.row);
            // Pass 0 takes the folders whose final name is their base name, pass 1 the numbered
            // ones. If two folders swap "A" and "B", both are parked on temporary names here;
            // otherwise the first rename to "B" would collide with the folder still holding it.
            if (keptBase != (pass == 0) || !stepsAside(target)) continue;
            SetlistTagsTableCompanion c;
            c.name = temporaryFolderName(target.id->uuid());
            write.session.update(table, c, "id = ?", {write.rawSetlistTags.at(target.id->uuid()).id});
        }
    }
    for (const auto& target : sorted) {
        const RowId& id = *target.id;
        const PlainRow& row = *target.row;
        auto local = write.rawSetlistTags.find(id.uuid());
        const SnapshotWrite::LocalRow* localRow = local == write.rawSetlistTags.end() ? nullptr : &local->second;
        const auto mode = write.modeOf(id, localRow);
        const std::string& finalName = finalNames.at(id.uuid());
        const PlainRow* before = write.curRow(id);
        const JsonValue* curName = before ? before->field("name") : nullptr;
        // The current name is compared with the final name and not with the target row's own,
        // because a numbered folder's row still says "Rock" while the table must say "Rock 2".
        const bool nameWritten = mode != SnapshotWriteMode::diff || !curName || !curName->isString() ||
                                 curName->asString() != finalName;
        // The loaded name is not updated when a folder steps aside, so this repeats that test and
        // finds the rows now holding a temporary name. They must get their final name below even
        // if nothing else differs.
        const bool renamedAside = localRow && !localRow->deleted && localRow->name != finalName;
        if (localRow && !nameWritten && !renamedAside && !write.rowDiffers(id, mode, row)) {
            // The link step needs the row id of an unchanged folder too.
            write.folderIds.insert_or_assign(id.uuid(), localRow->id);
            continue;
        }
        SetlistTagsTableCompanion c;
        if (nameWritten || renamedAside) c.name = finalName;
        if (write.fieldChanged(id, mode, row, "sortOrder")) c.sortOrder = sv::integer(row.field("sortOrder")).value_or(0);
        if (write.fieldChanged(id, mode, row, "iconName")) {
            c.iconName = sv::text(row.field("iconName")).value_or("folder");
        }
        if (write.fieldChanged(id, mode, row, "createdAt")) {
            c.createdAt = sv::date(row.field("createdAt")).value_or(write.writeTime);
        }
        // Written explicitly as empty so that a soft-deleted folder found under the same uuid
        // becomes live again.
        c.deletedAt = std::optional<DateTime>();
        if (!localRow) {
            c.uuid = id.uuid();
            write.folderIds.insert_or_assign(id.uuid(), write.session.insert(table, c));
            ++write.added;
        } else {
            write.folderIds.insert_or_assign(id.uuid(), localRow->id);
            write.session.update(table, c, "id = ?", {localRow->id});
            ++write.changed;
        }
    }
}

void SetlistFoldersSetlistsWriter::writeSetlists(SnapshotWrite& write) {
    // Lists the fields this step writes to columns. A field written below but left out here would
    // be lost whenever it is the one difference, since the row would be skipped as unchanged.
    static const char* const kColumnFields[] = {"name",       "description", "date",       "isArchived", "venue",
                                                "lyricsOnly", "cover",       "collection", "createdAt"};
    const auto& table = write.database.setlistsTable();
    for (const auto& [id, row] : write.sortedRows("setlist")) {
        auto local = write.rawSetlists.find(id->uuid());
        const SnapshotWrite::LocalRow* localRow = local == write.rawSetlists.end() ? nullptr : &local->second;
        const auto mode = write.modeOf(*id, localRow);
        auto changed = [&](std::string_view field) { return write.fieldChanged(*id, mode, *row, field); };
        // The order of its items is the items step's business.
        if (localRow && mode == SnapshotWriteMode::diff &&
            std::none_of(std::begin(kColumnFields), std::end(kColumnFields), changed)) {
            // The id is recorded even when nothing is written, because the item and link steps and
            // the soft delete below work from this map.
            write.setlistIds.insert_or_assign(id->uuid(), localRow->id);
            continue;
        }
        SetlistsTableCompanion c;
        if (changed("name")) c.name = sv::text(row->field("name")).value_or("");
        // Optional columns take the value as it is, so a null in the target clears them, while
        // name and createdAt fall back to a default.
        if (changed("description")) c.description = sv::text(row->field("description"));
        if (changed("date")) c.date = sv::date(row->field("date"));
        if (changed("isArchived")) c.isArchived = sv::boolean(row->field("isArchived"));
        if (changed("venue")) c.venue = sv::text(row->field("venue"));
        if (changed("lyricsOnly")) c.lyricsOnly = sv::boolean(row->field("lyricsOnly"));
        if (changed("cover")) c.coverPath = write.pathOf(row->field("cover"));
        if (changed("collection")) c.collectionId = write.collectionIdFor(row->field("collection"));
        if (changed("createdAt")) c.createdAt = sv::date(row->field("createdAt")).value_or(write.writeTime);
        c.updatedAt = write.writeTime;
        c.deletedAt = std::optional<DateTime>();
        if (!localRow) {
            c.uuid = id->uuid();
            write.setlistIds.insert_or_assign(id->uuid(), write.session.insert(table, c));
            ++write.added;
        } else {
            write.setlistIds.insert_or_assign(id->uuid(), localRow->id);
            write.session.update(table, c, "id = ?", {localRow->id});
            ++write.changed;
        }
    }
    // The callback clears what hangs on a removed setlist, in the tables and in the loaded lists
    // alike.
    softDeleteRowsNotWritten(write, table, write.rawSetlists, write.setlistIds, true, [&](std::int64_t setlistId) {
        write.session.execute("DELETE FROM setlist_items WHERE setlist_id = ?", {setlistId});
        std::erase_if(write.rawItems, [&](const auto& entry) { return entry.second.setlistId == setlistId; });
        write.session.execute("DELETE FROM setlist_tag_links WHERE setlist_id = ?", {setlistId});
        std::erase_if(write.rawSetlistTagLinks, [&](const IdPair& p) { return p.first == setlistId; });
    });
}

// Sets up the shared link writer for setlists as owners and folders as tags. In each pair, first
// is the setlist's row id and second the folder's, in the insert as in the delete.
void SetlistFoldersSetlistsWriter::writeSetlistFolderLinks(SnapshotWrite& write) {
    SongTagsMediaLinksWriter::writeLinks(
        write, {.loaded = write.rawSetlistTagLinks,
                .kind = "setlist_tag_link",
                .ownerField = "setlist",
                .ownerIds = write.setlistIds,
                .tagIds = write.folderIds,
                .ownerTable = "setlists",
                .tagTable = "setlist_tags",
                .insertPair =
                    [&](const IdPair& p) {
                        SetlistTagLinksTableCompanion c;
                        c.setlistId = p.first;
                        c.tagId = p.second;
                        write.session.insert(write.database.setlistTagLinksTable(), c);
                    },
                .deletePair =
                    [&](const IdPair& p) {
                        write.session.execute("DELETE FROM setlist_tag_links WHERE setlist_id = ? AND tag_id = ?",
                                              {p.first, p.second});
                    }});
}

}  // namespace bramet
