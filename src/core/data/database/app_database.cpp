/*
 * Brings the library file to the current schema and carries work between the main thread and the
 * connection's worker. The constructor only registers an opening sequence and an update publisher
 * with the connection; the sequence later reads the file's version and creates, upgrades or
 * accepts it, then runs the opening hook. These steps are virtual, which lets the viewer's class
 * refuse to change the file. Answers travel back through enqueueAnswer, which drops them once the
 * database object is gone. A guard shared with the opening sequence makes the destructor and a
 * running opening wait for each other.
 */
#include "core/data/database/app_database.hpp"

#include <fmt/format.h>

#include <set>

#include "core/data/database/date_time_codec.hpp"
#include "core/data/database/schema_upgrade.hpp"
#include "core/data/database/sync_change_triggers.hpp"

namespace bramet {

namespace {

// The opening sequence runs on the worker and uses the database object; this
// guard keeps the object from going away in the middle of it.
struct OwnerGuard {
    // Held by the worker for the whole opening sequence and by the destructor while it clears
    // `alive`, so destruction waits for an opening in progress.
    std::mutex mutex;
    bool alive = true;
};

std::set<std::string, std::less<>> columnNames(DatabaseSession& session, std::string_view table) {
    std::set<std::string, std::less<>> names;
    for (const auto& row : session.select("PRAGMA table_info(" + quoteIdentifier(table) + ")")) {
        names.insert(row.readText("name"));
    }
    return names;
}

}  // namespace

// Each definition is a static constant, so its address stays valid for the whole run; schema
// entities and callers keep pointers and references to it.
#define BRAMET_INDEX(getter, indexName, sql)                      \
    const IndexDefinition& AppDatabase::getter() {                \
        static constexpr IndexDefinition definition{indexName, sql}; \
        return definition;                                        \
    }

// An index with a WHERE clause holds only rows not marked deleted, and SQLite uses it only for
// queries whose own condition implies that one. For the unique index on tag names this means that
// a deleted tag's name can be taken again. Statements without IF NOT EXISTS fail if the index is
// already there, so they suit the create step, not a repeated run.
BRAMET_INDEX(idxSongsLive, "idx_songs_live",
             "CREATE INDEX IF NOT EXISTS idx_songs_live ON songs (id) WHERE deleted_at IS NULL")
BRAMET_INDEX(idxScoresSourceUrl, "idx_scores_source_url", "CREATE INDEX idx_scores_source_url ON scores (source_url)")
BRAMET_INDEX(idxScoresLastAccessedAt, "idx_scores_last_accessed_at",
             "CREATE INDEX idx_scores_last_accessed_at ON scores (last_accessed_at)")
BRAMET_INDEX(idxScoresSongId, "idx_scores_song_id", "CREATE INDEX idx_scores_song_id ON scores (song_id)")
BRAMET_INDEX(idxScoresLive, "idx_scores_live",
             "CREATE INDEX IF NOT EXISTS idx_scores_live ON scores (song_id) WHERE deleted_at IS NULL")
BRAMET_INDEX(idxSetlistsUpdatedAt, "idx_setlists_updated_at",
             "CREATE INDEX idx_setlists_updated_at ON setlists (updated_at)")
BRAMET_INDEX(idxSetlistTagsNameLive, "idx_setlist_tags_name_live",
             "CREATE UNIQUE INDEX idx_setlist_tags_name_live ON setlist_tags (name) WHERE deleted_at IS NULL")
BRAMET_INDEX(idxSetlistItemsSetlistSort, "idx_setlist_items_setlist_sort",
             "CREATE INDEX idx_setlist_items_setlist_sort ON setlist_items (setlist_id, sort_order)")
// Not in a version step: a library that has it opens in an older build as
// it is, and the opening hook adds it to the libraries made before it.
BRAMET_INDEX(idxSetlistItemsScoreId, "idx_setlist_items_score_id",
             "CREATE INDEX IF NOT EXISTS idx_setlist_items_score_id ON setlist_items (score_id)")
BRAMET_INDEX(idxSongMediaLinksSongId, "idx_song_media_links_song_id",
             "CREATE INDEX idx_song_media_links_song_id ON song_media_links (song_id)")
BRAMET_INDEX(idxPlaySessionsLocalDay, "idx_play_sessions_local_day",
             "CREATE INDEX idx_play_sessions_local_day ON play_sessions (local_day)")
BRAMET_INDEX(idxPlaySessionsScoreUuid, "idx_play_sessions_score_uuid",
             "CREATE INDEX idx_play_sessions_score_uuid ON play_sessions (score_uuid)")
BRAMET_INDEX(idxPlaySessionsStartedAt, "idx_play_sessions_started_at",
             "CREATE INDEX idx_play_sessions_started_at ON play_sessions (started_at)")
BRAMET_INDEX(idxSyncShadowRowsSeq, "idx_sync_shadow_rows_seq",
             "CREATE INDEX idx_sync_shadow_rows_seq ON sync_shadow_rows (seq)")
BRAMET_INDEX(idxSyncShadowRefsTarget, "idx_sync_shadow_refs_target",
             "CREATE INDEX idx_sync_shadow_refs_target ON sync_shadow_refs (target_kind, target_uuid)")
#undef BRAMET_INDEX

void AppDatabase::enqueueAnswer(std::unique_ptr<Answer> answer, GMainContext* context) {
    // The shared pointer makes the callable copyable, which a unique one would not. Only a weak
    // reference to the object's life goes along, so a queued answer does not prolong it.
    _connection->enqueue([answer = std::shared_ptr<Answer>(std::move(answer)), context,
                          life = std::weak_ptr<const int>(_life)](DatabaseSession* session,
                                                                  std::exception_ptr failure) mutable {
        // A failure is handed to the work as well, so that it can become the outcome the receiver
        // gets.
        answer->work(session, std::move(failure));
        // The answer goes whole to the main context, where it is given and let go.
        postToMainContext(context, [answer = std::move(answer), life] {
            // Checked on the main context just before delivery, since the object may have gone
            // while the work ran or the post was waiting.
            if (life.expired()) return;
            answer->deliver();
        });
    });
}

// Without a hub the database gets one of its own, and without a clock it uses the current UTC
// time. The opening steps must not be called from here: during construction a virtual call would
// not reach a derived class's override.
AppDatabase::AppDatabase(std::shared_ptr<DatabaseConnection> connection, Options options)
    : _connection(std::move(connection)),
      _updates(options.updates ? std::move(options.updates) : std::make_shared<TableUpdateHub>()),
      _clock(options.clock ? std::move(options.clock) : [] { return DateTime::nowUtc(); }) {
    auto guard = std::make_shared<OwnerGuard>();
    // The callable holds `this` but may outlive it with the connection. It therefore owns a share
    // of the guard and looks at `alive` before using the object; an opening that comes too late
    // fails with StateError.
    _connection->setOpeningSequence([this, guard](DatabaseSession& session) {
        std::lock_guard lock(guard->mutex);
        if (!guard->alive) throw StateError("The database object is gone");
        openingSequence(session);
    });
    // A weak reference, so the connection does not keep the hub alive; once the hub is gone,
    // notices go nowhere.
    std::weak_ptr<TableUpdateHub> hub = _updates;
    _connection->setUpdatePublisher([hub](const TableSet& tables) {
        if (auto target = hub.lock()) target->publish(tables);
    });
    _ownerGuard = guard;
}

AppDatabase::~AppDatabase() {
    if (auto guard = std::static_pointer_cast<OwnerGuard>(_ownerGuard)) {
        // After this block an opening not yet begun will throw instead of using the members that
        // are about to be destroyed.
        std::lock_guard lock(guard->mutex);
        guard->alive = false;
    }
}

// Tables come before indexes because the create step runs the list in order and an index needs its
// table. The table pointers lead into this object and are valid only while it lives. A new index
// must be added to this list to exist in new libraries.
std::vector<SchemaEntity> AppDatabase::allSchemaEntities() const {
    std::vector<SchemaEntity> entities;
#define BRAMET_TABLE_ENTITY(Descriptor, getter) entities.emplace_back(static_cast<const TableInfo*>(&_tables.getter));
    BRAMET_APP_TABLES(BRAMET_TABLE_ENTITY)
#undef BRAMET_TABLE_ENTITY
    for (const IndexDefinition* index :
         {&idxSongsLive(), &idxScoresSourceUrl(), &idxScoresLastAccessedAt(), &idxScoresSongId(), &idxScoresLive(),
          &idxSetlistsUpdatedAt(), &idxSetlistTagsNameLive(), &idxSetlistItemsSetlistSort(),
          &idxSongMediaLinksSongId(), &idxPlaySessionsLocalDay(), &idxPlaySessionsScoreUuid(),
          &idxPlaySessionsStartedAt(), &idxSyncShadowRowsSeq(), &idxSyncShadowRefsTarget(),
          &idxSetlistItemsScoreId()}) {
        entities.emplace_back(index);
    }
    return entities;
}

std::future<void> AppDatabase::batch(const std::function<void(Batch&)>& build) {
    auto assembled = std::make_shared<Batch>();
    // Runs at once on the caller's thread, so `build` need not outlive the call, and an exception
    // from it reaches the caller with nothing queued.
    build(*assembled);
    return _connection->submit([assembled](DatabaseSession& session) { session.runBatch(*assembled); });
}

void AppDatabase::notifyUpdates(TableSet tables) {
    _connection->enqueue([tables = std::move(tables)](DatabaseSession* session, std::exception_ptr) {
        // No session means that there is nothing to send through, and the notice is dropped.
        if (session) session->notifyUpdates(tables);
    });
}

// Version 0 is what SQLite reports for a file never stamped, so it counts as new. With schema 31:
// 0 creates and stamps; 31 runs only the hook; 28 upgrades, runs the hook with 28 and then stamps
// 31; 33 throws in the upgrade step, before the hook or the stamp.
void AppDatabase::openingSequence(DatabaseSession& session) {
    auto stored = session.select("PRAGMA user_version;");
    int version = stored.empty() ? 0 : static_cast<int>(stored.front().readInt("user_version"));
    std::optional<int> before = version == 0 ? std::nullopt : std::optional<int>(version);
    if (!before) {
        // All or nothing: a failed create leaves an empty file behind, which
        // the next opening creates again.
        session.transaction([&] {
            createStep(session);
            session.execute(fmt::format("PRAGMA user_version = {};", kSchemaVersion));
        });
    } else if (*before != kSchemaVersion) {
        upgradeStep(session, *before, kSchemaVersion);
    }
    // Runs outside the create transaction because SQLite ignores a change of foreign_keys inside
    // one.
    if (hasOpeningHook()) openingHook(session, before);
    // The stamp comes last: if the upgrade or the hook throws, this line is not reached and the
    // file is not marked as current.
    if (before && *before != kSchemaVersion) session.execute(fmt::format("PRAGMA user_version = {};", kSchemaVersion));
}

// The order matters: triggers can only be made on existing tables, and the default collection
// needs its table.
void AppDatabase::createStep(DatabaseSession& session) {
    for (const auto& entity : allSchemaEntities()) {
        if (const auto* table = std::get_if<const TableInfo*>(&entity)) {
            session.execute((*table)->createTableStatement());
        } else {
            session.execute(std::get<const IndexDefinition*>(entity)->createStatement);
        }
    }
    createSyncChangeTriggers([&](const std::string& statement) { session.execute(statement); });
    insertDefaultCollection(session, _clock());
}

void AppDatabase::upgradeStep(DatabaseSession& session, int from, int to) {
    // A file from a newer build is never opened nor re-stamped: its tables may
    // hold what this build would lose.
    if (from > to) {
        // Throwing here ends the opening sequence before the hook could add columns to the newer
        // file.
        throw SchemaVersionError(
            fmt::format("The library was written by a newer version of Bramet (schema {}, this version reads {})",
                        from, to));
    }
    upgradeLibrarySchema(*this, session, _clock, from);
}

void AppDatabase::openingHook(DatabaseSession& session, std::optional<int> versionBefore) {
    // SQLite keeps this setting per connection, not in the file, so each opening has to turn it on
    // again.
    session.execute("PRAGMA foreign_keys = ON");
    // A file just made by the create step already has every column and index that the rest would
    // add.
    if (!versionBefore) return;
    // Columns that an earlier build may have missed.
    addVersion18Columns(session);
    // The table is checked first because adding a column to a missing table is an error.
    if (hasTable(session, "sync_local_state")) addColumnIfMissing(session, _tables.syncLocalStateTable, "pending");
    // The items of a version are looked up by it (a sync's change closure,
    // a version's setlists); it changes no row.
    session.execute(idxSetlistItemsScoreId().createStatement);
}

// Can run on each opening: only missing columns are added, as SQLite refuses a duplicate one. For
// setlist_items the names are read once and serve all six checks.
void AppDatabase::addVersion18Columns(DatabaseSession& session) const {
    addColumnIfMissing(session, _tables.appSettingsTable, "chord_label_fill");
    addColumnIfMissing(session, _tables.scoreSettingsTable, "fit_to_screen");
    const auto present = columnNames(session, _tables.setlistItemsTable.sqlName());
    for (auto column : {"font_size", "show_chords", "show_chord_diagrams", "preferred_accidentals", "instrument_mode",
                        "fit_to_screen"}) {
        if (!present.contains(column)) addColumn(session, _tables.setlistItemsTable, column);
    }
}

// The id and uuid are fixed, so each library gets the same default collection. OR IGNORE leaves a
// conflicting existing row untouched, with its name and stamps.
void AppDatabase::insertDefaultCollection(DatabaseSession& session, const DateTime& now) {
    std::string stamp = dateTimeToSql(now.toUtc());
    session.execute(
        "INSERT OR IGNORE INTO collections (id, uuid, name, numbered, position, created_at, updated_at) "
        "VALUES (?, ?, NULL, 0, 0, ?, ?)",
        {std::int64_t{1}, std::string(kDefaultCollectionUuid), stamp, stamp});
}

bool AppDatabase::hasColumn(DatabaseSession& session, std::string_view table, std::string_view column) {
    for (const auto& row : session.select("PRAGMA table_info(" + quoteIdentifier(table) + ")")) {
        if (row.readText("name") == column) return true;
    }
    return false;
}

// Views and indexes of that name do not count, and the name must match in letter case.
bool AppDatabase::hasTable(DatabaseSession& session, std::string_view table) {
    return !session.select("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?", {std::string(table)})
                .empty();
}

// SQLite limits what can be added this way: a NOT NULL column needs a default that is not null,
// and a primary key or unique column is refused. A descriptor column meant for this path must
// respect that.
void AppDatabase::addColumn(DatabaseSession& session, const TableInfo& table, std::string_view column) {
    session.execute("ALTER TABLE " + std::string(table.sqlName()) + " ADD COLUMN " +
                    table.columnBySqlName(column).spec().definitionSql() + ";");
}

void AppDatabase::addColumnIfMissing(DatabaseSession& session, const TableInfo& table, std::string_view column) {
    if (!hasColumn(session, table.sqlName(), column)) addColumn(session, table, column);
}

// Reached when the file has version 0; throwing makes the opening fail rather than build tables
// through the viewer's connection.
void ViewerReadDatabase::createStep(DatabaseSession&) {
    throw StateError("La connessione del viewer non crea il database");
}

// Any version other than the current one ends here, older or newer, so the main database must have
// upgraded the file before the viewer opens it.
void ViewerReadDatabase::upgradeStep(DatabaseSession&, int from, int to) {
    throw StateError(fmt::format("La connessione del viewer non migra il database ({} \u2192 {})", from, to));
}

}  // namespace bramet
