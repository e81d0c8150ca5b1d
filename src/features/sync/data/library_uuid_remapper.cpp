/*
 * Renames library rows in place by uuid and reports which uuids are in use. One list of kinds and
 * tables drives both tasks. Row ids stay as they are, so links kept by row id need no change; only
 * columns that keep a uuid as text have to follow.
 */
#include "features/sync/data/library_uuid_remapper.hpp"

#include <array>
#include <utility>

#include "core/data/database/app_database.hpp"
#include "core/data/database/database_session.hpp"
#include "core/data/database/row_view.hpp"

namespace bramet {

namespace {

// A kind added here can be renamed and is scanned by takenUuids at once, but text columns that
// name its uuids need their own branch in apply.
constexpr std::array<std::pair<std::string_view, const char*>, 7> kUuidRemapTables{{
    {"collection", "collections"},
    {"song", "songs"},
    {"score", "scores"},
    {"tag", "tags"},
    {"setlist_tag", "setlist_tags"},
    {"setlist", "setlists"},
    {"setlist_item", "setlist_items"},
}};

}  // namespace

const char* LibraryUuidRemapper::tableOf(std::string_view kind) {
    for (const auto& [k, table] : kUuidRemapTables) {
        if (k == kind) return table;
    }
    return nullptr;
}

RowIdSet LibraryUuidRemapper::takenUuids() {
    RowIdSet taken;
    for (const auto& [kind, table] : kUuidRemapTables) {
        const std::string kindName(kind);
        _session.forEachRow(std::string("SELECT uuid FROM ") + table, {}, [&](const RowView& row) {
            // The kind is part of the entry, so one uuid used by two kinds gives two entries. A
            // null uuid is passed over.
            if (auto uuid = row.textView(0)) taken.insert(RowId(kindName, std::string(*uuid)));
        });
    }
    return taken;
}

void LibraryUuidRemapper::text(std::string_view table, std::string_view column, const std::string& from,
                               const std::string& to) {
    _session.execute("UPDATE " + std::string(table) + " SET " + std::string(column) + " = ? WHERE " +
                         std::string(column) + " = ?",
                     {to, from}, TableSet{std::string(table)});
}

std::int64_t LibraryUuidRemapper::apply(const JoinPlan& plan) {
    std::int64_t renamed = 0;
    for (const auto& kind : plan.kinds()) {
        const char* table = tableOf(kind);
        if (!table) throw StateError("Il tipo '" + kind + "' non ha una tabella da rinominare");
        for (const auto& [from, to] : plan.renamesOf(kind)) {
            renamed += _session.execute(std::string("UPDATE ") + table + " SET uuid = ? WHERE uuid = ?", {to, from},
                                        TableSet{std::string(table)});
            // These columns keep the uuid itself, so without this step they would go on naming a
            // uuid that no row has any more.
            if (kind == "score") {
                text("play_sessions", "score_uuid", from, to);
            } else if (kind == "setlist") {
                text("play_sessions", "setlist_uuid", from, to);
            } else if (kind == "collection") {
                text("app_settings", "current_collection_uuid", from, to);
            }
        }
    }
    return renamed;
}

}  // namespace bramet
