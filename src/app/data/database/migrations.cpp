/*
 * Brings an older library file up to the current schema, one version step at a time. upgrade
 * switches foreign keys off and calls runStep for each version; runStep applies the step, compares
 * foreign key violations with those before it, and records the new version in the same
 * transaction. Steps mostly build on the current table definitions from AppDatabase, so an early
 * step may already create columns that a later one introduces, and later steps look before they
 * add. Steps that move data add the columns or tables first, and drop the old source only after
 * copying.
 */
#include "app/data/database/migrations.hpp"

#include "features/songs/domain/song_identity.hpp"
#include "features/songs/domain/utils/library/version_instrument.hpp"

#include <fmt/format.h>
#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <set>

#include "core/data/database/app_database.hpp"
#include "core/data/database/column_codec.hpp"
#include "core/data/database/date_time_codec.hpp"
#include "core/data/database/schema_upgrade.hpp"
#include "core/data/database/sql_lists.hpp"
#include "core/data/database/sync_change_triggers.hpp"
#include "core/text/regex.hpp"
#include "core/text/text.hpp"
#include "core/utils/uri.hpp"
#include "features/songs/domain/utils/chords/chord_transposer.hpp"
#include "features/songs/domain/utils/chordpro/field_directives.hpp"
#include "features/songs/domain/utils/chords/key_detector.hpp"
#include "features/songs/domain/utils/chordpro/listen_capo_lines.hpp"
#include "features/songs/domain/utils/library/score_search_text.hpp"
#include "features/songs/domain/utils/tab/tab_block_detection.hpp"
#include "features/songs/domain/song_site.hpp"

namespace bramet {

namespace {

// The last step that upgrade runs. A new case in applyStep is not reached until this number is
// raised.
constexpr int kTargetVersion = 31;

// An absent value becomes SQL NULL, which the COALESCE in moveDirectivesToFields passes over.
SqlValue optionalInt(const std::optional<int>& value) {
    return value ? SqlValue(std::int64_t{*value}) : SqlValue(SqlNull{});
}

// NULL gives no value, as does a value of another type, so callers can skip the row without a
// separate NULL test.
std::optional<std::string> textOrNone(const ResultRow& row, std::string_view label) {
    const SqlValue& value = row.at(label);
    if (const auto* s = std::get_if<std::string>(&value)) return *s;
    return std::nullopt;
}

}  // namespace

SchemaMigrator::SchemaMigrator(const AppDatabase& database, DatabaseSession& session, std::function<DateTime()> clock)
    : _db(database), _session(session), _clock(std::move(clock)) {}

// Runs the steps after `from` in ascending order: from 29 it runs 30 and 31, from 31 none. Foreign
// keys are off when it returns.
void SchemaMigrator::upgrade(int from) {
    // PRAGMA foreign_keys is a no-op inside a transaction, so it is set here,
    // once, for the whole ladder; the opening hook switches it on afterwards.
    _session.execute("PRAGMA foreign_keys = OFF;");
    // What one step leaves is what the next one starts from, so each check
    // runs once.
    auto violations = foreignKeyViolations();
    for (int version = from + 1; version <= kTargetVersion; ++version) runStep(version, violations);
}

// The step, its check and the version number share one transaction, so the number belongs to
// exactly the schema the step left. rebuildTable opens a further transaction inside this one.
void SchemaMigrator::runStep(int version, std::vector<std::string>& violations) {
    _session.transaction([&] {
        applyStep(version);
        // Rows that pointed nowhere before the step (left by a build that ran
        // without enforcement) are carried over as they are; a step must not
        // add any.
        auto after = foreignKeyViolations();
        // With 2 violations before the step, 3 afterwards abort the upgrade and 2 or fewer pass.
        // The message names the table of the last violation found.
        if (after.size() > violations.size()) {
            throw MigrationError(fmt::format("Upgrade step {} would leave rows of {} without their parent row",
                                             version, after.back()));
        }
        _session.execute(fmt::format("PRAGMA user_version = {};", version));
        // A step that removes violations lowers the limit for the next one: after going from 2 to
        // 1, a later step may not return to 2.
        violations = std::move(after);
    });
}

// Gives one entry per violating reference, holding the name of the child table, so a table can
// appear several times. The number of entries is what runStep compares.
std::vector<std::string> SchemaMigrator::foreignKeyViolations() {
    std::vector<std::string> found;
    // Remembers hasTable per parent, since many rows can point to the same table.
    std::map<std::string, bool> parentExists;
    for (const auto& row : _session.select("PRAGMA foreign_key_check;")) {
        std::string parent = row.readText("parent");
        auto known = parentExists.find(parent);
        if (known == parentExists.end()) known = parentExists.emplace(parent, hasTable(parent)).first;
        // A reference to a table a later step creates (songs.collection_id
        // before collections exist) is not broken yet.
        if (!known->second) continue;
        found.push_back(row.readText("table"));
    }
    return found;
}

// Carries out a single step. TableInfo describes a table as it is now, not as it was at that
// version, so createTable and rebuildTable also bring in columns of later steps. That is why the
// later steps use addColumnIfMissing or hasTable: scores rebuilt in step 13 already has has_tab
// when step 24 comes to add it. A version without a case changes nothing, but runStep still
// records it.
void SchemaMigrator::applyStep(int version) {
    const AppDatabase& db = _db;
    switch (version) {
    case 2:
        // Written out in SQL instead of taken from a table definition, because this table is
        // temporary in the ladder: step 13 copies its rows to song_media_links and drops it.
        _session.execute(
            "CREATE TABLE score_media_links (\"id\" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "
            "\"score_id\" INTEGER NOT NULL REFERENCES scores (id) ON DELETE CASCADE, \"kind\" TEXT NOT NULL, "
            "\"url\" TEXT NOT NULL, \"label\" TEXT NULL, \"position\" INTEGER NOT NULL DEFAULT 0, "
            "\"created_at\" TEXT NOT NULL)");
        _session.execute("CREATE INDEX idx_score_media_links_score_id ON score_media_links (score_id)");
        break;
    case 3:
        addColumn(db.scoresTable(), "deleted_at");
        addColumn(db.tagsTable(), "deleted_at");
        addColumn(db.setlistsTable(), "deleted_at");
        // A rebuild, unlike ADD COLUMN, also replaces the rest of the table's definition with the
        // current one.
        rebuildTable(db.setlistTagsTable(), {"deleted_at"});
        _session.execute(AppDatabase::idxSetlistTagsNameLive().createStatement);
        break;
    case 4:
        for (auto column : {"cloud_backup_provider", "cloud_backup_enabled", "cloud_backup_folder_id",
                            "cloud_backup_keep", "cloud_backup_wifi_only", "cloud_backup_last_sync",
                            "cloud_backup_last_error", "device_id", "device_name"}) {
            addColumn(db.appSettingsTable(), column);
        }
        break;
    case 5:
        addColumn(db.appSettingsTable(), "cloud_backup_last_check");
        addColumn(db.appSettingsTable(), "cloud_backup_dismissed_entry_id");
        break;
    case 6:
        createTable(db.playDevicesTable());
        createTable(db.playSessionsTable());
        // The play-session indexes belong with their table; without them an
        // upgraded file would differ from a new one.
        for (const auto* index : {&AppDatabase::idxPlaySessionsLocalDay(), &AppDatabase::idxPlaySessionsScoreUuid(),
                                  &AppDatabase::idxPlaySessionsStartedAt()}) {
            createIndexIfMissing(index->name, index->createStatement);
        }
        addColumn(db.appSettingsTable(), "usage_tracking_enabled");
        break;
    case 7:
        addColumn(db.appSettingsTable(), "auto_backup_include_audio");
        break;
    case 8:
        addColumn(db.appSettingsTable(), "default_show_chord_diagrams");
        addColumn(db.appSettingsTable(), "default_pin_chord_diagrams");
        break;
    case 9:
        createTable(db.chordVoicingPreferencesTable());
        break;
    case 10:
        addColumn(db.scoresTable(), "search_text");
        // Needs the column from the line above; scores with no text keep NULL.
        backfillSearchText();
        break;
    case 11:
        addColumn(db.setlistItemsTable(), "notes");
        break;
    case 12:
        addColumn(db.scoreSettingsTable(), "show_chord_diagrams");
        break;
    case 13:
        splitScoresIntoSongs();
        break;
    case 14:
        addColumnIfMissing(db.appSettingsTable(), "color_palette");
        break;
    case 15:
        addColumnIfMissing(db.appSettingsTable(), "pedal_bindings");
        break;
    case 16:
        introduceCollections();
        break;
    case 17:
        if (!hasColumn("setlists", "collection_id")) {
            // Steps 21 and 26 introduce venue and lyrics_only, but the rebuild creates the current
            // table with both. They are listed as new so that the copy does not ask the old table
            // for them.
            rebuildTable(db.setlistsTable(), {"collection_id", "venue", "lyrics_only"});
        }
        break;
    case 18:
        _db.addVersion18Columns(_session);
        break;
    case 19:
        addColumnIfMissing(db.appSettingsTable(), "show_covers");
        break;
    case 20:
        if (!hasTable("sync_local_state")) createTable(db.syncLocalStateTable());
        break;
    case 21:
        introduceVersion21();
        break;
    case 22:
        _session.execute(AppDatabase::idxScoresLive().createStatement);
        _session.execute(AppDatabase::idxSongsLive().createStatement);
        break;
    case 23:
        introduceVersion23();
        break;
    case 24:
        addColumnIfMissing(db.scoresTable(), "has_tab");
        backfillHasTab();
        break;
    case 25:
        // Must run before the capo lines are moved. That step transposes stored keys and may
        // produce an "A" of its own, which clearDefaultKeys would then examine as if it were a
        // default.
        clearDefaultKeys();
        moveListenCapoLines();
        break;
    case 26:
        addColumnIfMissing(db.setlistsTable(), "lyrics_only");
        // Dropped after the column is added and before the triggers are created again. The
        // triggers were also created in step 23, when a file could still lack lyrics_only.
        _session.execute("DROP TRIGGER IF EXISTS sync_dirty_setlists_au");
        createSyncChangeTriggers([&](const std::string& statement) { _session.execute(statement); });
        break;
    case 27:
        addColumnIfMissing(db.scoreSettingsTable(), "pdf_continuous");
        addColumnIfMissing(db.appSettingsTable(), "default_pdf_continuous");
        break;
    case 28:
        if (!hasTable("annotations")) createTable(db.annotationsTable());
        addColumnIfMissing(db.appSettingsTable(), "nashville_minor");
        break;
    case 29:
        if (!hasTable("listen_cues")) createTable(db.listenCuesTable());
        break;
    case 30:
        if (!hasTable("custom_chord_shapes")) createTable(db.customChordShapesTable());
        addColumnIfMissing(db.chordVoicingPreferencesTable(), "shape_id");
        break;
    case 31:
        addColumnIfMissing(db.appSettingsTable(), "default_degrees");
        break;
    default:
        break;
    }
}

// Replaces a table by its current definition: creates it under a temporary name, copies the rows,
// drops the old table, renames the new one and runs the saved index and trigger statements again.
// newColumns must list the current columns that the old table lacks; they are left out of the copy
// and get their defaults. columnExpressions gives the SQL source for a column that is not copied
// from its namesake. Old columns outside the current definition are lost, so their data must be
// saved beforehand.
void SchemaMigrator::rebuildTable(const TableInfo& table, const std::vector<std::string_view>& newColumns,
                                  const std::map<std::string, std::string, std::less<>>& columnExpressions) {
    const std::string name(table.sqlName());
    const std::string temporary = "tmp_for_copy_" + name;
    // Read beforehand so that the setting can be put back to what it was after the rename.
    bool legacyAlterWasOn = _session.select("PRAGMA legacy_alter_table;").front().readInt("legacy_alter_table") != 0;
    _session.transaction([&] {
        std::vector<std::string> kept;
        // Collected before the drop, because SQLite removes a table's indexes and triggers
        // together with it.
        for (const auto& row :
             _session.select("SELECT type, name, sql FROM sqlite_master WHERE tbl_name = ?;", {name})) {
            std::string type = row.readText("type");
            if (type == "table") continue;
            // Automatic indexes behind UNIQUE or PRIMARY KEY have no SQL text; the new CREATE
            // TABLE makes its own.
            if (auto sql = textOrNone(row, "sql")) kept.push_back(*sql);
        }

        std::string create = table.createTableStatement();
        const std::string prefix = "CREATE TABLE IF NOT EXISTS " + quoteIdentifier(name);
        // Swaps only the name at the start, so scores is created as tmp_for_copy_scores. This
        // relies on createTableStatement beginning with exactly `prefix`; the cut is by length and
        // does not compare the text.
        create = "CREATE TABLE IF NOT EXISTS " + quoteIdentifier(temporary) + create.substr(prefix.size());
        _session.execute(create);

        std::string targets;
        std::string sources;
        for (const auto& column : table.columns()) {
            std::string_view columnName = column.name();
            bool isNew = false;
            for (auto added : newColumns) isNew = isNew || added == columnName;
            if (isNew) continue;
            if (!targets.empty()) {
                targets += ", ";
                sources += ", ";
            }
            targets += quoteIdentifier(columnName);
            auto expression = columnExpressions.find(columnName);
            // In step 13, song_id is mapped to "id": the target list names song_id while the
            // select list reads id in the same position.
            sources += expression != columnExpressions.end() ? expression->second : quoteIdentifier(columnName);
        }
        _session.execute("INSERT INTO " + quoteIdentifier(temporary) + " (" + targets + ") SELECT " + sources +
                         " FROM " + quoteIdentifier(name) + ";");
        // Relies on foreign keys being off: with enforcement on, SQLite deletes the rows of a
        // dropped parent table first, which can cascade into its child tables.
        _session.execute("DROP TABLE " + quoteIdentifier(name) + ";");
        // Legacy renaming leaves the references of other tables alone: they
        // already name the table by its final name.
        _session.execute("pragma legacy_alter_table = 1;");
        _session.execute("ALTER TABLE " + quoteIdentifier(temporary) + " RENAME TO " + quoteIdentifier(name) + ";");
        if (!legacyAlterWasOn) _session.execute("pragma legacy_alter_table = 0;");
        // Run after the rename, since the statements name the table by its final name. The copy is
        // finished by then, so the triggers do not fire for the copied rows.
        for (const auto& statement : kept) _session.execute(statement);
    });
}

bool SchemaMigrator::hasColumn(std::string_view table, std::string_view column) {
    return AppDatabase::hasColumn(_session, table, column);
}

bool SchemaMigrator::hasTable(std::string_view table) { return AppDatabase::hasTable(_session, table); }

bool SchemaMigrator::hasIndex(std::string_view index) {
    return !_session.select("SELECT name FROM sqlite_master WHERE type = 'index' AND name = ?", {std::string(index)})
                .empty();
}

void SchemaMigrator::addColumn(const TableInfo& table, std::string_view column) {
    AppDatabase::addColumn(_session, table, column);
}

void SchemaMigrator::addColumnIfMissing(const TableInfo& table, std::string_view column) {
    AppDatabase::addColumnIfMissing(_session, table, column);
}

void SchemaMigrator::createTable(const TableInfo& table) { _session.execute(table.createTableStatement()); }

void SchemaMigrator::createIndexIfMissing(std::string_view name, std::string_view statement) {
    if (!hasIndex(name)) _session.execute(statement);
}

std::string SchemaMigrator::nowUtcText() const { return dateTimeToSql(_clock().toUtc()); }

// Computes the search text in C++ row by row. Where ScoreSearchText finds nothing to store,
// search_text stays as it is.
void SchemaMigrator::backfillSearchText() {
    auto rows = _session.select("SELECT id, text_raw_chord_pro FROM scores WHERE text_raw_chord_pro IS NOT NULL");
    for (const auto& row : rows) {
        auto searchText = ScoreSearchText::of(row.readText("text_raw_chord_pro"));
        if (!searchText) continue;
        _session.execute("UPDATE scores SET search_text = ? WHERE id = ?", {*searchText, row.readInt("id")});
    }
}

// Turns each score into a song of its own with the same id: score 7 belongs to song 7. Tags and
// media links can therefore move by using their score_id as song_id, without a lookup table. The
// songs must be filled before scores is rebuilt, because the rebuild keeps only the columns of the
// current definition.
void SchemaMigrator::splitScoresIntoSongs() {
    const AppDatabase& db = _db;
    createTable(db.songsTable());
    for (const auto& row : _session.select("SELECT id, uuid FROM scores")) {
        // One statement per score, since the song's uuid is derived from the score's uuid in C++;
        // the other values are copied within SQL.
        _session.execute(
            "INSERT INTO songs (id, uuid, title, artist, cover_art_path, created_at, updated_at, deleted_at) "
            "SELECT id, ?, title, artist, cover_art_path, created_at, updated_at, deleted_at FROM scores WHERE id = ?",
            {legacySongUuid(row.readText("uuid")), row.readInt("id")});
    }
    createTable(db.songTagsTable());
    _session.execute("INSERT INTO song_tags (song_id, tag_id) SELECT score_id, tag_id FROM score_tags");
    createTable(db.songMediaLinksTable());
    _session.execute(AppDatabase::idxSongMediaLinksSongId().createStatement);
    _session.execute(
        "INSERT INTO song_media_links (id, song_id, kind, url, label, position, created_at) "
        "SELECT id, score_id, kind, url, label, position, created_at FROM score_media_links");
    // Both old tables can go only now, after their rows have been copied.
    _session.execute("DROP TABLE score_tags");
    _session.execute("DROP TABLE score_media_links");
    // The new columns include some that steps 16, 21 and 24 introduce, as the table is created in
    // its current form. song_id is not among them: it is filled from the score's id.
    rebuildTable(db.scoresTable(), {"version_label", "instrument", "duration_sec", "time_signature", "notes", "has_tab"},
                 {{"song_id", "\"id\""}});
    _session.execute(AppDatabase::idxScoresSongId().createStatement);
}

// The checks let this step run on files whose tables already have the current form. The default
// collection is inserted before songs gets its collection_id column.
void SchemaMigrator::introduceCollections() {
    const AppDatabase& db = _db;
    if (!hasTable("collections")) createTable(db.collectionsTable());
    AppDatabase::insertDefaultCollection(_session, _clock());
    // A file that went through step 13 in this run already has the current songs table; one that
    // started at 13 or later may still need the rebuild.
    if (!hasColumn("songs", "collection_id")) {
        rebuildTable(db.songsTable(), {"collection_id", "booklet_number", "rights_society", "ccli"});
    }
    if (!hasColumn("scores", "instrument")) addColumn(db.scoresTable(), "instrument");
    backfillInstrument();
    if (!hasColumn("app_settings", "current_collection_uuid")) addColumn(db.appSettingsTable(), "current_collection_uuid");
}

// Fills the instrument only where none is stored. The LIKE merely narrows the rows down to
// addresses containing the host; versionInstrumentFromUgUrl decides, and a URL it gets nothing
// from leaves the column NULL.
void SchemaMigrator::backfillInstrument() {
    auto rows = _session.select(
        "SELECT id, source_url FROM scores WHERE instrument IS NULL AND source_url LIKE ?",
        {"%" + std::string(SongSite::ultimateGuitar.host()) + "%"});
    for (const auto& row : rows) {
        auto url = textOrNone(row, "source_url");
        if (!url) continue;
        auto instrument = versionInstrumentFromUgUrl(*url);
        if (!instrument) continue;
        _session.execute("UPDATE scores SET instrument = ? WHERE id = ?",
                         {std::string(enumName(*instrument)), row.readInt("id")});
    }
}

void SchemaMigrator::introduceVersion21() {
    const AppDatabase& db = _db;
    addColumnIfMissing(db.scoresTable(), "duration_sec");
    addColumnIfMissing(db.scoresTable(), "time_signature");
    addColumnIfMissing(db.scoresTable(), "notes");
    addColumnIfMissing(db.songsTable(), "rights_society");
    addColumnIfMissing(db.songsTable(), "ccli");
    addColumnIfMissing(db.setlistsTable(), "venue");
    addColumnIfMissing(db.appSettingsTable(), "date_format");
    if (!hasColumn("setlist_items", "kind")) rebuildTable(db.setlistItemsTable(), {"duration_sec", "kind", "label"});
    // Comes last because it writes duration_sec and time_signature, which are added above.
    moveDirectivesToFields();
}

// Moves directives out of the song text into columns. A stored value wins over the directive: with
// 200 stored and 180 in the text, duration_sec stays 200, yet the text is still replaced by the
// body that extract returns. The brace in the LIKE only spares texts that cannot hold a directive.
void SchemaMigrator::moveDirectivesToFields() {
    auto rows = _session.select(
        "SELECT id, text_raw_chord_pro FROM scores WHERE text_raw_chord_pro IS NOT NULL AND "
        "text_raw_chord_pro LIKE '%{%'");
    for (const auto& row : rows) {
        auto fields = FieldDirectives::extract(row.readText("text_raw_chord_pro"));
        if (!fields.found) continue;
        std::int64_t id = row.readInt("id");
        // The search text is computed again from the shortened body, so the two stay in step.
        _session.execute(
            "UPDATE scores SET text_raw_chord_pro = ?, search_text = ?, duration_sec = COALESCE(duration_sec, ?), "
            "time_signature = COALESCE(time_signature, ?) WHERE id = ?",
            {fields.body, columns::toSql(ScoreSearchText::of(fields.body)), optionalInt(fields.durationSec),
             columns::toSql(fields.timeSignature), id});
        if (!fields.capo) continue;
        auto settings = _session.select("SELECT capo FROM score_settings WHERE score_id = ?", {id});
        // Without a settings row one is inserted; a row with a NULL capo receives the value; a row
        // with a capo, even 0, is left alone.
        if (settings.empty()) {
            _session.execute("INSERT INTO score_settings (score_id, capo, updated_at) VALUES (?, ?, ?)",
                             {id, std::int64_t{*fields.capo}, nowUtcText()});
        } else if (isNull(settings.front().at("capo"))) {
            _session.execute("UPDATE score_settings SET capo = ? WHERE score_id = ?", {std::int64_t{*fields.capo}, id});
        }
    }
}

// Sets up the sync tables, their triggers and their indexes, in that order, since an index needs
// its table. The names are read once into sets, and whatever exists is skipped.
void SchemaMigrator::introduceVersion23() {
    const AppDatabase& db = _db;
    std::set<std::string, std::less<>> tables;
    for (const auto& row : _session.select("SELECT name FROM sqlite_master WHERE type = 'table'")) {
        tables.insert(row.readText("name"));
    }
    for (const TableInfo* table : {static_cast<const TableInfo*>(&db.syncShadowRowsTable()),
                                   static_cast<const TableInfo*>(&db.syncShadowRefsTable()),
                                   static_cast<const TableInfo*>(&db.syncDirtyTable()),
                                   static_cast<const TableInfo*>(&db.syncTriggerMuteTable())}) {
        if (!tables.contains(table->sqlName())) createTable(*table);
    }
    createSyncChangeTriggers([&](const std::string& statement) { _session.execute(statement); });
    std::set<std::string, std::less<>> indexes;
    for (const auto& row : _session.select("SELECT name FROM sqlite_master WHERE type = 'index'")) {
        indexes.insert(row.readText("name"));
    }
    for (const auto* index : {&AppDatabase::idxSyncShadowRowsSeq(), &AppDatabase::idxSyncShadowRefsTarget()}) {
        if (!indexes.contains(index->name)) _session.execute(index->createStatement);
    }
    // Step 20 creates this table in its current form, so the columns are missing only in files
    // that had it from earlier.
    if (tables.contains("sync_local_state")) {
        for (auto column : {"shadow_seq", "last_full_at", "needs_full", "uploaded_key"}) {
            addColumnIfMissing(db.syncLocalStateTable(), column);
        }
    }
}

// The LIKE patterns are a loose filter: "sot" also matches inside "besotted". hasTabBlockIn makes
// the decision, and scores it rejects keep the value they had.
void SchemaMigrator::backfillHasTab() {
    std::vector<std::int64_t> ids;
    for (const auto& row : _session.select(
             "SELECT id, text_raw_chord_pro FROM scores WHERE text_raw_chord_pro LIKE '%start_of_tab%' OR "
             "text_raw_chord_pro LIKE '%sot%'")) {
        auto text = textOrNone(row, "text_raw_chord_pro");
        if (text && hasTabBlockIn(*text)) ids.push_back(row.readInt("id"));
    }
    // Goes through the ids in slices, which limits the number of bound parameters per statement.
    sql::forEachChunk(ids, [&](const std::vector<std::int64_t>& slice) {
        _session.execute("UPDATE scores SET has_tab = 1 WHERE id IN (" + sql::placeholders(slice.size()) + ")",
                         sql::idArgs(slice));
        // Counts UPDATE statements, one per slice, not scores.
        ++_hasTabStatements;
    });
}

// Checks scores stored in A against their text. A key written in the text replaces the A, so a
// written "G" is stored. Without a written key, detection serves only as counter-evidence: a
// detected "C" clears the key to NULL and is not stored itself, while an empty result changes
// nothing.
void SchemaMigrator::clearDefaultKeys() {
    // F#m is the relative minor of A, and Gbm is the same key spelled with flats; neither counts
    // against a stored A.
    static const std::set<std::string, std::less<>> kKept{"A", "F#m", "Gbm"};
    auto rows =
        _session.select("SELECT id, text_raw_chord_pro FROM scores WHERE musical_key = 'A' AND "
                        "text_raw_chord_pro IS NOT NULL");
    for (const auto& row : rows) {
        std::string text = row.readText("text_raw_chord_pro");
        SqlValue newKey;
        if (auto written = KeyDetector::writtenIn(text)) {
            if (*written == "A") continue;
            newKey = *written;
        } else {
            std::string detected = KeyDetector::detectKeyFromText(text);
            if (detected.empty() || kKept.contains(detected)) continue;
            newKey = SqlNull{};
        }
        _session.execute("UPDATE scores SET musical_key = ? WHERE id = ?", {newKey, row.readInt("id")});
    }
}

// Takes capo lines out of texts whose song has media links and stores the capo in the score's
// settings. cleanImported compares the text with the links of that song and returns nothing when
// there is nothing to change. Text, search text and key are then written together, followed by the
// capo.
void SchemaMigrator::moveListenCapoLines() {
    auto candidates = _session.select(
        "SELECT s.id, s.song_id, s.text_raw_chord_pro, s.musical_key, st.capo AS capo FROM scores s "
        "LEFT JOIN score_settings st ON st.score_id = s.id WHERE s.text_raw_chord_pro LIKE '%http%' AND "
        "EXISTS (SELECT 1 FROM song_media_links l WHERE l.song_id = s.song_id)");
    // Saves reading all links when no score qualifies.
    if (candidates.empty()) return;
    std::map<std::int64_t, std::set<std::string>> links;
    for (const auto& row : _session.select("SELECT song_id, url FROM song_media_links")) {
        links[row.readInt("song_id")].insert(row.readText("url"));
    }
    for (const auto& row : candidates) {
        // A stored capo, including 0, takes precedence, and the text then stays unchanged too.
        if (!isNull(row.at("capo"))) continue;
        auto cleaned = ListenCapoLines::cleanImported(row.readText("text_raw_chord_pro"), links[row.readInt("song_id")]);
        if (!cleaned) continue;
        SqlValue key;
        if (auto stored = textOrNone(row, "musical_key")) {
            std::string trimmed = text::trim(*stored);
            // The key moves by the capo: a stored "G" with capo 2 becomes transposeChord("G", 2).
            // A blank key is stored as an empty string and not transposed.
            key = trimmed.empty() ? trimmed : ChordTransposer::transposeChord(trimmed, cleaned->capo);
        }
        std::int64_t id = row.readInt("id");
        _session.execute("UPDATE scores SET text_raw_chord_pro = ?, search_text = ?, musical_key = ? WHERE id = ?",
                         {cleaned->text, columns::toSql(ScoreSearchText::of(cleaned->text)), key, id});
        // The settings row may exist with a NULL capo. In that case only capo changes and the row
        // keeps its updated_at; the current time goes into new rows only.
        _session.execute(
            "INSERT INTO score_settings (score_id, capo, updated_at) VALUES (?, ?, ?) "
            "ON CONFLICT(score_id) DO UPDATE SET capo = excluded.capo",
            {id, std::int64_t{cleaned->capo}, nowUtcText()});
    }
}

// Entry point for the whole ladder. The migrator lives for this one call, and `from` is the
// version the file has now.
void upgradeLibrarySchema(const AppDatabase& database, DatabaseSession& session, std::function<DateTime()> clock,
                          int from) {
    SchemaMigrator(database, session, std::move(clock)).upgrade(from);
}

}  // namespace bramet
