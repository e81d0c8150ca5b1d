/*
 * Readies a snapshot write: checks the target, settles whether all its rows or just the differing
 * ones are weighed, reads the stored rows to compare with, and finds the blobs they need. There
 * are two roads. The whole one is validate() and then loadLocalRows(); the short one is
 * planDifferingRowsOnly() and then loadDifferingLocalRows(), and when the second step returns
 * false, writeEveryRowAfterAll() starts over on the whole road. Both fill the same groups and raw
 * maps, while `_differingOnly` tells the lookups which road was taken. modeOf(), the change tests
 * and resolveBlobs() read those maps together with `cur`, so they come after the loading.
 */
#include "features/sync/data/snapshot_write.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>

#include "core/data/database/sql_lists.hpp"
#include "core/utils/enum_names.hpp"
#include "features/sync/domain/bramet_sync_ids.hpp"
#include "core/domain/score_enums.hpp"
#include "features/sync/domain/blob_hashes.hpp"
#include "features/sync/domain/sync_errors.hpp"
#include "features/sync/domain/sync_schema.hpp"
#include "features/sync/domain/sync_text.hpp"
#include "features/sync/domain/sync_time_text.hpp"
#include "features/sync/domain/utf16_sort_key.hpp"

namespace bramet {

std::string snapshotWriteModeText(SnapshotWriteMode mode) {
    switch (mode) {
        case SnapshotWriteMode::insert:
            return "_Mode.insert";
        case SnapshotWriteMode::rewrite:
            return "_Mode.rewrite";
        case SnapshotWriteMode::diff:
            return "_Mode.diff";
    }
    // Reached when the value is none of the enumerators, which a cast can produce; it then reads
    // as a diff.
    return "_Mode.diff";
}

namespace snapshotvalues {

// A missing field, a null and a value of another type all come back as nullopt, so a caller cannot
// tell them apart. An empty string is still a text.
std::optional<std::string> text(const JsonValue* value) {
    if (!value || !value->isString()) return std::nullopt;
    return std::string(value->asString());
}

// Takes a whole number however the JSON spelled it: 3 and 3.0 both give 3, while 3.5 gives nullopt
// rather than a rounded value.
std::optional<std::int64_t> integer(const JsonValue* value) {
    if (!value) return std::nullopt;
    if (value->isInt()) return value->asInt();
    if (!value->isDouble()) return std::nullopt;
    const double d = value->asDouble();
    // 2^63 is the first double past the range: it and larger fall back too.
    if (!std::isfinite(d) || d != std::trunc(d) || d < -9223372036854775808.0 || d >= 9223372036854775808.0) {
        return std::nullopt;
    }
    // The range test above is what makes this cast defined. The lower bound is included because
    // -2^63 is exactly representable both as a double and as an int64.
    return static_cast<std::int64_t>(d);
}

// Anything but a JSON true is false: a missing field, a null, the number 1 and the text "true"
// alike.
bool boolean(const JsonValue* value) { return value && value->isBool() && value->asBool(); }

std::optional<DateTime> date(const JsonValue* value) {
    if (!value) return std::nullopt;
    return readIsoDate(*value);
}

// Entries that are not strings are dropped and the rest close up, so ["a", 3, "b"] gives a, b and
// an index here need not be the index in the JSON. Order and duplicates are kept.
std::vector<std::string> items(const JsonValue* value) {
    std::vector<std::string> out;
    if (!value || !value->isList()) return out;
    for (const auto& item : value->asList()) {
        if (item.isString()) out.emplace_back(item.asString());
    }
    return out;
}

}  // namespace snapshotvalues

namespace {

// Strings come back without quotes because the messages put their own around the value. A missing
// field reads the same as an explicit null.
std::string valueForMessage(const JsonValue* value) {
    if (!value || value->isNull()) return "null";
    if (value->isString()) return std::string(value->asString());
    return jsonDiagnosticText(*value);
}

// Marked noreturn so that the callers can go on as if the reference were good. The offending row's
// id travels apart from the message, as the error's last argument.
[[noreturn]] void refusePointer(const RowId& id, std::string_view field, std::string_view kind) {
    throw SyncArgumentError("target",
                            "'" + std::string(field) + "' non punta a una riga '" + std::string(kind) + "' dell'istantanea",
                            id.toString());
}

}  // namespace

// Neither `cur` nor the row groups are set here. Groups built later hold pointers to the ids and
// rows inside `target`, so its rows must not change while this object is in use.
SnapshotWrite::SnapshotWrite(DatabaseSession& s, const AppDatabase& db, const LibrarySnapshot& t, DateTime time,
                             const SnapshotWriterOptions& o)
    : session(s), database(db), target(t), writeTime(time), options(o) {}

// The whole road's check: groups every target row by kind, validates them all and sorts each group
// by uuid. It adds to `_byKind` without clearing it first, so the groups must be empty on entry,
// as writeEveryRowAfterAll() sees to.
void SnapshotWrite::validate() {
    const SyncSchema& schema = brametSyncSchema();
    // Grouped first, so that references are looked up without building a
    // row id each; the walk below still raises at the first offending row
    // in the target's order, as a single pass would.
    std::vector<TargetRow> rows;
    rows.reserve(target.size());
    for (const auto& [id, row] : target.rows()) {
        rows.push_back({&id, &row});
        // A row of a kind outside the schema gets no group but is already in `rows`, so
        // validateRows() still reaches it and raises in its turn.
        if (!schema.find(id.kind())) continue;
        auto& group = _byKind[id.kind()];
        group.byUuid[id.uuid()] = &row;
        group.sorted.push_back({&id, &row});
    }
    // Has to follow the grouping: references are resolved through targetRow(), which on this road
    // reads the `byUuid` maps just filled. A row may name one that comes later in the target.
    validateRows(rows);
    sortGroups();
}

// Three passes, so the error raised depends on the pass before the position: a broken reference in
// the last row is reported ahead of an unknown contentType in the first. The rows given may be a
// part of the target, but references are looked up in all of it.
void SnapshotWrite::validateRows(const std::vector<TargetRow>& rows) {
    const SyncSchema& schema = brametSyncSchema();
    // True when the value is a string that is the uuid of a target row of that very kind. A row
    // that exists in the local database alone does not count.
    auto names = [&](const JsonValue* value, const std::string& kind) {
        return value && value->isString() && targetRow(kind, value->asString()) != nullptr;
    };
    for (const auto& [id, rowOf] : rows) {
        const PlainRow& row = *rowOf;
        const KindSchema* kind = schema.find(id->kind());
        if (!kind) {
            throw SyncArgumentError("target", "il tipo '" + id->kind() + "' non è nello schema", id->toString());
        }
        for (const auto& [field, targetKind] : kind->requiredRefs()) {
            if (!names(row.field(field), targetKind)) refusePointer(*id, field, targetKind);
        }
        for (const auto& [field, ref] : kind->conditionalRefs()) {
            const JsonValue* value = row.field(field);
            // An empty conditional reference is accepted unless the field it depends on has the
            // value that demands it. A reference that is filled in must name a target row whatever
            // that other field says.
            if (!value || value->isNull()) {
                const JsonValue* when = row.field(ref.whenField());
                // A missing field is tested as a JSON null, so leaving it out and setting it to
                // null have the same effect.
                if (!ref.isWhen(when ? *when : JsonValue())) continue;
            }
            if (!names(value, ref.targetKind())) refusePointer(*id, field, ref.targetKind());
        }
    }
    // From here on the values are checked. An unknown enum name raises
    // UnsupportedSyncValueException, a different type from the SyncArgumentError used for broken
    // references, so callers can tell the two apart.
    for (const auto& [id, row] : rows) {
        if (id->kind() != "score") continue;
        const JsonValue* type = row->field("contentType");
        if (!type || !type->isString() || !enumFromName<ScoreContentType>(type->asString())) {
            throw UnsupportedSyncValueException("contentType '" + valueForMessage(type) + "' della versione " + id->uuid());
        }
    }
    for (const auto& [id, rowOf] : rows) {
        if (id->kind() != "media_link") continue;
        const PlainRow& row = *rowOf;
        const JsonValue* kind = row.field("kind");
        auto member = kind && kind->isString() ? enumFromName<ScoreMediaKind>(kind->asString()) : std::nullopt;
        // Local audio is a valid enum name, yet it is refused exactly like an unknown one: a
        // snapshot may not carry such a link.
        if (!member || *member == ScoreMediaKind::localAudio) {
            throw UnsupportedSyncValueException("tipo di ascolto '" + valueForMessage(kind) + "' dell'ascolto " +
                                                id->uuid());
        }
        // A link is matched by its URL: one without a text cannot be filed.
        const JsonValue* url = row.field("url");
        if (!url || !url->isString()) {
            throw SyncArgumentError("target", "'url' non è un testo", id->toString());
        }
    }
}

// Puts each group in the order of its sort keys. Runs after the groups are filled on either road,
// and sortedRows() counts on it.
void SnapshotWrite::sortGroups() {
    // Sort keys carry the first eight bytes beside them, so most comparisons
    // never reach the text; a target that comes in uuid order (a plain view
    // of a state) is only checked.
    for (auto& [kind, group] : _byKind) {
        std::vector<Utf16SortKey<TargetRow>> keys;
        keys.reserve(group.sorted.size());
        for (const auto& row : group.sorted) keys.emplace_back(row.id->uuid(), row);
        // The keys were built from the group in its present order, so if they are sorted the group
        // is too and nothing has to be written back.
        if (std::is_sorted(keys.begin(), keys.end())) continue;
        std::sort(keys.begin(), keys.end());
        for (std::size_t k = 0; k < keys.size(); ++k) group.sorted[k] = keys[k].payload;
    }
}

// An unknown or absent kind gives a shared empty vector, static so that the returned reference
// stays valid. On the short road the group holds just the differing rows, so a walk over it is not
// a walk over the target; the reference is good until `_byKind` changes.
const std::vector<TargetRow>& SnapshotWrite::sortedRows(std::string_view kind) const {
    static const std::vector<TargetRow> none;
    auto found = _byKind.find(kind);
    return found == _byKind.end() ? none : found->second.sorted;
}

// Answers for the entire target on both roads, unlike sortedRows(). The pointer is null when the
// target has no such row.
const PlainRow* SnapshotWrite::targetRow(std::string_view kind, std::string_view uuid) const {
    // Only the differing rows are grouped: the others are looked up whole.
    if (_differingOnly) return target.find(RowId(std::string(kind), std::string(uuid)));
    auto group = _byKind.find(kind);
    if (group == _byKind.end()) return nullptr;
    auto row = group->second.byUuid.find(uuid);
    return row == group->second.byUuid.end() ? nullptr : row->second;
}

namespace {

// The rows of each kind a snapshot shows: the live rows, and the links and
// items whose ends are live. Rows hidden behind a tombstone stay out of a
// whole write too unless the tombstone comes back, which a write of the
// differing rows leaves to a whole one.
struct SnapshotWriteCountedTable {
    const char* kind;
    // A query that yields one row with one number. Where ?1 occurs it is bound to the name of the
    // local audio kind, so that links of that kind are left out of the count.
    const char* count;
};
// Links and items are counted whole less those behind a tombstone: the
// tombstones are few, and a join would look up every row's ends.
constexpr SnapshotWriteCountedTable kSnapshotWriteCounted[] = {
    {"collection", "SELECT COUNT(*) FROM collections WHERE deleted_at IS NULL"},
    {"song", "SELECT COUNT(*) FROM songs WHERE deleted_at IS NULL"},
    {"score", "SELECT COUNT(*) FROM scores WHERE deleted_at IS NULL"},
    {"tag", "SELECT COUNT(*) FROM tags WHERE deleted_at IS NULL"},
    {"song_tag", "SELECT (SELECT COUNT(*) FROM song_tags) - (SELECT COUNT(*) FROM song_tags WHERE song_id IN (SELECT "
                 "id FROM songs WHERE deleted_at IS NOT NULL) OR tag_id IN (SELECT id FROM tags WHERE deleted_at IS "
                 "NOT NULL))"},
    {"media_link", "SELECT COUNT(*) FROM song_media_links WHERE kind <> ?1 AND song_id NOT IN (SELECT id FROM songs "
                   "WHERE deleted_at IS NOT NULL)"},
    {"setlist_tag", "SELECT COUNT(*) FROM setlist_tags WHERE deleted_at IS NULL"},
    {"setlist", "SELECT COUNT(*) FROM setlists WHERE deleted_at IS NULL"},
    {"setlist_tag_link", "SELECT (SELECT COUNT(*) FROM setlist_tag_links) - (SELECT COUNT(*) FROM setlist_tag_links "
                         "WHERE setlist_id IN (SELECT id FROM setlists WHERE deleted_at IS NOT NULL) OR tag_id IN "
                         "(SELECT id FROM setlist_tags WHERE deleted_at IS NOT NULL))"},
    // A version's deleted_at lies behind its texts, so finding the deleted
    // ones reads every text's pages: done only when some version is deleted
    // (the live ones are counted through their partial index).
    {"setlist_item", "SELECT (SELECT COUNT(*) FROM setlist_items) - CASE WHEN (SELECT COUNT(*) FROM scores) = (SELECT "
                     "COUNT(*) FROM scores WHERE deleted_at IS NULL) THEN (SELECT COUNT(*) FROM setlist_items WHERE "
                     "setlist_id IN (SELECT id FROM setlists WHERE deleted_at IS NOT NULL) OR score_id IN (SELECT id "
                     "FROM scores WHERE song_id IN (SELECT id FROM songs WHERE deleted_at IS NOT NULL))) ELSE (SELECT "
                     "COUNT(*) FROM setlist_items WHERE setlist_id IN (SELECT id FROM setlists WHERE deleted_at IS NOT "
                     "NULL) OR score_id IN (SELECT id FROM scores WHERE deleted_at IS NOT NULL OR song_id IN (SELECT id "
                     "FROM songs WHERE deleted_at IS NOT NULL))) END"},
};

bool snapshotWriteWritesWhole(std::string_view kind) {
    // Folder names depend on every folder, and collections and folders
    // change seldom: a difference there is written the whole way.
    return kind == "collection" || kind == "setlist_tag" || kind == "setlist_tag_link";
}

// Accepts a null row, which lets callers pass on the result of a lookup without testing it first.
std::optional<std::string> snapshotWriteTextField(const PlainRow* row, std::string_view field) {
    return row ? snapshotvalues::text(row->field(field)) : std::nullopt;
}

}  // namespace

// Decides whether the differing rows alone can be written, and if so validates and groups them. A
// false leaves `_differingOnly` and the groups untouched, and the caller must then take the whole
// road. A true asks for loadDifferingLocalRows() next. It does not write to the database.
bool SnapshotWrite::planDifferingRowsOnly() {
    if (cur.isEmpty() || target.isEmpty()) return false;
    const SyncSchema& schema = brametSyncSchema();
    // Past a quarter of the rows the whole write costs no more.
    const std::size_t limit = target.size() / 4;
    std::vector<TargetRow> differing;
    // One flag for each target row, by its place in target.rows(). The second walk further down
    // reads the flags by the same count, so both walks must see the same order.
    std::vector<char> differs(target.size(), 0);
    std::size_t at = 0;
    // Counted by kind on the way: when every row of `cur` is one of the
    // target's, `cur` needs no walk of its own.
    UuidMap<std::int64_t> curCounts;
    std::string_view lastKind;
    // A run of rows of one kind costs one map lookup. The pointer is set anew right after each
    // insertion in this loop, so a counter that the map may have moved is never used.
    std::int64_t* lastCount = nullptr;
    std::size_t inCur = 0;
    std::vector<const PlainRow*> befores;
    // Matches the two row maps in one go. The result is read by the row's place in the target,
    // with null meaning that `cur` has no such row.
    cur.rowMap().findEach(target.rows(), befores);
    for (const auto& [id, row] : target.rows()) {
        const PlainRow* before = befores[at];
        const std::string& kind = id.kind();
        // Collected whether or not the row differs: a touched setlist needs all its items weighed,
        // and a touched song all its links, the equal ones included.
        if (kind == "setlist_item") {
            _targetItems.push_back({&id, &row});
        } else if (kind == "media_link") {
            _targetMedia.push_back({&id, &row});
        } else if (kind == "setlist") {
            _targetSetlists.push_back({&id, &row});
        }
        if (before) {
            ++inCur;
            if (!lastCount || kind != lastKind) {
                auto counted = curCounts.find(kind);
                if (counted == curCounts.end()) counted = curCounts.emplace(kind, 0).first;
                lastKind = counted->first;
                lastCount = &counted->second;
            }
            ++*lastCount;
        }
        if (!before || !(*before == row)) {
            // The limit is tested before the row is added. An unknown kind is not reported here:
            // the whole road's validateRows() raises for it.
            if (differing.size() >= limit || !schema.find(id.kind()) || snapshotWriteWritesWhole(id.kind())) {
                return false;
            }
            // Two link rows of one pair would both be new here, while a
            // whole write files the pair once: ids not made of their pair
            // go the whole way.
            if (id.kind() == "song_tag") {
                auto song = snapshotWriteTextField(&row, "song"), tag = snapshotWriteTextField(&row, "tag");
                if (!song || !tag || BrametSyncIds::songTag(*song, *tag) != id.uuid()) return false;
            }
            differing.push_back({&id, &row});
            differs[at] = 1;
        }
        ++at;
    }
    UuidMap<std::vector<const RowId*>> dropped;
    // Equal numbers mean that the target kept each row of `cur`. With 120 rows in `cur` and 118 of
    // them met above, 2 were dropped, and they count against the limit together with the differing
    // ones: 98 differing plus 2 dropped still fits a limit of 100.
    if (inCur != cur.size()) {
        if (differing.size() + (cur.size() - inCur) > limit) return false;
        for (const auto& [id, row] : cur.rows()) {
            if (target.contains(id)) continue;
            if (snapshotWriteWritesWhole(id.kind())) return false;
            // Dropped rows are counted as well, because the totals are compared with the database
            // as it stands before the write, which still holds them.
            auto counted = curCounts.find(id.kind());
            if (counted == curCounts.end()) counted = curCounts.emplace(id.kind(), 0).first;
            ++counted->second;
            // Points at an id inside `cur`, so `cur` must keep its rows for as long as `_dropped`
            // is used.
            dropped[id.kind()].push_back(&id);
        }
    }
    // A live row `cur` does not show (a version of a deleted song, a
    // duplicate link) is one a whole write would remove.
    const std::vector<SqlValue> localAudio{std::string(enumName(ScoreMediaKind::localAudio))};
    // Compares the stored visible rows with `cur`, kind by kind. If song_tags holds 100 rows and 7
    // hang on a deleted song or tag, 93 are visible, and `cur` must show 93 links too.
    for (const auto& table : kSnapshotWriteCounted) {
        std::int64_t stored = 0;
        session.forEachRow(table.count, std::string_view(table.count).find("?1") == std::string_view::npos
                                            ? std::vector<SqlValue>{}
                                            : localAudio,
                           [&](const RowView& view) { stored = view.required<std::int64_t>(0, table.kind, "count"); });
        auto counted = curCounts.find(std::string_view(table.kind));
        // A kind that `cur` does not have at all must have no visible stored row either; any
        // mismatch, in either direction, ends the plan.
        if (stored != (counted == curCounts.end() ? 0 : counted->second)) return false;
    }
    // `cur` is a sound snapshot: a row equal to its own names rows it
    // holds, so it can only go wrong by naming a row the target drops.
    std::vector<TargetRow> checked;
    if (dropped.empty()) {
        checked = differing;
    } else {
        // The sets hold views of the uuids inside the ids of `cur`, which outlive this block, so
        // no text is copied.
        UuidMap<std::unordered_set<std::string_view>> droppedUuids;
        for (const auto& [kind, ids] : dropped) {
            auto& uuids = droppedUuids[kind];
            for (const RowId* id : ids) uuids.insert(id->uuid());
        }
        auto namesDropped = [&](const JsonValue* value, const std::string& kind) {
            if (!value || !value->isString()) return false;
            auto uuids = droppedUuids.find(kind);
            return uuids != droppedUuids.end() && uuids->second.contains(value->asString());
        };
        // Walks the target again in its own order instead of adding to `differing`, so that the
        // row validateRows() raises for is still the first offending one. A row equal to `cur`
        // joins when it names a dropped uuid; as the target lacks that row, its check then fails.
        at = 0;
        for (const auto& [id, row] : target.rows()) {
            bool check = differs[at++] != 0;
            if (!check) {
                const KindSchema* kind = schema.find(id.kind());
                for (const auto& [field, targetKind] : kind->requiredRefs()) {
                    check = check || namesDropped(row.field(field), targetKind);
                }
                for (const auto& [field, ref] : kind->conditionalRefs()) {
                    check = check || namesDropped(row.field(field), ref.targetKind());
                }
            }
            if (check) checked.push_back({&id, &row});
        }
    }
    // Must be set before validating: the groups are still empty here, and with this flag
    // targetRow() looks references up in the target itself. Otherwise each reference would seem
    // broken.
    _differingOnly = true;
    validateRows(checked);
    // Just `sorted` is filled on this road. `byUuid` stays empty, and targetRow() does not read it
    // while `_differingOnly` is set.
    for (const auto& row : differing) _byKind[row.id->kind()].sorted.push_back(row);
    sortGroups();
    _dropped = std::move(dropped);
    return true;
}

// Finds the database id of a uuid, tombstoned rows included, as the query does not look at
// deleted_at. The table name becomes part of the SQL text because a name cannot be bound as a
// parameter, so it must be one of the code's own constants.
std::optional<std::int64_t> SnapshotWrite::storedId(const char* table, std::string_view uuid) {
    // One map serves all tables. The line break keeps table and uuid apart, so that the same uuid
    // in two tables gives two keys. loadDifferingLocalRows() builds its keys the same way and must
    // stay in step.
    std::string key = std::string(table) + '\n' + std::string(uuid);
    auto found = _storedIds.find(key);
    if (found != _storedIds.end()) return found->second;
    std::optional<std::int64_t> id;
    session.forEachRow(std::string("SELECT id FROM ") + table + " WHERE uuid = ?", {std::string(uuid)},
                       [&](const RowView& view) { id = view.required<std::int64_t>(0, table, "id"); });
    // A miss is not remembered, so a row inserted later in the same write is found when it is
    // asked for again.
    if (id) _storedIds.emplace(std::move(key), *id);
    return id;
}

// The ids in the given map come first. The database is asked on the short road alone, where rows
// equal to `cur` are not walked and so may be missing from the map; on the whole road a miss is an
// error and throws at once.
std::int64_t SnapshotWrite::idOf(const IdMap& ids, const char* table, std::string_view uuid) {
    auto found = ids.find(uuid);
    if (found != ids.end()) return found->second;
    auto stored = _differingOnly ? storedId(table, uuid) : std::nullopt;
    if (!stored) throw std::out_of_range(std::string("no row of ") + table + " for " + std::string(uuid));
    return *stored;
}

// On the short road these are the setlists whose own row or whose items differ, which is more than
// sortedRows("setlist") holds: one changed item brings in its otherwise equal setlist.
const std::vector<TargetRow>& SnapshotWrite::itemSetlists() const {
    return _differingOnly ? _itemSetlists : sortedRows("setlist");
}

// All target items of the setlists in itemSetlists(), equal ones included, since an order can be
// judged only from the full list.
const std::vector<TargetRow>& SnapshotWrite::itemRows() const {
    return _differingOnly ? _itemRows : sortedRows("setlist_item");
}

// False both for a song that was never recorded and for one recorded as absent from the target.
// loadDifferingLocalRows() records the songs whose links it loads.
bool SnapshotWrite::songInWrite(std::int64_t songId) const {
    auto found = _songsInWrite.find(songId);
    return found != _songsInWrite.end() && found->second;
}

// Drops what the short road gathered and loads everything. It does not reset `collectionIds`, the
// blob maps or the list of missing blobs, so it belongs before any of those are filled. It can
// throw, as validate() checks the full target here.
void SnapshotWrite::writeEveryRowAfterAll() {
    // Comes first because validate() resolves references through targetRow(), which takes its road
    // from this flag.
    _differingOnly = false;
    _byKind.clear();
    _dropped.clear();
    _storedIds.clear();
    _mediaRows.clear();
    _targetMedia.clear();
    _targetItems.clear();
    _targetSetlists.clear();
    _itemSetlists.clear();
    _itemRows.clear();
    _songsInWrite.clear();
    rawCollections.clear();
    rawSongs.clear();
    rawScores.clear();
    rawTags.clear();
    rawSetlists.clear();
    rawSetlistTags.clear();
    rawItems.clear();
    rawSettings.clear();
    rawSongTags.clear();
    rawSetlistTagLinks.clear();
    // These links are appended rather than keyed, so without the clearing those already loaded
    // would appear twice.
    rawMedia.clear();
    validate();
    loadLocalRows();
}

// The short road's loading, to be called after planDifferingRowsOnly() returned true. A false can
// come with some maps already filled, and the caller must then go through writeEveryRowAfterAll(),
// which empties them.
bool SnapshotWrite::loadDifferingLocalRows() {
    // The uuids of a kind the write touches: the differing rows and the
    // rows of `cur` the target drops.
    auto touched = [&](const char* kind) {
        std::vector<std::string> uuids;
        for (const auto& row : sortedRows(kind)) uuids.push_back(row.id->uuid());
        auto gone = _dropped.find(std::string_view(kind));
        if (gone != _dropped.end()) {
            for (const RowId* id : gone->second) uuids.push_back(id->uuid());
        }
        return uuids;
    };
    // `cur`'s rows of a kind the write touches, differing or dropped.
    auto curRowsOf = [&](const char* kind) {
        std::vector<const PlainRow*> out;
        for (const auto& row : sortedRows(kind)) {
            // A row new in the target has no counterpart in `cur` and is passed over.
            if (const PlainRow* before = cur.find(*row.id)) out.push_back(before);
        }
        auto gone = _dropped.find(std::string_view(kind));
        if (gone != _dropped.end()) {
            // Never null: the dropped ids were taken from `cur` itself.
            for (const RowId* id : gone->second) out.push_back(cur.find(*id));
        }
        return out;
    };
    auto loadEntities = [&](const char* table, const char* kind, UuidMap<LocalRow>& into) {
        // Split into slices so that no single statement carries more bound values than the
        // database accepts.
        sql::forEachChunk(touched(kind), [&](const std::vector<std::string>& slice) {
            session.forEachRow(std::string("SELECT id, uuid, deleted_at IS NOT NULL FROM ") + table +
                                   " WHERE uuid IN (" + sql::placeholders(slice.size()) + ")",
                               sql::idArgs(slice), [&](const RowView& view) {
                                   LocalRow row;
                                   row.id = view.required<std::int64_t>(0, table, "id");
                                   row.deleted = view.required<std::int64_t>(2, table, "deleted_at") != 0;
                                   std::string uuid(view.textView(1).value_or(""));
                                   // The uuid is copied into the key here because the next
                                   // statement moves it away. Storing the id now spares storedId()
                                   // a query for each of these rows later.
                                   _storedIds.insert_or_assign(std::string(table) + '\n' + uuid, row.id);
                                   into.insert_or_assign(std::move(uuid), std::move(row));
                               });
        });
    };
    // Collections, setlist tags and their links are not read: a difference or a drop in one of
    // them has already made planDifferingRowsOnly() return false.
    loadEntities("songs", "song", rawSongs);
    loadEntities("scores", "score", rawScores);
    loadEntities("tags", "tag", rawTags);
    loadEntities("setlists", "setlist", rawSetlists);
    // A tombstone the target brings back brings back what hid behind it
    // (its links, items, versions): a whole write weighs those.
    for (const auto* raw : {&rawSongs, &rawScores, &rawTags, &rawSetlists}) {
        for (const auto& [uuid, local] : *raw) {
            if (local.deleted) return false;
        }
    }

    std::vector<std::int64_t> scoreIdsLoaded;
    // Settings are read for the touched versions alone. A version with no settings row gets no
    // entry in `rawSettings`, which is not the same as an entry whose fields are all empty.
    for (const auto& [uuid, local] : rawScores) scoreIdsLoaded.push_back(local.id);
    sql::forEachChunk(scoreIdsLoaded, [&](const std::vector<std::int64_t>& slice) {
        session.forEachRow("SELECT score_id, transpose_offset, capo, bpm, preferred_accidentals, chord_notation FROM "
                           "score_settings WHERE score_id IN (" +
                               sql::placeholders(slice.size()) + ")",
                           sql::idArgs(slice), [&](const RowView& view) {
                               SyncedSettings s;
                               // The columns stay optional so that an unset value remains distinct
                               // from a stored 0, for instance no capo value against capo 0.
                               s.transposeOffset = view.optional<std::int64_t>(1, "score_settings", "transpose_offset");
                               s.capo = view.optional<std::int64_t>(2, "score_settings", "capo");
                               s.bpm = view.optional<std::int64_t>(3, "score_settings", "bpm");
                               s.preferredAccidentals =
                                   view.optional<std::string>(4, "score_settings", "preferred_accidentals");
                               s.chordNotation = view.optional<std::string>(5, "score_settings", "chord_notation");
                               rawSettings[view.required<std::int64_t>(0, "score_settings", "score_id")] = std::move(s);
                           });
    });

    // Every stored pair is one of `cur`'s rows (the counts said so); a whole
    // write weighs only those whose song and tag the target holds.
    for (const PlainRow* before : curRowsOf("song_tag")) {
        auto song = snapshotWriteTextField(before, "song"), tag = snapshotWriteTextField(before, "tag");
        if (!song || !tag || !targetHolds("song", *song) || !targetHolds("tag", *tag)) continue;
        auto songId = storedId("songs", *song), tagId = storedId("tags", *tag);
        if (songId && tagId) rawSongTags.emplace(*songId, *tagId);
    }

    // The songs whose links differ get all their links weighed, as a whole
    // write weighs every song's.
    std::unordered_set<std::string> mediaSongs;
    for (const auto& row : sortedRows("media_link")) {
        if (auto song = snapshotWriteTextField(row.row, "song")) mediaSongs.insert(*song);
    }
    // The rows of `cur` are looked at too, because a link may have changed songs: if it moved from
    // song A to song B, the target row names B and just the old row names A, and both need
    // weighing.
    for (const PlainRow* before : curRowsOf("media_link")) {
        if (auto song = snapshotWriteTextField(before, "song")) mediaSongs.insert(*song);
    }
    if (!mediaSongs.empty()) {
        for (const auto& row : _targetMedia) {
            auto song = snapshotWriteTextField(row.row, "song");
            if (song && mediaSongs.contains(*song)) _mediaRows.push_back(row);
        }
        std::vector<std::int64_t> songIdsLoaded;
        for (const auto& uuid : mediaSongs) {
            auto id = storedId("songs", uuid);
            // A song that is new in this write has no stored row yet, hence no stored links to
            // load.
            if (!id) continue;
            songIdsLoaded.push_back(*id);
            // A dropped song is recorded with false, so its links are loaded and songInWrite()
            // still says that it is outside the write.
            _songsInWrite[*id] = targetHolds("song", uuid);
        }
        std::sort(songIdsLoaded.begin(), songIdsLoaded.end());
        sql::forEachChunk(songIdsLoaded, [&](const std::vector<std::int64_t>& slice) {
            // There is no filter on the kind, so this device's local audio links are loaded along
            // with the others, and whoever walks `rawMedia` has to look at `kind`.
            session.forEachRow("SELECT id, song_id, kind, url, label, position, created_at FROM song_media_links "
                               "WHERE song_id IN (" +
                                   sql::placeholders(slice.size()) + ") ORDER BY id",
                               sql::idArgs(slice), [&](const RowView& view) {
                                   LocalMediaLink link;
                                   link.id = view.required<std::int64_t>(0, "song_media_links", "id");
                                   link.songId = view.required<std::int64_t>(1, "song_media_links", "song_id");
                                   link.kind = view.required<std::string>(2, "song_media_links", "kind");
                                   link.url = view.required<std::string>(3, "song_media_links", "url");
                                   link.label = view.optional<std::string>(4, "song_media_links", "label");
                                   link.position = view.required<std::int64_t>(5, "song_media_links", "position");
                                   link.createdAt = view.required<DateTime>(6, "song_media_links", "created_at");
                                   rawMedia.push_back(std::move(link));
                               });
        });
        // ORDER BY holds within one slice only. If the first slice gives links 5 and 9 and the
        // second gives link 3, this sort yields the 3, 5, 9 that loadLocalRows() would.
        std::sort(rawMedia.begin(), rawMedia.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    }

    // The setlists whose row or items differ get all their items weighed.
    std::unordered_set<std::string> itemSetlists;
    for (const auto& row : sortedRows("setlist")) itemSetlists.insert(row.id->uuid());
    auto gone = _dropped.find(std::string_view("setlist"));
    if (gone != _dropped.end()) {
        for (const RowId* id : gone->second) itemSetlists.insert(id->uuid());
    }
    for (const auto& row : sortedRows("setlist_item")) {
        if (auto setlist = snapshotWriteTextField(row.row, "setlist")) itemSetlists.insert(*setlist);
    }
    // As with links, an item that moved from one setlist to another touches both, and the old one
    // is named by the row in `cur` alone.
    for (const PlainRow* before : curRowsOf("setlist_item")) {
        if (auto setlist = snapshotWriteTextField(before, "setlist")) itemSetlists.insert(*setlist);
    }
    if (itemSetlists.empty()) return true;
    // A dropped setlist is not among the target's, so it adds nothing here; its uuid serves the
    // reading of the stored items below.
    for (const auto& row : _targetSetlists) {
        if (itemSetlists.contains(row.id->uuid())) _itemSetlists.push_back(row);
    }
    for (const auto& row : _targetItems) {
        auto setlist = snapshotWriteTextField(row.row, "setlist");
        if (setlist && itemSetlists.contains(*setlist)) _itemRows.push_back(row);
    }
    // itemSetlists() and itemRows() must come in the same order on both roads, and on the whole
    // road they are groups that sortGroups() has ordered by uuid.
    for (auto* rows : {&_itemSetlists, &_itemRows}) {
        std::vector<Utf16SortKey<TargetRow>> keys;
        keys.reserve(rows->size());
        for (const auto& row : *rows) keys.emplace_back(row.id->uuid(), row);
        std::sort(keys.begin(), keys.end());
        for (std::size_t k = 0; k < keys.size(); ++k) (*rows)[k] = keys[k].payload;
    }
    std::vector<std::int64_t> setlistIdsLoaded;
    for (const auto& uuid : itemSetlists) {
        // A setlist that is new in this write has no stored id and so no stored items.
        if (auto id = storedId("setlists", uuid)) setlistIdsLoaded.push_back(*id);
    }
    sql::forEachChunk(setlistIdsLoaded, [&](const std::vector<std::int64_t>& slice) {
        // The version's uuid is fetched along because `rawScores` holds just the touched versions
        // here, so an id could not be traced back through it. The left join keeps items that have
        // no version; their `scoreUuid` is empty.
        session.forEachRow("SELECT i.id, i.uuid, i.setlist_id, i.score_id, i.sort_order, s.uuid FROM setlist_items i "
                           "LEFT JOIN scores s ON s.id = i.score_id WHERE i.setlist_id IN (" +
                               sql::placeholders(slice.size()) + ")",
                           sql::idArgs(slice), [&](const RowView& view) {
                               LocalItem item;
                               item.id = view.required<std::int64_t>(0, "setlist_items", "id");
                               item.setlistId = view.required<std::int64_t>(2, "setlist_items", "setlist_id");
                               item.scoreId = view.optional<std::int64_t>(3, "setlist_items", "score_id");
                               item.sortOrder = view.required<std::int64_t>(4, "setlist_items", "sort_order");
                               item.scoreUuid = std::string(view.textView(5).value_or(""));
                               rawItems.insert_or_assign(std::string(view.textView(1).value_or("")), std::move(item));
                           });
    });
    return true;
}

// The whole road's loading: each table is read in full, tombstoned rows included, since modeOf()
// has to tell a deleted row from one that was never there. `rawMedia` is appended to, so it must
// be empty on entry.
void SnapshotWrite::loadLocalRows() {
    auto loadEntities = [&](const char* table, UuidMap<LocalRow>& into, bool withName) {
        std::string sql = std::string("SELECT id, uuid, deleted_at IS NOT NULL") + (withName ? ", name" : "") +
                          " FROM " + table;
        session.forEachRow(sql, {}, [&](const RowView& view) {
            LocalRow row;
            row.id = view.required<std::int64_t>(0, table, "id");
            row.deleted = view.required<std::int64_t>(2, table, "deleted_at") != 0;
            // Column 3 is in the query only when the name was asked for, so it must not be read
            // otherwise.
            if (withName) row.name = std::string(view.textView(3).value_or(""));
            into.insert_or_assign(std::string(view.textView(1).value_or("")), std::move(row));
        });
    };
    loadEntities("collections", rawCollections, false);
    loadEntities("songs", rawSongs, false);
    loadEntities("scores", rawScores, false);
    loadEntities("tags", rawTags, false);
    loadEntities("setlists", rawSetlists, false);
    loadEntities("setlist_tags", rawSetlistTags, true);
    session.forEachRow("SELECT id, uuid, setlist_id, score_id, sort_order FROM setlist_items", {},
                       [&](const RowView& view) {
                           // `scoreUuid` is not filled on this road, where `rawScores` has every
                           // stored version to look an id up in.
                           LocalItem item;
                           item.id = view.required<std::int64_t>(0, "setlist_items", "id");
                           item.setlistId = view.required<std::int64_t>(2, "setlist_items", "setlist_id");
                           item.scoreId = view.optional<std::int64_t>(3, "setlist_items", "score_id");
                           item.sortOrder = view.required<std::int64_t>(4, "setlist_items", "sort_order");
                           rawItems.insert_or_assign(std::string(view.textView(1).value_or("")), item);
                       });
    session.forEachRow(
        "SELECT score_id, transpose_offset, capo, bpm, preferred_accidentals, chord_notation FROM score_settings", {},
        [&](const RowView& view) {
            SyncedSettings s;
            s.transposeOffset = view.optional<std::int64_t>(1, "score_settings", "transpose_offset");
            s.capo = view.optional<std::int64_t>(2, "score_settings", "capo");
            s.bpm = view.optional<std::int64_t>(3, "score_settings", "bpm");
            s.preferredAccidentals = view.optional<std::string>(4, "score_settings", "preferred_accidentals");
            s.chordNotation = view.optional<std::string>(5, "score_settings", "chord_notation");
            rawSettings[view.required<std::int64_t>(0, "score_settings", "score_id")] = std::move(s);
        });
    session.forEachRow("SELECT song_id, tag_id FROM song_tags", {}, [&](const RowView& view) {
        rawSongTags.emplace(view.required<std::int64_t>(0, "song_tags", "song_id"),
                            view.required<std::int64_t>(1, "song_tags", "tag_id"));
    });
    session.forEachRow("SELECT setlist_id, tag_id FROM setlist_tag_links", {}, [&](const RowView& view) {
        rawSetlistTagLinks.emplace(view.required<std::int64_t>(0, "setlist_tag_links", "setlist_id"),
                                   view.required<std::int64_t>(1, "setlist_tag_links", "tag_id"));
    });
    session.forEachRow(
        "SELECT id, song_id, kind, url, label, position, created_at FROM song_media_links ORDER BY id", {},
        [&](const RowView& view) {
            LocalMediaLink link;
            link.id = view.required<std::int64_t>(0, "song_media_links", "id");
            link.songId = view.required<std::int64_t>(1, "song_media_links", "song_id");
            link.kind = view.required<std::string>(2, "song_media_links", "kind");
            link.url = view.required<std::string>(3, "song_media_links", "url");
            link.label = view.optional<std::string>(4, "song_media_links", "label");
            link.position = view.required<std::int64_t>(5, "song_media_links", "position");
            link.createdAt = view.required<DateTime>(6, "song_media_links", "created_at");
            rawMedia.push_back(std::move(link));
        });
}

// Chooses how a row is written. No stored row means insert. A tombstone, or a live row that `cur`
// does not show, means rewrite, as there is no known earlier state to compare with. A live row
// that `cur` does show means diff.
SnapshotWriteMode SnapshotWrite::modeOf(const RowId& id, const LocalRow* local) const {
    if (!local) return SnapshotWriteMode::insert;
    if (local->deleted || !cur.contains(id)) return SnapshotWriteMode::rewrite;
    return SnapshotWriteMode::diff;
}

// Outside diff mode each field counts as changed. In diff mode a field that is missing equals one
// that is null: a row without "cover" and one whose "cover" is null show no change.
bool SnapshotWrite::fieldChanged(const RowId& id, SnapshotWriteMode mode, const PlainRow& row,
                                 std::string_view field) const {
    if (mode != SnapshotWriteMode::diff) return true;
    const PlainRow* before = cur.find(id);
    // Not met with a mode that came from modeOf(), which gives diff only for rows in `cur`; for
    // any other caller a row without an earlier state counts as changed.
    if (!before) return true;
    static const JsonValue null;
    const JsonValue* a = before->field(field);
    const JsonValue* b = row.field(field);
    return !jsonEquals(a ? *a : null, b ? *b : null);
}

// A rewrite always differs, even if the row equals the one in `cur`, because the stored row is not
// known to match it. An insert is not settled by its mode: it differs when `cur` lacks the row or
// has another version of it.
bool SnapshotWrite::rowDiffers(const RowId& id, SnapshotWriteMode mode, const PlainRow& row) const {
    if (mode == SnapshotWriteMode::rewrite) return true;
    const PlainRow* before = cur.find(id);
    return !before || !(*before == row);
}

// An "unloaded" version has no key even if its row carries content, so such content cannot pass
// for a text or file to be stored.
std::optional<std::string> SnapshotWrite::contentKeyOf(const PlainRow& row) {
    const JsonValue* type = row.field("contentType");
    if (type && type->isString() && type->asString() == "unloaded") return std::nullopt;
    return row.content();
}

bool SnapshotWrite::contentChanged(const RowId& id, SnapshotWriteMode mode, const PlainRow& row) const {
    if (mode != SnapshotWriteMode::diff) return true;
    const PlainRow* before = cur.find(id);
    if (!before) return true;
    static const JsonValue null;
    const JsonValue* a = before->field("contentType");
    const JsonValue* b = row.field("contentType");
    // The type counts as part of the content: the same content under another contentType is a
    // change and makes the caller write it anew.
    if (!jsonEquals(a ? *a : null, b ? *b : null)) return true;
    return before->content() != contentKeyOf(row);
}

// Turns a reference to a collection into a database id, with id 1 for a missing reference or one
// that cannot be matched. `collectionIds` must be filled before the call, or on the whole road
// each reference would end up at 1.
std::int64_t SnapshotWrite::collectionIdFor(const JsonValue* field) {
    auto uuid = snapshotvalues::text(field);
    if (!uuid) return 1;
    auto found = collectionIds.find(*uuid);
    if (found != collectionIds.end()) return found->second;
    // A collection equal to `cur` was not walked: it is the stored one.
    if (!_differingOnly || !targetHolds("collection", *uuid)) return 1;
    return idOf(collectionIds, "collections", *uuid);
}

std::optional<std::string> SnapshotWrite::pathOf(const JsonValue* field) const {
    return pathOfKey(snapshotvalues::text(field));
}

// Reads what resolveBlobs() stored and never searches by itself. A nullopt therefore means no key,
// a blob that was not found, or one that was not looked up because its row had not changed.
std::optional<std::string> SnapshotWrite::pathOfKey(const std::optional<std::string>& key) const {
    if (!key) return std::nullopt;
    auto found = _paths.find(*key);
    if (found == _paths.end()) return std::nullopt;
    return found->second;
}

// The counterpart of pathOfKey() for texts. The two maps are separate, so a hash found as a file
// is not thereby found as a text.
std::optional<std::string> SnapshotWrite::textOf(const std::optional<std::string>& key) const {
    if (!key) return std::nullopt;
    auto found = _texts.find(*key);
    if (found == _texts.end()) return std::nullopt;
    return found->second;
}

// Looks for one hash and files the outcome: a hit goes into the map for texts or for paths, a miss
// into both `missingHashes` and `missing`. A row without a hash needs nothing and is not a miss.
void SnapshotWrite::lookUp(const RowId& id, const char* slot, const std::optional<std::string>& hash, bool asText,
                           const SnapshotWriterSources& sources) {
    if (!hash) return;
    auto& map = asText ? _texts : _paths;
    if (map.contains(*hash)) return;
    auto found = asText ? sources.textOfHash(*hash, session) : sources.pathOfHash(*hash);
    if (found) {
        map.emplace(*hash, std::move(*found));
        return;
    }
    missingHashes.insert(*hash);
    missing.push_back({id, slot, *hash});
}

// Gathers the blobs of changed rows before they are written, and lists the missing ones instead of
// throwing at the first. It relies on `cur` and the raw maps, since a row that is not loaded would
// look like an insert and have its blobs searched for needlessly.
void SnapshotWrite::resolveBlobs(const SnapshotWriterSources& sources) {
    // A hash found once is not asked for again, but every row that names a
    // missing one is listed: the caller corrects each slot.
    auto lookUpMissingAware = [&](const RowId& id, const char* slot, const std::optional<std::string>& hash,
                                  bool asText) {
        // If two versions name the same absent hash, the source is asked once and `missing` gets
        // two entries. The set is shared by texts and files, so a hash not found as one is not
        // tried as the other.
        if (hash && missingHashes.contains(*hash)) {
            missing.push_back({id, slot, *hash});
            return;
        }
        lookUp(id, slot, hash, asText, sources);
    };
    for (const auto& [id, row] : sortedRows("score")) {
        auto local = rawScores.find(id->uuid());
        auto mode = modeOf(*id, local == rawScores.end() ? nullptr : &local->second);
        // Unchanged content is not looked up, so pathOf() and textOf() have nothing for it. Code
        // that reads them has to ask contentChanged() with the same mode first, or it would take
        // stored content for absent.
        if (!contentChanged(*id, mode, *row)) continue;
        auto hashes = blobHashesOfRow(*row);
        lookUpMissingAware(*id, "content", hashes.text, true);
        for (const auto& file : hashes.files) lookUpMissingAware(*id, "content", file, false);
    }
    // Songs and setlists have a cover as their blob and are handled alike but for the raw map that
    // supplies the mode. The test is on the "cover" field alone, so a renamed song does not have
    // its picture searched for.
    for (const char* kind : {"song", "setlist"}) {
        const auto& raw = std::string_view(kind) == "song" ? rawSongs : rawSetlists;
        for (const auto& [id, row] : sortedRows(kind)) {
            auto local = raw.find(id->uuid());
            auto mode = modeOf(*id, local == raw.end() ? nullptr : &local->second);
            if (!fieldChanged(*id, mode, *row, "cover")) continue;
            for (const auto& file : blobHashesOfRow(*row).files) lookUpMissingAware(*id, "cover", file, false);
        }
    }
}

}  // namespace bramet
