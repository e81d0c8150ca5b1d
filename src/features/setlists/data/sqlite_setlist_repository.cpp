/*
 * Keeps setlists, their entries and their folders in SQLite and answers through callbacks and
 * watches. The public methods move their arguments into a lambda and pass it to the database's
 * runThen or watch, naming _context as the loop for the answer; writes that stamp a time read the
 * clock before queuing. On the worker the lambda calls the read and "In" functions, which share
 * one DatabaseSession and call each other directly. Uuids and folder names are first resolved to
 * ids of live rows. Deleting a setlist or folder removes its links but keeps the row with
 * deleted_at set, so reads have to filter on that column. Composed writes open transactions inside
 * transactions and rely on the outermost one to undo everything on an exception.
 */
#include "features/setlists/data/sqlite_setlist_repository.hpp"

#include <algorithm>
#include <set>
#include <stdexcept>
#include <unordered_map>

#include "core/data/database/table_instance.hpp"
#include "core/data/services/app_file_cleanup_service.hpp"
#include "core/text/text.hpp"
#include "core/utils/uuid.hpp"
#include "features/songs/data/collection_lookup.hpp"
#include "features/songs/data/score_row_mapper.hpp"
#include "features/setlists/data/setlist_row_mapper.hpp"

namespace bramet {

namespace {

// The tables setlistsSql joins. The watch learns of changes through this set, so a table added to
// that query belongs here too, or its changes would go unnoticed.
const TableSet kSetlistTables{"setlists", "setlist_tag_links", "setlist_tags", "collections"};
// Shared by the entry watch and the summary watch, whose queries both read these four tables.
const TableSet kItemTables{"setlist_items", "setlists", "scores", "songs"};
const TableSet kTagTables{"setlist_tags"};

// Gives items such as setlists.uuid AS "setlists.uuid". Joined tables share column names like id,
// uuid and deleted_at; the prefix keeps them apart and lets map(row, "setlists") pick out the
// columns of one table.
std::string prefixedColumns(const TableInfo& table) {
    std::string out;
    for (const auto& column : table.columns()) {
        if (!out.empty()) out += ", ";
        out += std::string(table.sqlName()) + "." + std::string(column.name()) + " AS \"" +
               std::string(table.sqlName()) + "." + std::string(column.name()) + "\"";
    }
    return out;
}

// A missing column, a NULL and a value that is not text all come back as none, so a LEFT JOIN
// without a match needs no special case at the caller.
std::optional<std::string> setlistOptionalText(const ResultRow& row, std::string_view label) {
    const SqlValue* value = row.find(label);
    if (value == nullptr) return std::nullopt;
    if (auto* s = std::get_if<std::string>(value)) return *s;
    return std::nullopt;
}

// Tells whether a LEFT JOIN found its row: asked for the joined table's id, which is NULL when
// nothing matched.
bool isPresent(const ResultRow& row, std::string_view label) {
    const SqlValue* value = row.find(label);
    return value != nullptr && !isNull(*value);
}

// Strips ASCII whitespace at both ends and keeps what lies between. For "  Jazz " first is 2 and
// last is 5, so 5 - 2 + 1 = 4 characters remain. Text of whitespace alone gives the empty string,
// which callers take as "no name".
std::string trimmedText(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n\f\v");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n\f\v");
    return std::string(text.substr(first, last - first + 1));
}

// None stands for both an unknown and a deleted setlist. The caller decides what that means:
// appendItem throws, while updateIn, updateItemIn and the reorder return without writing.
std::optional<std::int64_t> setlistIdOf(DatabaseSession& session, const std::string& uuid) {
    auto rows = session.select("SELECT id FROM setlists WHERE uuid = ? AND deleted_at IS NULL", {uuid});
    if (rows.empty()) return std::nullopt;
    return rows.front().readInt("id");
}

// A deleted version counts as unknown, so appendItem and restoreSetlistItem do not link an entry
// to one.
std::optional<std::int64_t> scoreIdOf(DatabaseSession& session, const std::string& uuid) {
    auto rows = session.select("SELECT id FROM scores WHERE uuid = ? AND deleted_at IS NULL", {uuid});
    if (rows.empty()) return std::nullopt;
    return rows.front().readInt("id");
}

// Only updated_at is assigned, so the other columns keep their values. Changes to entries and
// folder members call this because readSetlists sorts by that time.
void touchSetlist(DatabaseSession& session, std::int64_t setlistId, const DateTime& now) {
    SetlistsTableCompanion form;
    form.updatedAt = now;
    session.update(tableOf<SetlistsTableTable>(), form, "id = ?", {setlistId});
}

// MAX over no rows is NULL, which COALESCE turns into 0 for an empty setlist. With orders 0, 1 and
// 4 the answer is 5: gaps are not filled. The aggregate yields one row in either case, so front()
// has something to read.
std::int64_t nextItemOrder(DatabaseSession& session, std::int64_t setlistId) {
    auto rows = session.select(
        "SELECT COALESCE(MAX(sort_order) + 1, 0) AS next FROM setlist_items WHERE setlist_id = ?", {setlistId});
    return rows.front().readInt("next");
}

std::int64_t nextTagSortOrder(DatabaseSession& session) {
    // Deleted folders count too: a new folder goes after every folder there ever was.
    auto rows = session.select("SELECT COALESCE(MAX(sort_order) + 1, 0) AS next FROM setlist_tags");
    return rows.front().readInt("next");
}

// Callers pass trimmed names. A deleted folder of the same name is not found, so ensureTag makes a
// new row beside it and does not revive the old one.
std::optional<std::int64_t> liveTagIdOf(DatabaseSession& session, const std::string& name) {
    auto rows = session.select("SELECT id FROM setlist_tags WHERE name = ? AND deleted_at IS NULL", {name});
    if (rows.empty()) return std::nullopt;
    return rows.front().readInt("id");
}

// Finds or makes the folder and returns its id. A live folder is returned as it stands, so
// iconName counts only for a new one, which goes to the end of the folder order.
std::int64_t ensureTag(DatabaseSession& session, const std::string& name, const std::string& iconName,
                       const DateTime& now) {
    if (auto id = liveTagIdOf(session, name)) return *id;
    SetlistTagsTableCompanion others;
    others.sortOrder = nextTagSortOrder(session);
    others.iconName = iconName;
    return session.insert(tableOf<SetlistTagsTableTable>(), SetlistTagsTableCompanion::insert(newUuid(), name, now, others));
}

// With insertOrIgnore a link that the table's constraints reject as a repeat is passed over
// without an error. The order of these inserts matters: setlistsSql lists a setlist's folders by
// the rowid of their links.
void linkTag(DatabaseSession& session, std::int64_t setlistId, std::int64_t tagId) {
    SetlistTagLinksTableCompanion link;
    link.setlistId = setlistId;
    link.tagId = tagId;
    session.insert(tableOf<SetlistTagLinksTableTable>(), link, InsertMode::insertOrIgnore);
}

// Drops the setlist's links and inserts them anew, which gives them fresh rowids in the order of
// the names; keeping the old links would keep the old order. Runs inside the caller's transaction,
// since a stop halfway would lose links.
void replaceSetlistTagLinks(DatabaseSession& session, std::int64_t setlistId, const std::vector<std::string>& names,
                     const DateTime& now) {
    session.deleteWhere(tableOf<SetlistTagLinksTableTable>(), "setlist_id = ?", {setlistId});
    std::set<std::string> seen;
    for (const auto& raw : names) {
        auto name = trimmedText(raw);
        // Trimming comes before the duplicate check, so {" Jazz", "", "Jazz", "Rock"} links Jazz
        // and Rock once each.
        if (name.empty() || !seen.insert(name).second) continue;
        linkTag(session, setlistId, ensureTag(session, name, "folder", now));
    }
}

// The folder holds the wanted live setlists afterwards; with `offered`, only
// those setlists may lose the link. Touches only setlists whose link changes.
void setFolderMembers(DatabaseSession& session, std::int64_t tagId, const std::vector<std::string>& setlistUuids,
                      const std::optional<std::vector<std::string>>& offered, const DateTime& now) {
    // A vector and not a set, so that new links are inserted in the caller's order. Uuids of
    // unknown or deleted setlists and repeats drop out here.
    std::vector<std::int64_t> wanted;
    for (const auto& uuid : setlistUuids) {
        if (auto id = setlistIdOf(session, uuid); id && std::find(wanted.begin(), wanted.end(), *id) == wanted.end()) {
            wanted.push_back(*id);
        }
    }
    // No list and an empty list differ: without a list a linked setlist outside `wanted` loses its
    // link, with an empty one nothing may be removed.
    std::optional<std::set<std::int64_t>> offeredIds;
    if (offered) {
        offeredIds.emplace();
        for (const auto& uuid : *offered) {
            if (auto id = setlistIdOf(session, uuid)) offeredIds->insert(*id);
        }
    }
    // The members before this change; the second loop uses it to leave existing links and their
    // setlists' times alone.
    std::set<std::int64_t> linked;
    for (const auto& link : session.selectAll(tableOf<SetlistTagLinksTableTable>(), "tag_id = ?", {tagId},
                                              "ORDER BY rowid")) {
        linked.insert(link.setlistId);
        const bool keep = std::find(wanted.begin(), wanted.end(), link.setlistId) != wanted.end();
        // With 1, 2 and 3 linked, 1 and 4 wanted, and 1 and 2 offered: 1 is kept, 2 is removed, 3
        // stays because it was not offered, and 4 is added by the loop below.
        if (keep || (offeredIds && !offeredIds->contains(link.setlistId))) continue;
        session.deleteWhere(tableOf<SetlistTagLinksTableTable>(), "tag_id = ? AND setlist_id = ?",
                            {tagId, link.setlistId});
        touchSetlist(session, link.setlistId, now);
    }
    for (auto id : wanted) {
        if (linked.contains(id)) continue;
        linkTag(session, id, tagId);
        touchSetlist(session, id, now);
    }
}

// The setlist read: one row per setlist and folder, the collection joined.
std::string setlistsSql(std::string_view where, std::string_view order) {
    // Built once, on the first call, since the table's column list is the same for each query.
    static const std::string columns = prefixedColumns(tableOf<SetlistsTableTable>()) +
                                       ", collections.uuid AS \"collections.uuid\", "
                                       "setlist_tags.name AS \"setlist_tags.name\"";
    // LEFT JOINs keep setlists that have no folder or no collection. A setlist in three folders
    // comes back as three rows, which groupRows folds into one. Deleted folders are not filtered
    // here: they stay out because deleteTag removes their links along with the folder.
    std::string sql = "SELECT " + columns +
                      " FROM setlists LEFT JOIN setlist_tag_links ON setlist_tag_links.setlist_id = setlists.id"
                      " LEFT JOIN setlist_tags ON setlist_tags.id = setlist_tag_links.tag_id"
                      " LEFT JOIN collections ON collections.id = setlists.collection_id"
                      " WHERE setlists.deleted_at IS NULL";
    // The parentheses keep an OR inside the condition from getting round the deleted_at test. Both
    // parts are spliced in as SQL text, so callers pass fixed strings and bind values through "?".
    if (!where.empty()) sql += " AND (" + std::string(where) + ")";
    // Links follow their insertion, so a setlist's folders keep the order they were given in.
    sql += " ORDER BY " + std::string(order) + ", setlist_tag_links.rowid";
    return sql;
}

// One setlist with what its joined rows add; tags keep the row order, which is the order of the
// links.
struct GroupedRow {
    SetlistRow row;
    std::optional<std::string> collectionUuid;
    std::vector<std::string> tags;
};

// Merges the rows of one setlist and keeps the order in which setlists first appear, so the SQL
// ordering survives. Rows A/Jazz, A/Rock, B/NULL become A with Jazz and Rock, and B without
// folders.
std::vector<GroupedRow> groupRows(const std::vector<ResultRow>& rows) {
    std::vector<GroupedRow> out;
    std::unordered_map<std::string, std::size_t> seen;
    for (const auto& row : rows) {
        const std::string uuid = row.readText("setlists.uuid");
        // The map holds an index and not a pointer, because push_back may move the elements of
        // `out`. For a new uuid out.size() is the place the next push_back fills; for a known one
        // the stored index stays.
        auto [it, inserted] = seen.try_emplace(uuid, out.size());
        if (inserted) {
            out.push_back({tableOf<SetlistsTableTable>().map(row, "setlists"), setlistOptionalText(row, "collections.uuid"), {}});
        }
        if (auto tag = setlistOptionalText(row, "setlist_tags.name")) out[it->second].tags.push_back(*tag);
    }
    return out;
}

// Takes the groups by value so that their strings and folder names can be moved into the records.
std::vector<Setlist> toSetlists(std::vector<GroupedRow> grouped) {
    std::vector<Setlist> out;
    out.reserve(grouped.size());
    for (auto& g : grouped) out.push_back(SetlistRowMapper::toDomain(g.row, std::move(g.collectionUuid), std::move(g.tags)));
    return out;
}

// The entry read: entries of live setlists, their versions and songs joined;
// entries of a deleted version or song are left out.
std::string itemsSql(std::string_view where) {
    static const std::string columns = prefixedColumns(tableOf<SetlistItemsTableTable>()) +
                                       ", setlists.uuid AS \"setlists.uuid\", " +
                                       prefixedColumns(tableOf<ScoresTableTable>()) + ", " +
                                       prefixedColumns(tableOf<SongsTableTable>());
    // A break has no version, so its joined columns are NULL, the deleted_at tests on scores and
    // songs hold, and it stays in the result; an INNER JOIN would drop it. The entry uuid settles
    // the order when two entries carry the same sort_order.
    return "SELECT " + columns +
           " FROM setlist_items INNER JOIN setlists ON setlists.id = setlist_items.setlist_id"
           " LEFT JOIN scores ON scores.id = setlist_items.score_id"
           " LEFT JOIN songs ON songs.id = scores.song_id"
           " WHERE setlists.deleted_at IS NULL AND scores.deleted_at IS NULL AND songs.deleted_at IS NULL AND (" +
           std::string(where) + ") ORDER BY setlist_items.sort_order, setlist_items.uuid";
}

std::vector<SetlistItem> mapItems(const std::vector<ResultRow>& rows) {
    std::vector<SetlistItem> items;
    items.reserve(rows.size());
    for (const auto& row : rows) {
        std::optional<Score> score;
        // A Score is built from the version row and the song row together, so it needs both.
        // Without them the entry keeps no score and itemToDomain picks its scoreUuid from the
        // kind.
        if (isPresent(row, "scores.id") && isPresent(row, "songs.id")) {
            score = ScoreRowX::toDomain(tableOf<ScoresTableTable>().map(row, "scores"),
                                        tableOf<SongsTableTable>().map(row, "songs"));
        }
        items.push_back(SetlistRowMapper::itemToDomain(tableOf<SetlistItemsTableTable>().map(row, "setlist_items"),
                                                       std::move(score), row.readText("setlists.uuid")));
    }
    return items;
}

// The condition is fixed SQL text over the tables of itemsSql; values go in through args.
std::vector<SetlistItem> itemsWhere(DatabaseSession& session, std::string_view where,
                                    const std::vector<SqlValue>& args) {
    return mapItems(session.select(itemsSql(where), args));
}

// Reads the new entry through the same query as the watches, so the caller gets it with its
// version and song joined and with the values the database holds.
SetlistItem readBack(DatabaseSession& session, const std::string& itemUuid) {
    auto items = itemsWhere(session, "setlist_items.uuid = ?", {itemUuid});
    if (items.empty()) throw RecordNotFoundError("Setlist entry " + itemUuid + " not found after insert");
    return items.front();
}

// Opens no transaction of its own: callers wrap it, so the throw below also undoes entries added
// before it in the same batch. The next order is read anew for each entry, which gives a batch
// consecutive positions. The kind is left unassigned, so the column's default applies.
void appendItem(DatabaseSession& session, const std::string& setlistUuid, const std::string& versionUuid,
                const std::string& itemUuid, const DateTime& now) {
    auto setlistId = setlistIdOf(session, setlistUuid);
    auto scoreId = scoreIdOf(session, versionUuid);
    if (!setlistId || !scoreId) {
        throw RecordNotFoundError("Setlist " + setlistUuid + " or score " + versionUuid + " not found");
    }
    SetlistItemsTableCompanion others;
    others.scoreId = std::optional<std::int64_t>(*scoreId);
    session.insert(tableOf<SetlistItemsTableTable>(),
                   SetlistItemsTableCompanion::insert(itemUuid, *setlistId, nextItemOrder(session, *setlistId), others));
    touchSetlist(session, *setlistId, now);
}

}  // namespace

// `cleanup` may be null; deleteSetlist then falls back on AppFileCleanupService::forAppFolders().
// The context is passed along with each read, write and watch and decides where the answers are
// delivered.
SqliteSetlistRepository::SqliteSetlistRepository(AppDatabase& database, Clock clock, GMainContext* context,
                                                 std::shared_ptr<const AppFileCleanupService> cleanup)
    : _database(database), _clock(std::move(clock)), _context(context), _cleanup(std::move(cleanup)) {}

// ---- worker side: setlists

std::vector<Setlist> SqliteSetlistRepository::readSetlists(DatabaseSession& session) {
    // julianday makes the sort go by the moment and not by the way the time is written in the
    // column. The uuid gives setlists changed at the same moment a fixed order.
    return toSetlists(groupRows(
        session.select(setlistsSql({}, "julianday(setlists.updated_at) DESC, setlists.uuid"))));
}

std::optional<Setlist> SqliteSetlistRepository::readSetlist(DatabaseSession& session, const std::string& uuid) {
    // One setlist may still come back as several rows, one for each folder, so the result is
    // grouped before the first element is taken.
    auto found = toSetlists(groupRows(session.select(setlistsSql("setlists.uuid = ?", "setlists.id"), {uuid})));
    if (found.empty()) return std::nullopt;
    return found.front();
}

// Reads the live setlists and ranks the matches in memory. A name that contains the query scores
// 20, one that starts with it 50 more, an equal one 100 more. For "jazz", "Late Jazz" gets 20,
// "Jazz Night" 70 and "Jazz" 170.
std::vector<Setlist> SqliteSetlistRepository::searchIn(DatabaseSession& session, const std::string& query) {
    // Query and names go through the same folding, otherwise find() and the equality test would
    // miss matches that differ in case. A query of whitespace alone finds nothing, where an empty
    // one would match every name.
    const std::string q = text::toLower(trimmedText(query));
    if (q.empty()) return {};
    // SQLite's lower() folds ASCII only, and LIKE would read "%" and "_" as
    // wildcards: names are folded and matched here, literally.
    auto grouped = groupRows(session.select(setlistsSql({}, "setlists.uuid")));
    struct Ranked {
        int score;
        GroupedRow row;
    };
    std::vector<Ranked> ranked;
    for (auto& g : grouped) {
        const std::string name = text::toLower(g.row.name);
        const auto at = name.find(q);
        if (at == std::string::npos) continue;
        int score = 20;
        if (at == 0) score += 50;
        if (name == q) score += 100;
        ranked.push_back({score, std::move(g)});
    }
    // The stable sort leaves names of equal score in the uuid order of the query, so the same
    // search gives the same list each time.
    std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) { return a.score > b.score; });
    std::vector<GroupedRow> rows;
    rows.reserve(ranked.size());
    for (auto& r : ranked) rows.push_back(std::move(r.row));
    return toSetlists(std::move(rows));
}

// Builds the record, stores it and answers that record without reading it back. `now` comes from
// the caller, so creation and change time are the same moment, as are the times of entries added
// by createWithSetsIn.
Setlist SqliteSetlistRepository::createIn(DatabaseSession& session, const std::string& name,
                                          const CreateSetlistOptions& options, const DateTime& now) {
    return session.transaction([&] {
        Setlist setlist{.uuid = options.uuid.value_or(newUuid()),
                        .name = name,
                        .description = options.description,
                        .date = options.date,
                        .venue = options.venue,
                        .tags = options.tags,
                        .createdAt = now,
                        .updatedAt = now};
        // The id goes into the row and the uuid into the record, so the two are set together. A
        // requested collection that is not live leaves the id empty and the fallback below takes
        // over, replacing the uuid as well.
        std::optional<std::int64_t> collectionId;
        if (options.collectionUuid) {
            collectionId = CollectionLookup::liveCollectionId(session, *options.collectionUuid);
            if (collectionId) setlist.collectionUuid = options.collectionUuid;
        }
        if (!collectionId) {
            const auto current = CollectionLookup::currentCollectionRow(session);
            collectionId = current.id;
            setlist.collectionUuid = current.uuid;
        }
        // An existing row of that uuid, live or deleted, takes every value:
        // a tombstone comes back to life.
        session.upsert(tableOf<SetlistsTableTable>(), SetlistRowMapper::toCompanion(setlist, collectionId), {"uuid"});
        // The id is looked up by uuid because the upsert may have updated an existing row. The
        // lookup finds a revived one too, since the companion has cleared deleted_at, and the
        // links of its earlier life are replaced.
        if (auto id = setlistIdOf(session, setlist.uuid)) replaceSetlistTagLinks(session, *id, setlist.tags, now);
        return setlist;
    });
}

// Fills a setlist from several sets. For a new setlist, {A, B} and {C} with a break of 600 give A,
// B, a pause of 600 and C at positions 0 to 3.
Setlist SqliteSetlistRepository::createWithSetsIn(DatabaseSession& session, const std::string& name,
                                                  const CreateSetlistOptions& options,
                                                  const std::vector<std::vector<std::string>>& sets, int breakSec,
                                                  const DateTime& now) {
    // One transaction: a failure leaves no half-filled setlist, and no
    // tombstone for sync to carry.
    return session.transaction([&] {
        // createIn and the append functions open transactions of their own inside this one; an
        // unknown version in the last set therefore takes the setlist back as well.
        auto setlist = createIn(session, name, options, now);
        for (std::size_t i = 0; i < sets.size(); ++i) {
            // The break is added before each set except the first, so n sets get n - 1 breaks. An
            // empty set adds no songs but still gets its break.
            if (i > 0) appendNonSongIn(session, setlist.uuid, breakSec, SetlistItemKind::pause, std::nullopt, now);
            appendScoresIn(session, setlist.uuid, sets[i], now);
        }
        return setlist;
    });
}

// Copies the rows of a live setlist, its entries and its folder links under new uuids. The source
// is read completely before the first insert, and the transaction keeps a partly filled copy from
// remaining.
Setlist SqliteSetlistRepository::duplicateIn(DatabaseSession& session, const std::string& uuid, const DateTime& now) {
    return session.transaction([&] {
        auto source = session.selectSingle(tableOf<SetlistsTableTable>(), "uuid = ? AND deleted_at IS NULL", {uuid});
        if (!source) throw RecordNotFoundError("Setlist " + uuid + " not found");
        auto items = session.selectAll(tableOf<SetlistItemsTableTable>(), "setlist_id = ?", {source->id},
                                       "ORDER BY sort_order, uuid");
        auto links = session.selectAll(tableOf<SetlistTagLinksTableTable>(), "setlist_id = ?", {source->id},
                                       "ORDER BY rowid");
        SetlistsTableCompanion others;
        others.description = source->description;
        others.date = source->date;
        others.venue = source->venue;
        others.lyricsOnly = source->lyricsOnly;
        // Only the path is copied, not the file. This is why deleteIn looks for other users of the
        // path before it gives the file up.
        others.coverPath = source->coverPath;
        // A copy of an archived setlist starts out unarchived.
        others.isArchived = false;
        others.collectionId = source->collectionId;
        const std::string copyUuid = newUuid();
        // The same suffix in every language: the copy is named once, in the store.
        const auto copyId = session.insert(
            tableOf<SetlistsTableTable>(),
            SetlistsTableCompanion::insert(copyUuid, source->name + " (copia)", now, now, others));
        // Positions are counted anew, so source orders 0, 2 and 5 become 0, 1 and 2 in the copy.
        std::int64_t position = 0;
        for (const auto& item : items) {
            // The detour through a record makes itemColumns the one list of entry fields to copy.
            // No score is joined, because the version id is taken straight from the row below.
            SetlistItem record = SetlistRowMapper::itemToDomain(item, std::nullopt, uuid);
            auto form = SetlistRowMapper::itemColumns(record);
            form.kind = item.kind;  // copied as stored, not re-read
            // Copied without checking the version: an entry whose version is deleted is carried
            // over and stays hidden in the copy, as it is in the source.
            form.scoreId = item.scoreId;
            form.uuid = newUuid();
            form.setlistId = copyId;
            form.sortOrder = position++;
            session.insert(tableOf<SetlistItemsTableTable>(), form);
        }
        // The links were read by rowid and are inserted in that order, so the copy lists its
        // folders like the source.
        for (const auto& link : links) linkTag(session, copyId, link.tagId);
        // Read back inside the transaction, which gives the answer its folder names and collection
        // uuid.
        auto copy = readSetlist(session, copyUuid);
        if (!copy) throw RecordNotFoundError("Setlist " + copyUuid + " not found after insert");
        return *copy;
    });
}

// Removes entries and links outright and keeps the setlist row as a tombstone for tombstonesIn.
// Returns the cover path that no live setlist uses any more, or none. A second call finds no live
// row and returns none, so the first deletion time stands.
std::optional<std::string> SqliteSetlistRepository::deleteIn(DatabaseSession& session, const std::string& uuid,
                                                             const DateTime& now) {
    auto row = session.selectSingle(tableOf<SetlistsTableTable>(), "uuid = ? AND deleted_at IS NULL", {uuid});
    if (!row) return std::nullopt;
    session.transaction([&] {
        session.deleteWhere(tableOf<SetlistItemsTableTable>(), "setlist_id = ?", {row->id});
        session.deleteWhere(tableOf<SetlistTagLinksTableTable>(), "setlist_id = ?", {row->id});
        SetlistsTableCompanion form;
        form.deletedAt = std::optional<DateTime>(now);
        session.update(tableOf<SetlistsTableTable>(), form, "id = ?", {row->id});
    });
    // An empty path counts as no cover, so the caller is not asked to remove a file without a
    // name.
    if (!row->coverPath || row->coverPath->empty()) return std::nullopt;
    // A duplicated setlist shares its source's cover file.
    auto users = session.select("SELECT 1 FROM setlists WHERE cover_path = ? AND deleted_at IS NULL LIMIT 1",
                                {*row->coverPath});
    // The query has to run after the update above: this setlist is no longer live by then, so a
    // hit can only be another one that still shows the file.
    if (!users.empty()) return std::nullopt;
    return row->coverPath;
}

// ---- worker side: entries

std::vector<SetlistItem> SqliteSetlistRepository::readItems(DatabaseSession& session, const std::string& setlistUuid) {
    // An unknown or deleted setlist gives an empty list and no error, so a watch on a setlist that
    // gets deleted sees its entries disappear.
    return itemsWhere(session, "setlists.uuid = ?", {setlistUuid});
}

// Walks the entries once, gathering timings and covers for the current setlist and closing the
// group when the uuid changes. That works only because the query sorts by setlist first. A setlist
// without visible entries produces no row and so has no element in the result.
SetlistSummaries SqliteSetlistRepository::readSummaries(DatabaseSession& session) {
    // Only what totals and covers need: no texts, one pass over every entry,
    // and versions built only for the covers.
    SetlistSummaries out;
    // Empty until the first row arrives; flush takes that as "no group yet".
    std::string current;
    std::vector<SetlistEntryTiming> timings;
    std::vector<Score> covers;
    // Stores the group gathered so far and empties the buffers for the next one. The covers are
    // moved out, and clear() brings the moved-from vector back to a known empty state.
    auto flush = [&] {
        if (current.empty()) return;
        out.emplace(current, SetlistSummary{.totals = SetlistTotals::of(timings), .coverScores = std::move(covers)});
        timings.clear();
        covers.clear();
    };
    // The callback reads columns by number in SELECT order, from su = 0 through vu = 3 and title =
    // 7 to song = 10. A column put in the middle shifts the numbers after it, so they have to
    // change together.
    session.forEachRow(
        "SELECT setlists.uuid AS su, setlist_items.kind AS kind, setlist_items.duration_sec AS own, "
        "scores.uuid AS vu, scores.duration_sec AS vd, scores.created_at AS vc, scores.updated_at AS vup, "
        "songs.title AS title, songs.artist AS artist, songs.cover_art_path AS cover, songs.id AS song "
        "FROM setlist_items INNER JOIN setlists ON setlists.id = setlist_items.setlist_id "
        "LEFT JOIN scores ON scores.id = setlist_items.score_id LEFT JOIN songs ON songs.id = scores.song_id "
        "WHERE setlists.deleted_at IS NULL AND scores.deleted_at IS NULL AND songs.deleted_at IS NULL "
        "ORDER BY setlist_items.setlist_id, setlist_items.sort_order, setlist_items.uuid",
        {}, [&](const RowView& row) {
            // A view into the row and not a string; `current` takes a copy because it is compared
            // with later rows.
            const std::string_view uuid = *row.textView(0);
            if (uuid != current) {
                flush();
                current = std::string(uuid);
            }
            SetlistEntryTiming timing;
            timing.kind = setlistItemKindFromStorage(row.textView(1).value_or(std::string_view()));
            if (auto own = row.optional<std::int64_t>(2, "setlist_items", "duration_sec")) {
                timing.ownSec = static_cast<int>(*own);
            }
            // The version and its song must both have been joined, the same rule mapItems follows.
            timing.hasVersion = !row.isNull(3) && !row.isNull(10);
            if (timing.hasVersion) {
                if (auto d = row.optional<std::int64_t>(4, "scores", "duration_sec")) timing.versionSec = static_cast<int>(*d);
                // The first four song entries in running order supply the covers; a song that
                // appears twice counts twice. Later entries add only their timing, so no further
                // Score is built for the setlist.
                if (timing.kind == SetlistItemKind::song && covers.size() < 4) {
                    Score::Fields fields{.uuid = std::string(*row.textView(3)),
                                         .title = std::string(row.textView(7).value_or(std::string_view()))};
                    fields.durationSec = timing.versionSec;
                    if (auto a = row.textView(8)) fields.artist = std::string(*a);
                    if (auto c = row.textView(9)) fields.coverArtPath = std::string(*c);
                    // States that the text was not read, which a consumer must not take for a
                    // score with empty text.
                    fields.content = UnloadedContent{};
                    fields.createdAt = toTimePoint(row.required<DateTime>(5, "scores", "created_at"));
                    fields.updatedAt = toTimePoint(row.required<DateTime>(6, "scores", "updated_at"));
                    covers.push_back(Score(std::move(fields)));
                }
            }
            timings.push_back(timing);
        });
    // The last setlist has no following row to close its group. With no rows at all this does
    // nothing.
    flush();
    return out;
}

// The uuid is made before the transaction so that readBack can find the new entry by it
// afterwards.
SetlistItem SqliteSetlistRepository::appendScoreIn(DatabaseSession& session, const std::string& setlistUuid,
                                                   const std::string& versionUuid, const DateTime& now) {
    const std::string itemUuid = newUuid();
    session.transaction([&] { appendItem(session, setlistUuid, versionUuid, itemUuid, now); });
    return readBack(session, itemUuid);
}

void SqliteSetlistRepository::appendScoresIn(DatabaseSession& session, const std::string& setlistUuid,
                                             const std::vector<std::string>& versionUuids, const DateTime& now) {
    // Returning here leaves the setlist's change time as it was when there is nothing to add.
    if (versionUuids.empty()) return;
    session.transaction([&] {
        // An unknown setlist or version throws out of the loop, and the transaction removes the
        // entries added before it.
        for (const auto& versionUuid : versionUuids) appendItem(session, setlistUuid, versionUuid, newUuid(), now);
    });
}

SetlistItem SqliteSetlistRepository::appendNonSongIn(DatabaseSession& session, const std::string& setlistUuid,
                                                     std::optional<int> durationSec, SetlistItemKind kind,
                                                     const std::optional<std::string>& label, const DateTime& now) {
    // A song entry needs a version, which this function has no parameter for; songs come in
    // through appendItem. The check stands before any write.
    if (kind == SetlistItemKind::song) throw std::invalid_argument("kind: un brano si aggiunge con uno spartito");
    const std::string itemUuid = newUuid();
    session.transaction([&] {
        auto setlistId = setlistIdOf(session, setlistUuid);
        if (!setlistId) throw RecordNotFoundError("Setlist " + setlistUuid + " not found");
        SetlistItemsTableCompanion others;
        others.kind = std::string(enumName(kind));
        others.label = label;
        // Without a duration the column is written as NULL, which stays distinct from a length of
        // 0.
        others.durationSec = durationSec ? std::optional<std::int64_t>(*durationSec) : std::nullopt;
        session.insert(tableOf<SetlistItemsTableTable>(),
                       SetlistItemsTableCompanion::insert(itemUuid, *setlistId, nextItemOrder(session, *setlistId), others));
        touchSetlist(session, *setlistId, now);
    });
    return readBack(session, itemUuid);
}

std::vector<SetlistTag> SqliteSetlistRepository::readTags(DatabaseSession& session) {
    std::vector<SetlistTag> out;
    // The uuid fixes the order of folders that share a sort_order.
    for (const auto& row : session.selectAll(tableOf<SetlistTagsTableTable>(), "deleted_at IS NULL",
                                             {}, "ORDER BY sort_order, uuid")) {
        out.push_back(SetlistRowMapper::tagToDomain(row));
    }
    return out;
}

// ---- main-thread side

template <typename F>
void SqliteSetlistRepository::write(F&& work, Done done) {
    // The common path of writes that answer nothing but success. The whole lambda runs in one
    // transaction, so several statements take effect together and an exception such as
    // SetlistFolderNameTakenError leaves nothing behind. An early return inside the lambda still
    // commits and reports success.
    _database.runThen(
        [work = std::forward<F>(work)](DatabaseSession& session) mutable {
            session.transaction([&] { work(session); });
            return std::monostate{};
        },
        std::move(done), _context);
}

StreamSubscription SqliteSetlistRepository::watchSetlists(StreamListener<std::vector<Setlist>> listener) {
    auto handle = std::make_shared<WatchHandle>(_database.watch<std::vector<Setlist>>(
        kSetlistTables, [](DatabaseSession& session) { return readSetlists(session); }, std::move(listener),
        WatchOptions{.context = _context}));
    // The closure owns the watch handle, so the watch lasts as long as the subscription keeps it,
    // and cancelling resets it. The other watch methods here are built the same way.
    return StreamSubscription([handle]() mutable { handle.reset(); });
}

void SqliteSetlistRepository::getSetlistByUuid(std::string uuid, RepositoryDone<std::optional<Setlist>> done) {
    // An unknown or deleted uuid answers with none and is not a failure.
    _database.runThen([uuid = std::move(uuid)](DatabaseSession& session) { return readSetlist(session, uuid); },
                      std::move(done), _context);
}

void SqliteSetlistRepository::searchSetlists(std::string query, RepositoryDone<std::vector<Setlist>> done) {
    if (trimmedText(query).empty()) {
        // Nothing to look for: answer without reading, still on the main loop.
        _database.runThen([](DatabaseSession&) { return std::vector<Setlist>{}; }, std::move(done), _context);
        return;
    }
    _database.runThen([query = std::move(query)](DatabaseSession& session) { return searchIn(session, query); },
                      std::move(done), _context);
}

void SqliteSetlistRepository::getSetlistTombstones(RepositoryDone<std::map<std::string, DateTime>> done) {
    _database.runThen([](DatabaseSession& session) { return tombstonesIn(session); }, std::move(done), _context);
}

std::map<std::string, DateTime> SqliteSetlistRepository::tombstonesIn(DatabaseSession& session) {
    std::map<std::string, DateTime> out;
    for (const auto& row : session.selectAll(tableOf<SetlistsTableTable>(), "deleted_at IS NOT NULL")) {
        // deletedAt holds a value here because the condition admits only rows where it is set.
        out.emplace(row.uuid, *row.deletedAt);
    }
    return out;
}

void SqliteSetlistRepository::createSetlist(std::string name, CreateSetlistOptions options,
                                            RepositoryDone<Setlist> done) {
    // Read before queuing, so the stored time is that of the call and not of the moment the worker
    // gets to it. The other writes that stamp a time do the same.
    const DateTime now = _clock();
    _database.runThen([name = std::move(name), options = std::move(options), now](
                          DatabaseSession& session) { return createIn(session, name, options, now); },
                      std::move(done), _context);
}

void SqliteSetlistRepository::createSetlistWithSets(std::string name, CreateSetlistOptions options,
                                                    std::vector<std::vector<std::string>> sets, int breakSec,
                                                    RepositoryDone<Setlist> done) {
    const DateTime now = _clock();
    _database.runThen(
        [name = std::move(name), options = std::move(options), sets = std::move(sets), breakSec,
         now](DatabaseSession& session) { return createWithSetsIn(session, name, options, sets, breakSec, now); },
        std::move(done), _context);
}

void SqliteSetlistRepository::updateSetlist(Setlist setlist, Done done) {
    const DateTime now = _clock();
    // The caller's updatedAt is replaced by the time of this call, so a record read earlier does
    // not bring its old change time back.
    write([setlist = setlist.copyWith({.updatedAt = now}), now](DatabaseSession& session) { updateIn(session, setlist, now); },
          std::move(done));
}

// Writes the whole record over the live row, folder links included, so the caller passes the
// folders the setlist is to keep and not only the new ones.
void SqliteSetlistRepository::updateIn(DatabaseSession& session, const Setlist& setlist, const DateTime& now) {
    auto id = setlistIdOf(session, setlist.uuid);
    // A setlist deleted in the meantime stays deleted. The check matters because toCompanion
    // writes deleted_at as NULL and would otherwise revive the row.
    if (!id) return;
    std::optional<std::int64_t> collectionId;
    // If the collection is not live the id stays empty, the companion leaves the column out, and
    // the row remains in its present collection.
    if (setlist.collectionUuid) collectionId = CollectionLookup::liveCollectionId(session, *setlist.collectionUuid);
    auto form = SetlistRowMapper::toCompanion(setlist, collectionId);
    // An empty Value takes the uuid out of the update; the row is found by its id and keeps its
    // identity.
    form.uuid = Value<std::string>();
    session.update(tableOf<SetlistsTableTable>(), form, "id = ?", {*id});
    replaceSetlistTagLinks(session, *id, setlist.tags, now);
}

void SqliteSetlistRepository::setLyricsOnly(std::string uuid, bool lyricsOnly, Done done) {
    const DateTime now = _clock();
    // A single statement, so it goes without write(). Only the flag and the change time are
    // assigned, which leaves name, folders and the rest untouched. A deleted or unknown setlist
    // matches no row.
    _database.runThen(
        [uuid = std::move(uuid), lyricsOnly, now](DatabaseSession& session) {
            SetlistsTableCompanion form;
            form.lyricsOnly = lyricsOnly;
            form.updatedAt = now;
            session.update(tableOf<SetlistsTableTable>(), form, "uuid = ? AND deleted_at IS NULL", {uuid});
            return std::monostate{};
        },
        std::move(done), _context);
}

void SqliteSetlistRepository::duplicateSetlist(std::string uuid, RepositoryDone<Setlist> done) {
    const DateTime now = _clock();
    _database.runThen([uuid = std::move(uuid), now](DatabaseSession& session) { return duplicateIn(session, uuid, now); },
                      std::move(done), _context);
}

void SqliteSetlistRepository::deleteSetlist(std::string uuid, Done done) {
    const DateTime now = _clock();
    // Does not go through write(): its outer transaction would still be open while the file is
    // removed, and the exception thrown for a failed removal would roll the deletion back.
    // deleteIn has to be the outermost transaction here.
    _database.runThen(
        [uuid = std::move(uuid), now, cleanup = _cleanup](DatabaseSession& session) {
            auto cover = deleteIn(session, uuid, now);
            // No path means there was no live setlist, it had no cover, or another live setlist
            // still uses the file.
            if (!cover) return std::monostate{};
            // After the commit: the setlist stays deleted whatever the file does.
            auto service = cleanup ? cleanup : AppFileCleanupService::forAppFolders();
            try {
                service->deleteFileIfOwned(*cover, AppFileKind::cover);
            } catch (const std::exception&) {
                throw LocalDataCleanupException("delete setlist", {std::current_exception()});
            }
            return std::monostate{};
        },
        std::move(done), _context);
}

StreamSubscription SqliteSetlistRepository::watchSetlistItems(std::string setlistUuid,
                                                              StreamListener<std::vector<SetlistItem>> listener) {
    // The watch follows tables and not a single setlist; the uuid kept in the closure narrows each
    // read to the one asked for.
    auto handle = std::make_shared<WatchHandle>(_database.watch<std::vector<SetlistItem>>(
        kItemTables, [uuid = std::move(setlistUuid)](DatabaseSession& session) { return readItems(session, uuid); },
        std::move(listener), WatchOptions{.context = _context}));
    return StreamSubscription([handle]() mutable { handle.reset(); });
}

StreamSubscription SqliteSetlistRepository::watchSetlistSummaries(StreamListener<SetlistSummaries> listener) {
    auto handle = std::make_shared<WatchHandle>(_database.watch<SetlistSummaries>(
        kItemTables, [](DatabaseSession& session) { return readSummaries(session); }, std::move(listener),
        WatchOptions{.context = _context}));
    return StreamSubscription([handle]() mutable { handle.reset(); });
}

void SqliteSetlistRepository::addScoreToSetlist(std::string setlistUuid, std::string versionUuid,
                                                RepositoryDone<SetlistItem> done) {
    const DateTime now = _clock();
    _database.runThen([setlistUuid = std::move(setlistUuid), versionUuid = std::move(versionUuid), now](
                          DatabaseSession& session) { return appendScoreIn(session, setlistUuid, versionUuid, now); },
                      std::move(done), _context);
}

void SqliteSetlistRepository::addScoresToSetlist(std::string setlistUuid, std::vector<std::string> versionUuids,
                                                 Done done) {
    const DateTime now = _clock();
    _database.runThen(
        [setlistUuid = std::move(setlistUuid), versionUuids = std::move(versionUuids), now](DatabaseSession& session) {
            appendScoresIn(session, setlistUuid, versionUuids, now);
            return std::monostate{};
        },
        std::move(done), _context);
}

void SqliteSetlistRepository::addNonSongToSetlist(std::string setlistUuid, std::optional<int> durationSec,
                                                  SetlistItemKind kind, std::optional<std::string> label,
                                                  RepositoryDone<SetlistItem> done) {
    const DateTime now = _clock();
    _database.runThen(
        [setlistUuid = std::move(setlistUuid), durationSec, kind, label = std::move(label), now](
            DatabaseSession& session) { return appendNonSongIn(session, setlistUuid, durationSec, kind, label, now); },
        std::move(done), _context);
}

void SqliteSetlistRepository::updateSetlistItem(SetlistItem item, Done done) {
    const DateTime now = _clock();
    write([item = std::move(item), now](DatabaseSession& session) { updateItemIn(session, item, now); },
          std::move(done));
}

void SqliteSetlistRepository::updateItemIn(DatabaseSession& session, const SetlistItem& item, const DateTime& now) {
    auto setlistId = setlistIdOf(session, item.setlistUuid);
    // Without a live setlist nothing is written, and the call still reports success.
    if (!setlistId) return;
    // The kind, the version and the six viewer overrides stay: those
    // go through the settings key.
    SetlistItemsTableCompanion form;
    form.sortOrder = item.sortOrder;
    // An empty optional is assigned as well, so a value cleared in the record becomes NULL in the
    // row and does not keep its old number.
    form.transposition = item.transposition ? std::optional<std::int64_t>(*item.transposition) : std::nullopt;
    form.capo = item.capo ? std::optional<std::int64_t>(*item.capo) : std::nullopt;
    form.autoscrollSpeed = item.autoscrollSpeed;
    form.bpm = item.bpm ? std::optional<std::int64_t>(*item.bpm) : std::nullopt;
    form.notes = item.notes;
    form.durationSec = item.durationSec ? std::optional<std::int64_t>(*item.durationSec) : std::nullopt;
    form.label = item.label;
    // Found by uuid and setlist together: a record of another setlist changes nothing here.
    session.update(tableOf<SetlistItemsTableTable>(), form, "uuid = ? AND setlist_id = ?",
                   {item.uuid, *setlistId});
    touchSetlist(session, *setlistId, now);
}

void SqliteSetlistRepository::removeSetlistItem(std::string itemUuid, Done done) {
    const DateTime now = _clock();
    write([itemUuid = std::move(itemUuid), now](DatabaseSession& session) { removeItemIn(session, itemUuid, now); },
          std::move(done));
}

void SqliteSetlistRepository::removeItemIn(DatabaseSession& session, const std::string& itemUuid, const DateTime& now) {
    // The row is read before it is deleted because its setlist id is needed for the change time.
    // Entries leave no tombstone: undoing a removal relies on the record the caller passes to
    // restoreSetlistItem. Removing an entry twice changes nothing the second time.
    auto row = session.selectSingle(tableOf<SetlistItemsTableTable>(), "uuid = ?", {itemUuid});
    if (!row) return;
    session.deleteWhere(tableOf<SetlistItemsTableTable>(), "id = ?", {row->id});
    touchSetlist(session, row->setlistId, now);
}

void SqliteSetlistRepository::restoreSetlistItem(SetlistItem item, Done done) {
    const DateTime now = _clock();
    write(
        [item = std::move(item), now](DatabaseSession& session) {
            auto setlistId = setlistIdOf(session, item.setlistUuid);
            if (!setlistId) return;
            std::optional<std::int64_t> scoreId;
            // An empty scoreUuid marks a song that was read without its version, so there is
            // nothing to look up.
            if (item.scoreUuid && !item.scoreUuid->empty()) scoreId = scoreIdOf(session, *item.scoreUuid);
            // A song whose version has been deleted since is not put back, as its entry would have
            // no version to point to.
            if (item.kind == SetlistItemKind::song && !scoreId) return;
            // The entry is there already, for example after a second undo; a further insert would
            // duplicate its uuid.
            if (!session.select("SELECT 1 FROM setlist_items WHERE uuid = ?", {item.uuid}).empty()) return;
            auto taken = session.select("SELECT 1 FROM setlist_items WHERE setlist_id = ? AND sort_order = ? LIMIT 1",
                                        {*setlistId, static_cast<std::int64_t>(item.sortOrder)});
            // Later entries move only when the place is taken. After B is removed from A 0, B 1, C
            // 2, place 1 is free and B goes back without a shift. If the rest was renumbered to A
            // 0, C 1 in between, C moves to 2 and B takes 1.
            if (!taken.empty()) {
                session.execute("UPDATE setlist_items SET sort_order = sort_order + 1 WHERE setlist_id = ? AND "
                                "sort_order >= ?",
                                {*setlistId, static_cast<std::int64_t>(item.sortOrder)});
            }
            auto form = SetlistRowMapper::itemColumns(item);
            // These four fields are the ones itemColumns leaves open; the insert needs them to tie
            // the entry to its setlist, place and version.
            form.uuid = item.uuid;
            form.setlistId = *setlistId;
            form.sortOrder = item.sortOrder;
            form.scoreId = scoreId;
            session.insert(tableOf<SetlistItemsTableTable>(), form);
            touchSetlist(session, *setlistId, now);
        },
        std::move(done));
}

void SqliteSetlistRepository::reorderSetlistItems(std::string setlistUuid, std::vector<SetlistItem> items, Done done) {
    const DateTime now = _clock();
    write(
        [setlistUuid = std::move(setlistUuid), items = std::move(items), now](DatabaseSession& session) {
            auto setlistId = setlistIdOf(session, setlistUuid);
            if (!setlistId) return;
            std::int64_t position = 0;
            // The place in the list decides; the sortOrder inside the records is ignored. Entries
            // that are not in the list keep their number, and where two numbers meet, the reads
            // fall back on the entry uuid.
            for (const auto& item : items) {
                SetlistItemsTableCompanion form;
                form.sortOrder = position++;
                // The setlist id in the condition keeps an entry of another setlist from being
                // renumbered by this call.
                session.update(tableOf<SetlistItemsTableTable>(), form, "uuid = ? AND setlist_id = ?",
                               {item.uuid, *setlistId});
            }
            touchSetlist(session, *setlistId, now);
        },
        std::move(done));
}

StreamSubscription SqliteSetlistRepository::watchAllTags(StreamListener<std::vector<SetlistTag>> listener) {
    auto handle = std::make_shared<WatchHandle>(_database.watch<std::vector<SetlistTag>>(
        kTagTables, [](DatabaseSession& session) { return readTags(session); }, std::move(listener),
        WatchOptions{.context = _context}));
    return StreamSubscription([handle]() mutable { handle.reset(); });
}

void SqliteSetlistRepository::createTag(std::string name, std::string iconName, Done done) {
    const DateTime now = _clock();
    write([name = trimmedText(name), iconName = std::move(iconName), now](DatabaseSession& session) {
        createTagIn(session, name, iconName, now);
    },
          std::move(done));
}

void SqliteSetlistRepository::createTagIn(DatabaseSession& session, const std::string& name, const std::string& iconName,
                                          const DateTime& now) {
    auto trimmedName = trimmedText(name);
    if (trimmedName.empty()) return;
    // For a live folder of that name this changes nothing, its icon included, and the call
    // succeeds.
    ensureTag(session, trimmedName, iconName, now);
}

void SqliteSetlistRepository::renameTag(std::string oldName, std::string newName, Done done) {
    write(
        [oldName = trimmedText(oldName), newName = trimmedText(newName)](DatabaseSession& session) {
            // Equal names must return before the check below, which would otherwise find the
            // folder itself and report its own name as taken.
            if (oldName.empty() || newName.empty() || oldName == newName) return;
            // The unique index on live names would fail the update with a bare
            // constraint error; the caller gets a typed one instead.
            if (liveTagIdOf(session, newName)) throw SetlistFolderNameTakenError(newName);
            SetlistTagsTableCompanion form;
            form.name = newName;
            // Links refer to the folder by id, so its members stay with it under the new name. An
            // old name without a live folder matches no row and the call succeeds.
            session.update(tableOf<SetlistTagsTableTable>(), form, "name = ? AND deleted_at IS NULL", {oldName});
        },
        std::move(done));
}

void SqliteSetlistRepository::updateTagIcon(std::string name, std::string iconName, Done done) {
    write(
        [name = trimmedText(name), iconName = std::move(iconName)](DatabaseSession& session) {
            if (name.empty()) return;
            SetlistTagsTableCompanion form;
            // The icon is the only field assigned, so name, position and members stay as they are.
            form.iconName = iconName;
            session.update(tableOf<SetlistTagsTableTable>(), form, "name = ? AND deleted_at IS NULL", {name});
        },
        std::move(done));
}

void SqliteSetlistRepository::deleteTag(std::string name, Done done) {
    const DateTime now = _clock();
    write(
        [name = trimmedText(name), now](DatabaseSession& session) {
            if (name.empty()) return;
            auto id = liveTagIdOf(session, name);
            if (!id) return;
            // Needed for the reads: setlistsSql does not test whether a folder is deleted, so a
            // link left behind would keep showing its name on setlists.
            session.deleteWhere(tableOf<SetlistTagLinksTableTable>(), "tag_id = ?", {*id});
            SetlistTagsTableCompanion form;
            // The row stays as a tombstone. It frees the name for a new folder but still counts in
            // nextTagSortOrder.
            form.deletedAt = std::optional<DateTime>(now);
            session.update(tableOf<SetlistTagsTableTable>(), form, "id = ?", {*id});
        },
        std::move(done));
}

void SqliteSetlistRepository::reorderTags(std::vector<std::string> names, Done done) {
    write(
        [names = std::move(names)](DatabaseSession& session) {
            for (std::size_t i = 0; i < names.size(); ++i) {
                SetlistTagsTableCompanion form;
                // The index in the list becomes the position, so {"Rock", "Jazz"} puts Rock at 0
                // and Jazz at 1. Live folders that are not named keep their number.
                form.sortOrder = static_cast<std::int64_t>(i);
                session.update(tableOf<SetlistTagsTableTable>(), form, "name = ? AND deleted_at IS NULL", {names[i]});
            }
        },
        std::move(done));
}

void SqliteSetlistRepository::updateSetlistsForTag(std::string name, std::vector<std::string> setlistUuids,
                                                   std::optional<std::vector<std::string>> offered, Done done) {
    const DateTime now = _clock();
    write(
        [name = trimmedText(name), setlistUuids = std::move(setlistUuids), offered = std::move(offered),
         now](DatabaseSession& session) {
            if (name.empty()) return;
            // A folder that does not exist yet is made first with the icon "folder"; an existing
            // one keeps its own. Both steps share the transaction of write(), so no empty folder
            // is left if setting the members fails.
            setFolderMembers(session, ensureTag(session, name, "folder", now), setlistUuids, offered, now);
        },
        std::move(done));
}

// The checks come first, then the folder row, then its members, which need the folder's id. Since
// it all runs in one transaction, a failure among the members also takes back the new name and
// icon.
void SqliteSetlistRepository::saveFolder(SetlistFolderSave save, Done done) {
    const DateTime now = _clock();
    write(
        [save = std::move(save), now](DatabaseSession& session) {
            const std::string name = trimmedText(save.name);
            if (name.empty()) throw std::invalid_argument("A folder needs a name");
            // Empty in two cases: the caller is making a new folder, or the one it was editing is
            // no longer live. Both lead to the branch that creates one.
            const auto stored = save.storedName ? liveTagIdOf(session, trimmedText(*save.storedName)) : std::nullopt;
            const auto holder = liveTagIdOf(session, name);
            // The holder may be the edited folder itself, as when only the icon changes. With
            // "Jazz" stored as id 3, saving as "Jazz" compares 3 with 3 and passes; saving as
            // "Rock" held by id 5 fails. For a new folder `stored` is empty, so any holder is a
            // conflict.
            if (holder && holder != stored) throw SetlistFolderNameTakenError(name);
            std::int64_t tagId = 0;
            if (stored) {
                // A folder deleted meanwhile is made again: the user's work is not lost.
                SetlistTagsTableCompanion form;
                form.name = name;
                form.iconName = save.iconName;
                session.update(tableOf<SetlistTagsTableTable>(), form, "id = ?", {*stored});
                tagId = *stored;
            } else {
                // The check above has ruled out a live folder of this name, so this inserts one
                // and the chosen icon is used.
                tagId = ensureTag(session, name, save.iconName, now);
            }
            // `offered` is passed even when empty, and then no existing member is removed; only
            // missing ones are added.
            setFolderMembers(session, tagId, save.members, save.offered, now);
        },
        std::move(done));
}

}  // namespace bramet
