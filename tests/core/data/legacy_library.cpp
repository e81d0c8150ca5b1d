/*
 * Builds a library file as an older schema version had it, and describes a file's schema in a form
 * that can be compared. createLegacySchema starts from today's table descriptors, leaves out what
 * came in after the wanted version and adds the tables and columns that have since gone. RawFile
 * runs the statements directly on SQLite, without the AppDatabase layer. schemaShape reads the
 * result back as sorted lines, so two files can be compared whatever the order in which their
 * schemas grew.
 */
#include "legacy_library.hpp"


#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>

#include "core/data/database/app_database.hpp"
#include "core/data/database/sync_change_triggers.hpp"
#include "core/text/text.hpp"

namespace bramet::test {

namespace {

// One entry of the history below. A name without an entry counts as present from version 1, so a
// column added to the schema later needs one here, or it turns up in every older layout.
struct Intro {
    std::string_view table;
    std::string_view column;  // empty: the table itself
    int version;
};

// When each table and column came in (absent here: from version 1).
constexpr Intro kIntroductions[] = {
    {"collections", "", 16},
    {"songs", "", 13},
    {"songs", "collection_id", 16},
    {"songs", "booklet_number", 16},
    {"songs", "rights_society", 21},
    {"songs", "ccli", 21},
    {"scores", "deleted_at", 3},
    {"scores", "search_text", 10},
    {"scores", "song_id", 13},
    {"scores", "version_label", 13},
    {"scores", "instrument", 16},
    {"scores", "duration_sec", 21},
    {"scores", "time_signature", 21},
    {"scores", "notes", 21},
    {"scores", "has_tab", 24},
    {"tags", "deleted_at", 3},
    {"song_tags", "", 13},
    {"score_settings", "show_chord_diagrams", 12},
    {"score_settings", "fit_to_screen", 18},
    {"score_settings", "pdf_continuous", 27},
    {"annotations", "", 28},
    {"setlists", "deleted_at", 3},
    {"setlists", "collection_id", 17},
    {"setlists", "venue", 21},
    {"setlists", "lyrics_only", 26},
    {"setlist_tags", "deleted_at", 3},
    {"setlist_items", "notes", 11},
    {"setlist_items", "font_size", 18},
    {"setlist_items", "show_chords", 18},
    {"setlist_items", "show_chord_diagrams", 18},
    {"setlist_items", "preferred_accidentals", 18},
    {"setlist_items", "instrument_mode", 18},
    {"setlist_items", "fit_to_screen", 18},
    {"setlist_items", "duration_sec", 21},
    {"setlist_items", "kind", 21},
    {"setlist_items", "label", 21},
    {"app_settings", "cloud_backup_provider", 4},
    {"app_settings", "cloud_backup_enabled", 4},
    {"app_settings", "cloud_backup_folder_id", 4},
    {"app_settings", "cloud_backup_keep", 4},
    {"app_settings", "cloud_backup_wifi_only", 4},
    {"app_settings", "cloud_backup_last_sync", 4},
    {"app_settings", "cloud_backup_last_error", 4},
    {"app_settings", "device_id", 4},
    {"app_settings", "device_name", 4},
    {"app_settings", "cloud_backup_last_check", 5},
    {"app_settings", "cloud_backup_dismissed_entry_id", 5},
    {"app_settings", "usage_tracking_enabled", 6},
    {"app_settings", "auto_backup_include_audio", 7},
    {"app_settings", "default_show_chord_diagrams", 8},
    {"app_settings", "default_pin_chord_diagrams", 8},
    {"app_settings", "color_palette", 14},
    {"app_settings", "pedal_bindings", 15},
    {"app_settings", "current_collection_uuid", 16},
    {"app_settings", "chord_label_fill", 18},
    {"app_settings", "show_covers", 19},
    {"app_settings", "date_format", 21},
    {"app_settings", "default_pdf_continuous", 27},
    {"app_settings", "nashville_minor", 28},
    {"app_settings", "default_degrees", 31},
    {"song_media_links", "", 13},
    {"listen_cues", "", 29},
    {"play_devices", "", 6},
    {"play_sessions", "", 6},
    {"chord_voicing_preferences", "", 9},
    {"chord_voicing_preferences", "shape_id", 30},
    {"custom_chord_shapes", "", 30},
    {"sync_local_state", "", 20},
    {"sync_local_state", "pending", 24},
    {"sync_local_state", "shadow_seq", 23},
    {"sync_local_state", "last_full_at", 23},
    {"sync_local_state", "needs_full", 23},
    {"sync_local_state", "uploaded_key", 23},
    {"sync_shadow_rows", "", 23},
    {"sync_shadow_refs", "", 23},
    {"sync_dirty", "", 23},
    {"sync_trigger_mute", "", 23},
};

// Indexes work the other way round from tables: one that is not listed here is never created,
// whatever the version.
constexpr std::pair<std::string_view, int> kIndexIntroductions[] = {
    {"idx_songs_live", 22},          {"idx_scores_source_url", 1},        {"idx_scores_last_accessed_at", 1},
    {"idx_scores_song_id", 13},      {"idx_scores_live", 22},             {"idx_setlists_updated_at", 1},
    {"idx_setlist_tags_name_live", 3}, {"idx_setlist_items_setlist_sort", 1}, {"idx_song_media_links_song_id", 13},
    {"idx_play_sessions_local_day", 6}, {"idx_play_sessions_score_uuid", 6}, {"idx_play_sessions_started_at", 6},
    {"idx_sync_shadow_rows_seq", 23}, {"idx_sync_shadow_refs_target", 23},
};

// Knows only exact pairs. A column that came together with its table has no entry and gives 1,
// even for annotations, which came in at 28. Callers must therefore ask about the table first,
// with an empty column.
int introducedAt(std::string_view table, std::string_view column) {
    for (const auto& intro : kIntroductions) {
        if (intro.table == table && intro.column == column) return intro.version;
    }
    return 1;
}

// Gives "score_id", "tag_id" for those two names, each quoted, and an empty text for an empty
// list.
std::string keyList(const std::vector<std::string_view>& names) {
    std::string list;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) list += ", ";
        list += quoteIdentifier(names[i]);
    }
    return list;
}

// Writes CREATE TABLE from the current descriptor, cut down to one version. For score_settings at
// version 17, show_chord_diagrams (12) stays and fit_to_screen (18) is left out. Columns that stay
// use their present definition.
std::string legacyCreate(const TableInfo& table, int version) {
    std::string name(table.sqlName());
    std::vector<std::string> items;
    bool autoIncrement = false;
    for (const auto& column : table.columns()) {
        if (introducedAt(name, column.name()) > version) continue;
        items.push_back(column.spec().definitionSql());
        autoIncrement = autoIncrement || column.spec().autoIncrement;
        // Before songs had a table of their own (13), the scores carried these three columns,
        // placed right after uuid.
        if (name == "scores" && column.name() == "uuid" && version < 13) {
            items.push_back("\"title\" TEXT NOT NULL");
            items.push_back("\"artist\" TEXT NULL");
            items.push_back("\"cover_art_path\" TEXT NULL");
        }
    }
    // SQLite allows AUTOINCREMENT only within the column's own definition and accepts one primary
    // key per table, so such tables must not get a second clause here.
    if (!autoIncrement && !table.primaryKey().empty()) items.push_back("PRIMARY KEY (" + keyList(table.primaryKey()) + ")");
    // Unique keys and table constraints are not filtered by version. One that names a column left
    // out above would make CREATE TABLE fail.
    for (const auto& key : table.uniqueKeys()) items.push_back("UNIQUE (" + keyList(key) + ")");
    for (auto constraint : table.tableConstraints()) items.emplace_back(constraint);
    std::string sql = "CREATE TABLE " + quoteIdentifier(name) + " (";
    for (std::size_t i = 0; i < items.size(); ++i) sql += (i ? ", " : "") + items[i];
    return sql + ")";
}

// The items of a CREATE TABLE body, split at top-level commas.
std::vector<std::string> tableItems(std::string_view sql) {
    auto open = sql.find('(');
    auto close = sql.rfind(')');
    std::vector<std::string> items;
    // Without a pair of parentheses there is no body to split, and the whole text counts as one
    // item.
    if (open == std::string_view::npos || close == std::string_view::npos) return {std::string(sql)};
    std::string current;
    int depth = 0;
    bool quoted = false;
    char quote = 0;
    for (std::size_t i = open + 1; i < close; ++i) {
        char c = sql[i];
        // Commas and parentheses inside quotes are plain text. A doubled quote, as in 'it''s',
        // closes and reopens at once, so it needs no case of its own.
        if (quoted) {
            if (c == quote) quoted = false;
        } else if (c == '"' || c == '\'') {
            quoted = true;
            quote = c;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            // Depth keeps PRIMARY KEY ("a", "b") in one piece: its comma is met at depth 1, and
            // only those at depth 0 split.
            --depth;
        } else if (c == ',' && depth == 0) {
            items.push_back(text::trim(current));
            current.clear();
            continue;
        }
        current += c;
    }
    // No comma follows the last item, so it is added after the loop.
    items.push_back(text::trim(current));
    // ALTER TABLE ADD COLUMN appends at the end, while a new table has the column in its declared
    // place. Sorting makes both give the same list.
    std::sort(items.begin(), items.end());
    return items;
}

}  // namespace

RawFile::RawFile(const std::filesystem::path& path) {
    sqlite3* db = nullptr;
    int rc = sqlite3_open(path.c_str(), &db);
    // SQLite usually hands back a handle even when opening fails, and it must be closed. Handing
    // it to _db first ensures that when the constructor throws; the message is copied into the
    // exception before that.
    _db.reset(db);
    if (rc != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(db));
}

// Goes through query so that the statement is stepped to its end; any rows are dropped.
void RawFile::exec(std::string_view sql, const std::vector<SqlValue>& args) { query(sql, args); }

std::vector<std::vector<SqlValue>> RawFile::query(std::string_view sql, const std::vector<SqlValue>& args) {
    SqliteStatement statement(_db.get(), sql);
    statement.bindAll(args);
    std::vector<std::vector<SqlValue>> rows;
    while (statement.step()) {
        std::vector<SqlValue> row;
        for (int i = 0; i < statement.columnCount(); ++i) row.push_back(statement.column(i));
        rows.push_back(std::move(row));
    }
    return rows;
}

// Reads the first column of the first row. No row is an error rather than 0, and a value of
// another type, null included, makes std::get throw.
std::int64_t RawFile::queryInt(std::string_view sql, const std::vector<SqlValue>& args) {
    auto rows = query(sql, args);
    if (rows.empty() || rows.front().empty()) throw std::runtime_error("No row from " + std::string(sql));
    return std::get<std::int64_t>(rows.front().front());
}

// Expects a file without these tables. Everything happens in one transaction, so if a statement
// throws, nothing is committed and closing the connection rolls it back. Tables come first, then
// the indexes and triggers that need them, then the first row and the version number.
void createLegacySchema(RawFile& file, int version) {
    // Only the descriptors are read; the connection is never opened.
    AppDatabase layout(openInMemoryConnection());
    file.exec("BEGIN");
    for (const auto& entity : layout.allSchemaEntities()) {
        const auto* table = std::get_if<const TableInfo*>(&entity);
        if (!table) continue;
        if (introducedAt((*table)->sqlName(), "") > version) continue;
        file.exec(legacyCreate(**table, version));
    }
    // score_tags gave way to song_tags at version 13, so a layout has one or the other.
    if (version < 13) {
        file.exec(
            "CREATE TABLE \"score_tags\" (\"score_id\" INTEGER NOT NULL REFERENCES scores (id) ON DELETE CASCADE, "
            "\"tag_id\" INTEGER NOT NULL REFERENCES tags (id) ON DELETE CASCADE, PRIMARY KEY (\"score_id\", "
            "\"tag_id\"))");
    }
    // The media links of single versions existed from 2 to 12; from 13 on, song_media_links takes
    // their place.
    if (version >= 2 && version < 13) {
        file.exec(
            "CREATE TABLE score_media_links (\"id\" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "
            "\"score_id\" INTEGER NOT NULL REFERENCES scores (id) ON DELETE CASCADE, \"kind\" TEXT NOT NULL, "
            "\"url\" TEXT NOT NULL, \"label\" TEXT NULL, \"position\" INTEGER NOT NULL DEFAULT 0, "
            "\"created_at\" TEXT NOT NULL)");
        file.exec("CREATE INDEX idx_score_media_links_score_id ON score_media_links (score_id)");
    }
    // A second pass over the same entities, since an index can be created only once its table
    // exists. At version 21 idx_songs_live (22) is skipped; at 22 it is created.
    for (const auto& entity : layout.allSchemaEntities()) {
        const auto* index = std::get_if<const IndexDefinition*>(&entity);
        if (!index) continue;
        for (const auto& [name, since] : kIndexIntroductions) {
            if (name == (*index)->name && since <= version) file.exec((*index)->createStatement);
        }
    }
    if (version >= 23) {
        for (std::string statement : syncChangeTriggerStatements()) {
            // Before 26 the setlists update trigger did not watch lyrics_only.
            if (version < 26 && statement.find("sync_dirty_setlists_au") != std::string::npos) {
                // The column itself came in at 26, so older setlists lack it. The search text must
                // match the trigger's column list exactly, comma and space included, or nothing is
                // removed.
                statement = text::replaceAll(statement, ", lyrics_only", "");
            }
            file.exec(statement);
        }
    }
    // Collection 1 is what collection_id falls back to, so songs added later need this row to
    // refer to.
    if (version >= 16) {
        file.exec(
            "INSERT INTO collections (id, uuid, name, numbered, position, created_at, updated_at) "
            "VALUES (1, ?, NULL, 0, 0, '2020-01-01T00:00:00.000Z', '2020-01-01T00:00:00.000Z')",
            {std::string(AppDatabase::kDefaultCollectionUuid)});
    }
    file.exec("PRAGMA user_version = " + std::to_string(version));
    file.exec("COMMIT");
}

// Gives one line per schema object, such as table|t|t|"a" TEXT; "b" TEXT; for a table declared
// with b before a. Tables are compared item by item, while indexes and triggers must match to the
// letter, spaces included.
std::vector<std::string> schemaShape(RawFile& file) {
    std::vector<std::string> shape;
    for (const auto& row : file.query("SELECT type, name, tbl_name, sql FROM sqlite_master")) {
        std::string type = std::get<std::string>(row[0]);
        std::string entry = type + "|" + std::get<std::string>(row[1]) + "|" + std::get<std::string>(row[2]) + "|";
        // Indexes that SQLite makes by itself for UNIQUE and PRIMARY KEY have no SQL text.
        if (isNull(row[3])) {
            entry += "NULL";
        } else if (type == "table") {
            for (const auto& item : tableItems(std::get<std::string>(row[3]))) entry += item + "; ";
        } else {
            entry += std::get<std::string>(row[3]);
        }
        shape.push_back(entry);
    }
    // sqlite_master tends to follow the order of creation, which differs between a migrated file
    // and a new one.
    std::sort(shape.begin(), shape.end());
    return shape;
}

}  // namespace bramet::test
