/*
 * Each device is a real library database on its own folder, with a blob store and a LocalSyncCycle
 * built on top of it. The helpers go through db, and those that need the cycle or the blobs run
 * them inside a database session and wait with get() before returning. Hand-written rows and sync
 * steps therefore follow each other in the order the test calls them. Time comes from the public
 * field now, which the cycle reads through a callback.
 */
#pragma once

// One device of the sync cycle tests: its own data folder (library and blob
// folder), a wall clock the test moves, a local sync cycle over them, and
// the rows of the library written by hand with the change triggers live.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/data/database_test_support.hpp"
#include "features/sync/data/file_blob_store.hpp"
#include "features/sync/data/library_snapshot_reader.hpp"
#include "features/sync/data/local_sync_cycle.hpp"
#include "features/sync/data/sync_local_state_store.hpp"
#include "features/sync/data/sync_shadow_store.hpp"
#include "features/sync/domain/sync_state_codec.hpp"

namespace bramet::test {

// The clock stands at this value until a test changes now, so times taken from it are the same on
// each run.
inline constexpr std::int64_t kCycleStartMillis = 1'750'000'000'000;

class CycleDevice {
public:
    explicit CycleDevice(std::string node, LocalSyncCycleOptions options = {})
        : name(std::move(node)), dataFolder(folder.path()), _options(std::move(options)) {
        open();
        // The marks of the opening (the default collection) are not edits.
        exec("DELETE FROM sync_dirty");
    }
    // A device on a data folder made before (by another process, say).
    CycleDevice(std::string node, std::filesystem::path existing, LocalSyncCycleOptions options)
        : name(std::move(node)), dataFolder(std::move(existing)), _options(std::move(options)) {
        // Unlike the other constructor, this one leaves sync_dirty alone, so marks already in the
        // folder's library are still there.
        open();
    }

    // Closes and opens the library again, as after a restart.
    void reopen() {
        // Dependents go first: the cycle was built from the blob store and the database, and the
        // blob store holds a lookup made from the database. The old database is dropped before
        // open() makes another on the same folder. The clock and the options carry over.
        cycle.reset();
        blobs.reset();
        db.reset();
        open();
    }

    void exec(const std::string& sql, std::vector<SqlValue> args = {}) { execute(*db, sql, std::move(args)); }
    // The insert and the id lookup share one session, so the id belongs to this row and not to a
    // later insert.
    std::int64_t insert(const std::string& sql, std::vector<SqlValue> args = {}) {
        return db->run([&](DatabaseSession& s) {
                     s.execute(sql, args);
                     return s.lastInsertRowId();
                 })
            .get();
    }
    std::int64_t number(const std::string& sql, std::vector<SqlValue> args = {}) { return count(*db, sql, std::move(args)); }
    // Gives the first column of the first row as text. The two markers tell a missing row from a
    // stored NULL, and an integer comes back in decimal, so 1 reads as "1". A real or a blob makes
    // std::get throw, so convert such a value in the SQL.
    std::string text(const std::string& sql, std::vector<SqlValue> args = {}) {
        auto r = rows(*db, sql, std::move(args));
        if (r.empty()) return "<no row>";
        const auto& v = r.front().at(std::size_t{0});
        if (std::holds_alternative<SqlNull>(v)) return "<null>";
        if (auto* i = std::get_if<std::int64_t>(&v)) return std::to_string(*i);
        return std::get<std::string>(v);
    }

    void run() {
        db->run([&](DatabaseSession& s) { cycle->runIn(s); }).get();
    }
    SyncState merge(const SyncState& remote, MergeRemoteOptions options = {}) {
        return db->run([&](DatabaseSession& s) { return cycle->mergeRemoteIn(s, remote, options); }).get();
    }
    LibrarySnapshot read() {
        return db->run([&](DatabaseSession& s) { return LibrarySnapshotReader(s, *blobs).read(); }).get();
    }
    SyncState shadow() {
        return db->run([&](DatabaseSession& s) { return SyncShadowStore().loadAll(s); }).get();
    }
    // This device's state file as another device downloads it.
    std::string stateText() {
        return db->run([&](DatabaseSession& s) { return SyncShadowStore().assembleText(s, std::nullopt); }).get();
    }
    SyncLocalState localState() {
        return db->run([&](DatabaseSession& s) { return SyncLocalStateStore::load(s); }).get();
    }
    std::int64_t marks() { return number("SELECT COUNT(*) FROM sync_dirty"); }
    // SQLite answers with the single row "ok" when it finds no problem; otherwise this gives the
    // first problem it lists.
    std::string integrity() { return text("PRAGMA integrity_check"); }

    // Every table the cycle writes, to tell that nothing changed.
    std::string dump() {
        // Meant for comparing two dumps as strings. It covers tables only: a file added to or lost
        // from the blob folder does not show.
        std::string out;
        // The list is kept by hand, so a table missing here can change without the dump showing
        // it.
        for (const char* table :
             {"collections", "songs", "scores", "tags", "song_tags", "score_settings", "song_media_links", "setlists",
              "setlist_items", "setlist_tags", "setlist_tag_links", "annotations", "sync_dirty", "sync_trigger_mute",
              "sync_local_state", "sync_shadow_rows", "sync_shadow_refs", "play_sessions"}) {
            out += std::string(table) + ":";
            for (const auto& row : rows(*db, std::string("SELECT * FROM ") + table + " ORDER BY 1")) {
                for (std::size_t i = 0; i < row.size(); ++i) out += describeSqlValue(row.at(i)) + "|";
                out += "\n";
            }
        }
        return out;
    }

    // Library rows, with fixed times; each gives the new id.
    std::int64_t song(const std::string& uuid, const std::string& title = "Song", std::int64_t collectionId = 1) {
        // Both times are literals, so moving now does not make a hand-written row look newer.
        return insert("INSERT INTO songs (uuid, title, created_at, updated_at, collection_id) "
                      "VALUES (?, ?, '2025-01-01T00:00:00.000Z', '2025-01-01T00:00:00.000Z', ?)",
                      {uuid, title, collectionId});
    }
    std::int64_t textScore(const std::string& uuid, std::int64_t songId, const std::string& text = "{title: x}") {
        return insert("INSERT INTO scores (uuid, song_id, content_type, text_raw_chord_pro, created_at, updated_at) "
                      "VALUES (?, ?, 'text', ?, '2025-01-01T00:00:00.000Z', '2025-01-01T00:00:00.000Z')",
                      {uuid, songId, text});
    }
    std::int64_t tag(const std::string& uuid, const std::string& name = "Tag") {
        return insert("INSERT INTO tags (uuid, name, color_index) VALUES (?, ?, 3)", {uuid, name});
    }
    void songTag(std::int64_t songId, std::int64_t tagId) {
        exec("INSERT INTO song_tags (song_id, tag_id) VALUES (?, ?)", {songId, tagId});
    }
    std::int64_t setlist(const std::string& uuid, const std::string& name = "List") {
        return insert("INSERT INTO setlists (uuid, name, is_archived, created_at, updated_at) "
                      "VALUES (?, ?, 0, '2025-01-01T00:00:00.000Z', '2025-01-01T00:00:00.000Z')",
                      {uuid, name});
    }
    std::int64_t item(const std::string& uuid, std::int64_t setlistId, std::int64_t scoreId, int order) {
        return insert("INSERT INTO setlist_items (uuid, setlist_id, score_id, sort_order) VALUES (?, ?, ?, ?)",
                      {uuid, setlistId, scoreId, static_cast<std::int64_t>(order)});
    }
    // A table name cannot be a bound parameter, so it is joined into the SQL while the uuid is
    // bound.
    std::int64_t idOf(const std::string& table, const std::string& uuid) {
        return number("SELECT id FROM " + table + " WHERE uuid = ?", {uuid});
    }

    std::string name;
    std::int64_t now = kCycleStartMillis;
    // Must stay declared before dataFolder: members are initialised in declaration order, and the
    // first constructor reads folder.path() for it. It is also destroyed after db, blobs and
    // cycle.
    TempDir folder;
    std::filesystem::path dataFolder;
    std::unique_ptr<AppDatabase> db;
    std::unique_ptr<FileBlobStore> blobs;
    std::unique_ptr<LocalSyncCycle> cycle;

private:
    void open() {
        // The order matters: the blob store's text lookup needs the database, and the cycle needs
        // both.
        db = std::make_unique<AppDatabase>(openDatabaseConnection(dataFolder));
        blobs = std::make_unique<FileBlobStore>(dataFolder / "sync_blobs", FileBlobStore::scoreTextLookup(*db));
        // The callback captures this and reads now at each call, so a changed clock reaches a
        // cycle that is already open. It also ties the cycle to this object's address, so a device
        // must not be moved.
        cycle = std::make_unique<LocalSyncCycle>(*blobs, *db, name, [this] { return now; }, _options);
    }

    LocalSyncCycleOptions _options;
};

}  // namespace bramet::test
