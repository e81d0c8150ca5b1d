/*
 * Keeps collections in SQLite: each operation is a function run on a database session, and a value
 * it returns or an error it throws becomes the Outcome given to `done`. Row 1 is the default
 * collection and has its own rules: it may have no name, cannot be deleted or discarded, takes in
 * the songs and setlists of a collection that goes away, and is current when the settings name no
 * live one. Deleting stamps the row and keeps it, which is what makes undo possible; discarding a
 * restored collection removes the row. Writes that touch several tables run in one transaction.
 */
#include "features/collections/data/sqlite_collection_repository.hpp"

#include <algorithm>
#include <charconv>
#include <memory>

#include <nlohmann/json.hpp>

#include "core/data/database/date_time_codec.hpp"
#include "core/data/database/table_instance.hpp"
#include "core/text/text.hpp"
#include "core/utils/uuid.hpp"
#include "features/songs/data/collection_lookup.hpp"
#include "features/songs/data/score_row_mapper.hpp"

namespace bramet {
namespace {

const CollectionsTableTable& collections() { return tableOf<CollectionsTableTable>(); }

// The current collection: the live one the settings name, else row 1.
constexpr std::string_view kCurrentUuidSql =
    "SELECT COALESCE("
    "(SELECT c.uuid FROM collections c JOIN app_settings a ON c.uuid = a.current_collection_uuid "
    "WHERE c.deleted_at IS NULL LIMIT 1), "
    "(SELECT uuid FROM collections WHERE id = 1)) AS uuid";

// Counts and the first four covers of every live collection, in one read:
// the collection lists cost one query per change, whatever their length.
constexpr std::string_view kSummariesSql =
    "SELECT c.*, COALESCE(n.song_count, 0) AS song_count, cv.covers AS covers "
    "FROM collections c "
    "LEFT JOIN (SELECT collection_id, COUNT(*) AS song_count FROM songs WHERE deleted_at IS NULL "
    "GROUP BY collection_id) n ON n.collection_id = c.id "
    "LEFT JOIN (SELECT collection_id, group_concat(rn || ':' || cover_art_path, char(31)) AS covers "
    "FROM (SELECT collection_id, cover_art_path, row_number() OVER "
    "(PARTITION BY collection_id ORDER BY lower(title), id) AS rn "
    "FROM songs WHERE deleted_at IS NULL AND cover_art_path IS NOT NULL) "
    "WHERE rn <= 4 GROUP BY collection_id) cv ON cv.collection_id = c.id "
    "WHERE c.deleted_at IS NULL ORDER BY c.position, c.id";

std::string notFound(const std::string& uuid) { return "Raccolta " + uuid + " non trovata"; }

// Refuses unknown and soft-deleted collections alike. Callers use it before their first write, so
// a refusal leaves the tables as they were.
CollectionRow liveRow(DatabaseSession& session, const std::string& uuid) {
    auto row = session.selectSingle(collections(), "uuid = ? AND deleted_at IS NULL", {uuid});
    if (!row) throw CollectionStateError(notFound(uuid));
    return *row;
}

std::string readCurrentUuid(DatabaseSession& session) {
    const auto rows = session.select(kCurrentUuidSql);
    // The query yields one row even when it finds no collection; its uuid is then NULL, which
    // get_if turns into a null pointer. That takes a table without row 1.
    const auto* uuid = rows.empty() ? nullptr : std::get_if<std::string>(&rows.front().at("uuid"));
    if (!uuid) throw CollectionStateError("No current collection and no default collection");
    return *uuid;
}

// Only current_collection_uuid changes when the settings row exists: the
// stamp and every other setting keep their values.
void writeCurrent(DatabaseSession& session, const std::optional<std::string>& uuid, const DateTime& now) {
    // Without a uuid, both the insert and the conflict branch store NULL, and kCurrentUuidSql then
    // falls back to row 1.
    auto form = AppSettingsTableCompanion::insert(now);
    form.id = std::int64_t{1};  // the one settings row
    form.currentCollectionUuid = uuid;
    AppSettingsTableCompanion onConflict;
    onConflict.currentCollectionUuid = uuid;
    session.upsert(tableOf<AppSettingsTableTable>(), form, {}, &onConflict);
}

// Two uuids a and b become ["a","b"], and an empty vector becomes [], which json_each expands to
// no rows.
std::string jsonList(const std::vector<std::string>& values) { return nlohmann::json(values).dump(); }

// SQL cannot bind a table name, so it is joined into the text: pass only fixed names such as
// "songs", never user input. Soft-deleted rows are listed too, matching the updates in
// deleteCollection, which move them as well.
std::vector<std::string> uuidsIn(DatabaseSession& session, std::string_view table, std::int64_t collectionId) {
    std::vector<std::string> out;
    const std::string sql = "SELECT uuid FROM " + std::string(table) + " WHERE collection_id = ? ORDER BY id";
    for (const auto& row : session.select(sql, {collectionId})) out.push_back(row.readText("uuid"));
    return out;
}

// "  Jazz " becomes "Jazz", and a name of spaces becomes empty, which createCollection and
// updateCollection then test for.
std::string trimmed(const std::string& name) { return text::toUtf8(text::trim(text::toUtf16(name))); }

}  // namespace

SqliteCollectionRepository::SqliteCollectionRepository(AppDatabase& database, Clock clock, GMainContext* context)
    : _database(database), _clock(std::move(clock)), _context(context) {}

// The row id and the deletion time are dropped here. A caller that must return live collections
// therefore has to filter in its query, since the result no longer tells.
Collection SqliteCollectionRepository::toDomain(const CollectionRow& row) {
    return Collection({.uuid = row.uuid,
                       .name = row.name,
                       .numbered = row.numbered,
                       .position = row.position,
                       .createdAt = toTimePoint(row.createdAt),
                       .updatedAt = toTimePoint(row.updatedAt)});
}

// Reads the `covers` column of kSummariesSql: "rank:path" pieces joined by the unit separator,
// char 31. group_concat promises no order, so each piece carries its rank and the list is sorted
// here: pieces "2:b.jpg" and "1:a.jpg" give a.jpg, then b.jpg. A NULL or empty column gives no
// covers.
std::vector<std::string> SqliteCollectionRepository::decodeCovers(const std::optional<std::string>& column) {
    if (!column || column->empty()) return {};
    std::vector<std::pair<long long, std::string>> pieces;
    std::size_t start = 0;
    const std::string_view all(*column);
    // The last piece has no separator after it, so `end` becomes the size and `start` then moves
    // one past it, which ends the loop. With `<=`, a trailing separator yields one empty piece,
    // dropped below for want of a colon.
    while (start <= all.size()) {
        std::size_t end = all.find('\x1f', start);
        if (end == std::string_view::npos) end = all.size();
        const std::string_view piece = all.substr(start, end - start);
        // Splits at the first colon only, so a path may contain colons: "3:a:b.jpg" gives rank 3
        // and path "a:b.jpg".
        const std::size_t colon = piece.find(':');
        if (colon != std::string_view::npos) {
            long long number = 0;
            // If the rank is not a number, from_chars leaves `number` at 0 and the piece sorts
            // ahead of the ranked ones, which start at 1.
            std::from_chars(piece.data(), piece.data() + colon, number);
            pieces.emplace_back(number, std::string(piece.substr(colon + 1)));
        }
        start = end + 1;
    }
    std::stable_sort(pieces.begin(), pieces.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> out;
    out.reserve(pieces.size());
    for (auto& piece : pieces) out.push_back(std::move(piece.second));
    return out;
}

void SqliteCollectionRepository::getCollections(RepositoryDone<std::vector<Collection>> done) {
    _database.runThen(
        [](DatabaseSession& session) {
            std::vector<Collection> out;
            for (const auto& row : session.selectAll(collections(), "deleted_at IS NULL", {}, "ORDER BY position, id")) {
                out.push_back(toDomain(row));
            }
            return out;
        },
        std::move(done), _context);
}

void SqliteCollectionRepository::getCollection(std::string uuid, RepositoryDone<std::optional<Collection>> done) {
    _database.runThen(
        [uuid = std::move(uuid)](DatabaseSession& session) -> std::optional<Collection> {
            auto row = session.selectSingle(collections(), "uuid = ? AND deleted_at IS NULL", {uuid});
            // A missing or soft-deleted collection is an ordinary empty answer here, not the error
            // that liveRow throws.
            if (!row) return std::nullopt;
            return toDomain(*row);
        },
        std::move(done), _context);
}

void SqliteCollectionRepository::getCollectionTombstones(RepositoryDone<std::map<std::string, DateTime>> done) {
    _database.runThen(
        [](DatabaseSession& session) {
            std::map<std::string, DateTime> out;
            for (const auto& row : session.selectAll(collections(), "deleted_at IS NOT NULL")) {
                // The WHERE clause lets through only rows with a deletion time, so the optional
                // can be dereferenced; keep the two together.
                out.emplace(row.uuid, *row.deletedAt);
            }
            return out;
        },
        std::move(done), _context);
}

void SqliteCollectionRepository::getCurrentCollectionUuid(RepositoryDone<std::string> done) {
    _database.runThen(&readCurrentUuid, std::move(done), _context);
}

StreamSubscription SqliteCollectionRepository::watchCurrentCollectionUuid(StreamListener<std::string> listener) {
    // Holds the last uuid passed on, kept alive by the callback that shares it. It starts empty,
    // so the first answer gets through; after that, answers A, A, B reach the listener as A, B.
    // The filter matters because a rename or any other settings change also triggers the watch.
    auto last = std::make_shared<std::optional<std::string>>();
    WatchOptions options;
    options.context = _context;
    auto handle = std::make_shared<WatchHandle>(_database.watch<std::string>(
        {"collections", "app_settings"}, &readCurrentUuid,
        [listener = std::move(listener), last](Outcome<std::string> outcome) {
            if (outcome.ok()) {
                if (*last == outcome.value()) return;
                *last = outcome.value();
            }
            // Failures skip the comparison and go straight to the listener.
            listener(std::move(outcome));
        },
        std::move(options)));
    // The subscription's closure owns the handle, which keeps the watch reachable for cancelling
    // after this method returns.
    return StreamSubscription([handle] { handle->cancel(); });
}

StreamSubscription SqliteCollectionRepository::watchCollections(
    StreamListener<std::vector<CollectionSummary>> listener) {
    WatchOptions options;
    options.context = _context;
    // Watches the two tables the summary query reads, so a new song or a changed cover refreshes
    // the lists as well. Add a table here if the query starts to read another one, or its changes
    // will go unnoticed.
    auto handle = std::make_shared<WatchHandle>(_database.watch<std::vector<CollectionSummary>>(
        {"collections", "songs"},
        [](DatabaseSession& session) {
            std::vector<CollectionSummary> out;
            for (const auto& row : session.select(kSummariesSql)) {
                std::optional<std::string> covers;
                // `covers` is NULL when the collection has no live song with a cover, because the
                // join finds no match; decodeCovers then returns an empty list.
                if (const auto* text = std::get_if<std::string>(&row.at("covers"))) covers = *text;
                out.push_back({toDomain(collections().map(row)), row.readInt("song_count"), decodeCovers(covers)});
            }
            return out;
        },
        std::move(listener), std::move(options)));
    return StreamSubscription([handle] { handle->cancel(); });
}

void SqliteCollectionRepository::createCollection(std::string name, bool numbered, RepositoryDone<Collection> done) {
    const std::string clean = trimmed(name);
    if (clean.empty()) {
        // The error is thrown again inside the database call, so the refusal reaches `done` the
        // way other failures do instead of being thrown at the caller. It keeps the name as typed,
        // before trimming.
        auto error = std::make_exception_ptr(CollectionNameError(name));
        _database.runThen([error](DatabaseSession&) -> Collection { std::rethrow_exception(error); }, std::move(done),
                          _context);
        return;
    }
    const DateTime now = _clock();
    _database.runThen(
        [clean, numbered, now](DatabaseSession& session) {
            // Finding the highest position, inserting and reading back form one unit, so the
            // position cannot go stale between the steps.
            return session.transaction([&] {
                // Soft-deleted rows count too, so a collection brought back by undo does not find
                // its position taken by a newer one. With positions 1, 2 and a deleted 5, the new
                // one gets 6.
                const auto top = session.select("SELECT MAX(position) AS top FROM collections");
                std::int64_t largest = 0;
                // On an empty table MAX still returns one row, holding NULL: `largest` stays 0 and
                // the first position is 1.
                if (const auto* value = std::get_if<std::int64_t>(&top.front().at("top"))) largest = *value;
                auto form = CollectionsTableCompanion::insert(newUuid(), now, now);
                form.name = std::optional<std::string>(clean);
                form.numbered = numbered;
                form.position = largest + 1;
                form.deletedAt = std::optional<DateTime>();
                const std::int64_t id = session.insert(collections(), form);
                // Answers with the row as stored, not as sent, so the caller sees the values later
                // reads will give.
                return toDomain(*session.selectSingle(collections(), "id = ?", {id}));
            });
        },
        std::move(done), _context);
}

void SqliteCollectionRepository::updateCollection(std::string uuid, std::string name, bool numbered,
                                                  RepositoryDone<std::monostate> done) {
    const DateTime now = _clock();
    _database.runThen(
        [uuid = std::move(uuid), name = std::move(name), numbered, now](DatabaseSession& session) {
            const CollectionRow row = liveRow(session, uuid);
            std::optional<std::string> next = trimmed(name);
            // Only row 1 may go without a name: a blank one clears it to NULL. For any other row
            // it is an error.
            if (next->empty()) {
                if (row.id != 1) throw CollectionNameError(name);
                next.reset();
            }
            // Saving without a change writes nothing, so the update time stays. Names are compared
            // after trimming: " Jazz " over a stored "Jazz" with the same numbering counts as
            // unchanged.
            if (next == row.name && numbered == row.numbered) return;
            CollectionsTableCompanion form;
            form.name = next;
            form.numbered = numbered;
            form.updatedAt = now;
            session.update(collections(), form, "id = ?", {row.id});
        },
        std::move(done), _context);
}

void SqliteCollectionRepository::deleteCollection(std::string uuid, RepositoryDone<PendingCollectionDeletion> done) {
    const DateTime now = _clock();
    _database.runThen(
        [uuid = std::move(uuid), now](DatabaseSession& session) {
            // The moves, the stamp and the settings change belong together: a failure halfway must
            // not leave songs moved out of a collection that is still live.
            return session.transaction([&] {
                const CollectionRow row = liveRow(session, uuid);
                if (row.id == 1) throw CollectionStateError("La raccolta predefinita non si può eliminare");
                // Asked before the row is stamped, while it can still be the current collection.
                const bool wasCurrent = CollectionLookup::currentCollectionRow(session).id == row.id;
                const std::vector<SqlValue> moveArgs{SqlValue(dateTimeToSql(now)), SqlValue(row.id)};
                // Must come before the update: afterwards no song points to this row and the list
                // for undo would be empty. The setlists below follow the same order.
                auto songs = uuidsIn(session, "songs", row.id);
                session.execute("UPDATE songs SET collection_id = 1, updated_at = ? WHERE collection_id = ?", moveArgs);
                auto setlists = uuidsIn(session, "setlists", row.id);
                session.execute("UPDATE setlists SET collection_id = 1, updated_at = ? WHERE collection_id = ?",
                                moveArgs);
                CollectionsTableCompanion stamp;
                stamp.updatedAt = now;
                stamp.deletedAt = std::optional<DateTime>(now);
                session.update(collections(), stamp, "id = ?", {row.id});
                // Clearing the setting makes row 1 current. If another collection was current, the
                // settings stay untouched.
                if (wasCurrent) writeCurrent(session, std::nullopt, now);
                return PendingCollectionDeletion{uuid, std::move(songs), std::move(setlists), wasCurrent};
            });
        },
        std::move(done), _context);
}

void SqliteCollectionRepository::undoCollectionDeletion(PendingCollectionDeletion pending,
                                                        RepositoryDone<std::monostate> done) {
    const DateTime now = _clock();
    _database.runThen(
        [pending = std::move(pending), now](DatabaseSession& session) {
            session.transaction([&] {
                // Searches without the live filter, since the row wanted here is normally a
                // soft-deleted one. If it no longer exists, undo ends without changes and without
                // an error.
                auto row = session.selectSingle(collections(), "uuid = ?", {pending.collectionUuid});
                if (!row) return;
                CollectionsTableCompanion live;
                // An empty optional is a value to write, NULL, and so lifts the deletion; a field
                // never assigned, such as the name here, keeps its column.
                live.deletedAt = std::optional<DateTime>();
                live.updatedAt = now;
                session.update(collections(), live, "id = ?", {row->id});
                // Only rows still in the default collection come back: one
                // moved elsewhere since stays where the user put it.
                const auto moveBack = [&](std::string_view table, const std::vector<std::string>& uuids) {
                    // With nothing to bring back, the table is not touched. Rows that do return
                    // get the time of the undo, not the update time they had before the deletion.
                    if (uuids.empty()) return;
                    session.execute("UPDATE " + std::string(table) +
                                        " SET collection_id = ?, updated_at = ? WHERE collection_id = 1 AND uuid IN "
                                        "(SELECT value FROM json_each(?))",
                                    {row->id, dateTimeToSql(now), jsonList(uuids)});
                };
                moveBack("songs", pending.songUuids);
                moveBack("setlists", pending.setlistUuids);
                if (pending.wasCurrent) writeCurrent(session, row->uuid, now);
            });
        },
        std::move(done), _context);
}

// Songs already in the target are left out by the `!=` test and keep their update time. Uuids that
// match no song are passed over without an error.
void SqliteCollectionRepository::moveSongs(std::set<std::string> songUuids, std::string targetUuid,
                                           RepositoryDone<std::monostate> done) {
    const std::vector<std::string> uuids(songUuids.begin(), songUuids.end());
    const DateTime now = _clock();
    _database.runThen(
        [uuids, targetUuid = std::move(targetUuid), now](DatabaseSession& session) {
            // Comes before the target check, so an empty set succeeds even when the target does
            // not exist.
            if (uuids.empty()) return;
            const CollectionRow target = liveRow(session, targetUuid);
            // One statement for any number of songs: the uuids travel as one
            // JSON array, not as one variable each.
            session.execute("UPDATE songs SET collection_id = ?, updated_at = ? WHERE collection_id != ? AND uuid IN "
                            "(SELECT value FROM json_each(?))",
                            {target.id, dateTimeToSql(now), target.id, jsonList(uuids)});
        },
        std::move(done), _context);
}

void SqliteCollectionRepository::setCurrentCollection(std::string uuid, RepositoryDone<std::monostate> done) {
    const DateTime now = _clock();
    _database.runThen(
        [uuid = std::move(uuid), now](DatabaseSession& session) {
            const CollectionRow row = liveRow(session, uuid);
            // The default collection is stored as NULL, not by its uuid; readCurrentUuid gives row
            // 1 for it in either case.
            writeCurrent(session, row.id == 1 ? std::nullopt : std::optional<std::string>(row.uuid), now);
        },
        std::move(done), _context);
}

void SqliteCollectionRepository::restoreCollection(Collection collection, RepositoryDone<std::monostate> done) {
    _database.runThen([collection = std::move(collection)](DatabaseSession& session) { restoreCollectionIn(session, collection); },
                      std::move(done), _context);
}

// Works on a session it is given, so it can also run as one step of work already under way on that
// session. Creation and update times come from the collection, not from the clock, so a restore
// keeps the original dates.
void SqliteCollectionRepository::restoreCollectionIn(DatabaseSession& session, const Collection& collection) {
    auto form = CollectionsTableCompanion::insert(collection.uuid(), toDateTime(collection.createdAt()),
                                                  toDateTime(collection.updatedAt()));
    form.name = collection.name();
    form.numbered = collection.numbered();
    form.position = collection.position();
    // Writes NULL over any deletion time, so a collection that was soft-deleted here comes back
    // live.
    form.deletedAt = std::optional<DateTime>();
    // Matching on uuid updates an existing row in place: its row id stays, and so do the songs and
    // setlists that refer to it.
    session.upsert(collections(), form, {"uuid"});
}

void SqliteCollectionRepository::discardRestoredCollection(std::string uuid, RepositoryDone<std::monostate> done) {
    _database.runThen(
        [uuid = std::move(uuid)](DatabaseSession& session) {
            session.transaction([&] {
                auto row = session.selectSingle(collections(), "uuid = ?", {uuid});
                // A missing collection or the default one is left alone and reported as success,
                // so repeating the cleanup does no harm.
                if (!row || row->id == 1) return;
                const std::vector<SqlValue> id{SqlValue(row->id)};
                // Songs and setlists move to the default collection before the row goes, so none
                // is left pointing to a missing id. Unlike deleteCollection, this leaves their
                // update times as they were.
                session.execute("UPDATE songs SET collection_id = 1 WHERE collection_id = ?", id);
                session.execute("UPDATE setlists SET collection_id = 1 WHERE collection_id = ?", id);
                // Removes the row for good: it leaves no tombstone, so getCollectionTombstones
                // will not list it and undo cannot bring it back.
                session.deleteWhere(collections(), "id = ?", id);
            });
        },
        std::move(done), _context);
}

}  // namespace bramet
