/*
 * Builds the SQL text of triggers that note changed rows as (entity, uuid) pairs in sync_dirty. A
 * fixed list of specifications drives it: each yields an insert, a delete and an update trigger
 * with bodies from markStatement, and createSyncChangeTriggers hands the texts to the caller's
 * function in turn. Names are joined into the SQL unquoted, so the list must hold plain
 * identifiers.
 */
#include "core/data/database/sync_change_triggers.hpp"

namespace bramet {

namespace {

constexpr std::string_view kNotMuted = "NOT EXISTS (SELECT 1 FROM sync_trigger_mute)";

// `ref` is NEW or OLD. For score_settings and NEW the inner query reads uuid from scores WHERE id
// = NEW.score_id; if that parent row is already gone, nothing is marked. parentColumn is read
// unchecked whenever parentTable is set, so a specification needs both or neither.
std::string markStatement(const SyncTriggerSpec& spec, std::string_view ref) {
    std::string selection;
    if (spec.parentTable) {
        selection = "SELECT '" + std::string(spec.entity) + "' AS e, uuid AS u FROM " + std::string(*spec.parentTable) +
                    " WHERE id = " + std::string(ref) + "." + std::string(*spec.parentColumn);
    } else {
        selection = "SELECT '" + std::string(spec.entity) + "' AS e, " + std::string(ref) + ".uuid AS u";
    }
    // A pair already waiting is not added again, so many edits of one song leave one mark.
    return "INSERT INTO sync_dirty (entity, uuid) SELECT e, u FROM (" + selection +
           ") WHERE NOT EXISTS (SELECT 1 FROM sync_dirty d WHERE d.entity = e AND d.uuid = u);";
}

}  // namespace

// softDeletion may be true only for a table with a deleted_at column, and watchedColumns may not
// be empty, or the trigger texts are not valid SQL.
const std::vector<SyncTriggerSpec>& syncTriggerSpecs() {
    static const std::vector<SyncTriggerSpec> specs{
        {"collections", "collection", std::nullopt, std::nullopt, true,
         {"uuid", "deleted_at", "name", "numbered", "position", "created_at"}},
        {"songs", "song", std::nullopt, std::nullopt, true,
         {"uuid", "deleted_at", "title", "artist", "collection_id", "booklet_number", "rights_society", "ccli",
          "cover_art_path", "created_at"}},
        {"tags", "tag", std::nullopt, std::nullopt, true, {"uuid", "deleted_at", "name", "color_index"}},
        {"scores", "score", std::nullopt, std::nullopt, true,
         {"uuid", "deleted_at", "song_id", "version_label", "musical_key", "bpm", "content_type", "source_url",
          "pdf_remote_url", "instrument", "duration_sec", "time_signature", "notes", "created_at",
          "text_raw_chord_pro", "pdf_local_path"}},
        {"score_settings", "score", "scores", "score_id", false,
         {"score_id", "transpose_offset", "capo", "bpm", "preferred_accidentals", "chord_notation"}},
        {"song_tags", "song_links", "songs", "song_id", false, {"song_id", "tag_id"}},
        {"song_media_links", "song_links", "songs", "song_id", false,
         {"song_id", "kind", "url", "label", "position", "created_at"}},
        {"setlists", "setlist", std::nullopt, std::nullopt, true,
         {"uuid", "deleted_at", "name", "description", "date", "is_archived", "venue", "lyrics_only", "cover_path",
          "collection_id", "created_at"}},
        {"setlist_tags", "setlist_tag", std::nullopt, std::nullopt, true,
         {"uuid", "deleted_at", "name", "sort_order", "icon_name", "created_at"}},
        {"setlist_tag_links", "setlist_links", "setlists", "setlist_id", false, {"setlist_id", "tag_id"}},
        {"setlist_items", "setlist_item", std::nullopt, std::nullopt, false,
         {"uuid", "setlist_id", "score_id", "sort_order", "kind", "label", "duration_sec", "transposition", "capo",
          "bpm", "notes", "preferred_accidentals"}},
    };
    return specs;
}

std::vector<std::string> syncChangeTriggerStatements() {
    std::vector<std::string> statements;
    for (const auto& spec : syncTriggerSpecs()) {
        const std::string table(spec.table);
        // IF NOT EXISTS keeps a trigger that already has this name, so a changed specification
        // reaches an existing database only after the old trigger is dropped.
        const std::string prefix = "CREATE TRIGGER IF NOT EXISTS sync_dirty_" + table;
        statements.push_back(prefix + "_ai AFTER INSERT ON " + table + " WHEN " + std::string(kNotMuted) + " BEGIN " +
                             markStatement(spec, "NEW") + " END");
        // Removing a row whose deleted_at is already set makes no mark; setting deleted_at was
        // itself a watched update.
        statements.push_back(prefix + "_ad AFTER DELETE ON " + table + " WHEN " + std::string(kNotMuted) +
                             (spec.softDeletion ? " AND OLD.deleted_at IS NULL" : "") + " BEGIN " +
                             markStatement(spec, "OLD") + " END");
        std::string watched;
        for (auto column : spec.watchedColumns) {
            if (!watched.empty()) watched += ", ";
            watched += column;
        }
        // Both OLD and NEW are marked because the parent can change: moving a song_tags row from
        // song 3 to song 5 marks both songs. Without a move, the second insert finds the pair
        // present and adds nothing. Setting or clearing deleted_at still marks.
        statements.push_back(prefix + "_au AFTER UPDATE OF " + watched + " ON " + table + " WHEN " +
                             std::string(kNotMuted) +
                             (spec.softDeletion ? " AND NOT (OLD.deleted_at IS NOT NULL AND NEW.deleted_at IS NOT NULL)"
                                                : "") +
                             " BEGIN " + markStatement(spec, "OLD") + " " + markStatement(spec, "NEW") + " END");
    }
    return statements;
}

// No transaction is opened here: if the fifth statement fails, the first four triggers stay unless
// the caller rolls back.
void createSyncChangeTriggers(const std::function<void(const std::string&)>& runStatement) {
    for (const auto& statement : syncChangeTriggerStatements()) runStatement(statement);
}

}  // namespace bramet
