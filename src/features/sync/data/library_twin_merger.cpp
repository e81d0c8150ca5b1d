/*
 * Carries out loser-to-winner pairs as plain SQL on the library tables. The plan is walked one
 * kind at a time: each uuid pair is turned into row ids, the moves for that kind run, and the soft
 * delete of the loser comes last. References kept as row ids are rewritten with the ids, while
 * columns that keep a uuid as text are rewritten by value. The steps share only the session and
 * the running count of soft-deletes.
 */
#include "features/sync/data/library_twin_merger.hpp"

#include <set>
#include <string>
#include <vector>

#include "core/data/database/database_session.hpp"
#include "core/data/database/date_time_codec.hpp"
#include "core/data/database/row_view.hpp"

namespace bramet {

// Finds soft-deleted rows too, as the query does not filter on deleted_at, so a loser deleted
// earlier still has its belongings moved. The table name is joined into the SQL and must be a
// literal from the code; only the uuid is bound.
std::optional<std::int64_t> LibraryTwinMerger::idOf(const char* table, const std::string& uuid) {
    std::optional<std::int64_t> id;
    _session.forEachRow(std::string("SELECT id FROM ") + table + " WHERE uuid = ?", {uuid},
                        [&](const RowView& row) { id = row.required<std::int64_t>(0, table, "id"); });
    return id;
}

void LibraryTwinMerger::text(std::string_view table, std::string_view column, const std::string& from,
                             const std::string& to) {
    // SQL cannot bind table or column names, so both are joined in and must come from literals.
    // The match is by value: every row that holds the old uuid changes.
    _session.execute("UPDATE " + std::string(table) + " SET " + std::string(column) + " = ? WHERE " +
                         std::string(column) + " = ?",
                     {to, from}, TableSet{std::string(table)});
}

void LibraryTwinMerger::moveSongTags(std::int64_t loser, std::int64_t winner) {
    // The copy has to run before the delete, since it reads the loser's rows. OR IGNORE passes
    // over a pair that the table's uniqueness rejects: loser tags 1 and 2 with winner tags 2 and 3
    // leave the winner with 1, 2 and 3.
    _session.execute("INSERT OR IGNORE INTO song_tags (song_id, tag_id) SELECT ?, tag_id FROM song_tags WHERE song_id = ?",
                     {winner, loser});
    _session.execute("DELETE FROM song_tags WHERE song_id = ?", {loser});
}

void LibraryTwinMerger::moveMediaLinks(std::int64_t loser, std::int64_t winner) {
    // Keys are compared exactly: kind name, NUL, url.
    std::set<std::string> keys;
    const auto keyOf = [](std::string_view kind, std::string_view url) {
        std::string key(kind);
        // Without the separator, kind "ab" with url "c" and kind "a" with url "bc" would give the
        // same key.
        key.push_back('\0');
        key.append(url);
        return key;
    };
    _session.forEachRow("SELECT kind, url FROM song_media_links WHERE song_id = ?", {winner}, [&](const RowView& row) {
        keys.insert(keyOf(row.textView(0).value_or(""), row.textView(1).value_or("")));
    });
    // The loser's links are collected first and changed afterwards, so no row is updated or
    // deleted while the query still walks the table.
    std::vector<std::pair<std::int64_t, std::string>> links;
    _session.forEachRow("SELECT id, kind, url FROM song_media_links WHERE song_id = ? ORDER BY id", {loser},
                        [&](const RowView& row) {
                            links.emplace_back(row.required<std::int64_t>(0, "song_media_links", "id"),
                                               keyOf(row.textView(1).value_or(""), row.textView(2).value_or("")));
                        });
    for (const auto& [id, key] : links) {
        // Inserting also records the loser's own keys, so doubles within the loser collapse to the
        // lowest id. If the winner has url u1 and the loser has u1 (id 5), u2 (id 6) and u2 (id
        // 7), all of one kind, then 5 and 7 are deleted and 6 moves.
        if (!keys.insert(key).second) {
            _session.execute("DELETE FROM song_media_links WHERE id = ?", {id});
        } else {
            _session.execute("UPDATE song_media_links SET song_id = ? WHERE id = ?", {winner, id});
        }
    }
}

// The loser's tombstone would hide what the user made on it: its ink, its
// listen cues and its viewer settings go to the winner when the winner has
// none of its own.
void LibraryTwinMerger::moveVersionKeepsakes(std::int64_t loser, std::int64_t winner) {
    // All or nothing: one annotation on the winner is enough to leave all of the loser's where
    // they are, so two sets of ink never mix.
    _session.execute("UPDATE annotations SET score_id = ? WHERE score_id = ? AND NOT EXISTS "
                     "(SELECT 1 FROM annotations WHERE score_id = ?)",
                     {winner, loser, winner});
    _session.execute("UPDATE score_settings SET score_id = ? WHERE score_id = ? AND NOT EXISTS "
                     "(SELECT 1 FROM score_settings WHERE score_id = ?)",
                     {winner, loser, winner});
    // Decided for each media url: with winner cues for a and loser cues for a and b, only those
    // for b move.
    _session.execute("UPDATE listen_cues SET score_id = ? WHERE score_id = ? AND media_url NOT IN "
                     "(SELECT media_url FROM listen_cues WHERE score_id = ?)",
                     {winner, loser, winner});
}

std::int64_t LibraryTwinMerger::apply(const TwinMergePlan& plan, const DateTime& at) {
    const std::string time = dateTimeToSql(at);
    std::int64_t deleted = 0;
    // The deleted_at test keeps the time of an earlier deletion and makes such a row count as 0.
    // The flag picks both the SQL and the bound values, which must agree in number and order.
    const auto softDelete = [&](const char* table, std::int64_t id, bool hasUpdatedAt) {
        deleted += _session.execute(std::string("UPDATE ") + table +
                                        (hasUpdatedAt ? " SET updated_at = ?, deleted_at = ?" : " SET deleted_at = ?") +
                                        " WHERE id = ? AND deleted_at IS NULL",
                                    hasUpdatedAt ? std::vector<SqlValue>{time, time, id} : std::vector<SqlValue>{time, id});
    };
    const auto each = [&](std::string_view kind, const char* table, auto&& step) {
        for (const auto& [loserUuid, winnerUuid] : plan.mergesOf(kind)) {
            const auto loser = idOf(table, loserUuid);
            const auto winner = idOf(table, winnerUuid);
            if (!loser || !winner) continue;
            step(*loser, *winner, loserUuid, winnerUuid);
        }
    };
    each("collection", "collections", [&](std::int64_t l, std::int64_t w, const std::string& lu, const std::string& wu) {
        // Songs and setlists move whether or not they are soft-deleted, so none stays behind on
        // the loser collection.
        _session.execute("UPDATE songs SET collection_id = ? WHERE collection_id = ?", {w, l});
        _session.execute("UPDATE setlists SET collection_id = ? WHERE collection_id = ?", {w, l});
        text("app_settings", "current_collection_uuid", lu, wu);
        softDelete("collections", l, true);
    });
    each("tag", "tags", [&](std::int64_t l, std::int64_t w, const std::string&, const std::string&) {
        _session.execute("INSERT OR IGNORE INTO song_tags (song_id, tag_id) SELECT song_id, ? FROM song_tags WHERE tag_id = ?",
                         {w, l});
        _session.execute("DELETE FROM song_tags WHERE tag_id = ?", {l});
        softDelete("tags", l, false);
    });
    each("setlist_tag", "setlist_tags", [&](std::int64_t l, std::int64_t w, const std::string&, const std::string&) {
        _session.execute("INSERT OR IGNORE INTO setlist_tag_links (setlist_id, tag_id) SELECT setlist_id, ? FROM "
                         "setlist_tag_links WHERE tag_id = ?",
                         {w, l});
        _session.execute("DELETE FROM setlist_tag_links WHERE tag_id = ?", {l});
        softDelete("setlist_tags", l, false);
    });
    each("score", "scores", [&](std::int64_t l, std::int64_t w, const std::string& lu, const std::string& wu) {
        _session.execute("UPDATE setlist_items SET score_id = ? WHERE score_id = ?", {w, l});
        text("play_sessions", "score_uuid", lu, wu);
        moveVersionKeepsakes(l, w);
        softDelete("scores", l, true);
    });
    each("song", "songs", [&](std::int64_t l, std::int64_t w, const std::string&, const std::string&) {
        moveSongTags(l, w);
        moveMediaLinks(l, w);
        // Scores were folded before songs, so a loser version is already soft-deleted here and
        // stays with the loser song; only live versions move.
        _session.execute("UPDATE scores SET song_id = ? WHERE song_id = ? AND deleted_at IS NULL", {w, l});
        softDelete("songs", l, true);
    });
    // Tag links and play sessions move to the winner; the loser's setlist_items rows are not
    // touched here.
    each("setlist", "setlists", [&](std::int64_t l, std::int64_t w, const std::string& lu, const std::string& wu) {
        _session.execute("INSERT OR IGNORE INTO setlist_tag_links (setlist_id, tag_id) SELECT ?, tag_id FROM "
                         "setlist_tag_links WHERE setlist_id = ?",
                         {w, l});
        _session.execute("DELETE FROM setlist_tag_links WHERE setlist_id = ?", {l});
        text("play_sessions", "setlist_uuid", lu, wu);
        softDelete("setlists", l, true);
    });
    return deleted;
}

}  // namespace bramet
