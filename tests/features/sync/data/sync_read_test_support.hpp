/*
 * Supplies a library database on which tests insert rows by hand, read them back through the sync
 * engine's reader, and carry the result into the shadow. SyncReadLibrary runs each operation as a
 * database job and waits for it, so calls take effect in the order they are written. Its blob keys
 * record what the reader asks for, and StatementTrace records the SQL behind a read. A typical
 * test inserts rows, calls syncShadow to set a baseline, changes something, and then looks at the
 * marks, their expansion or the closure.
 */
#pragma once

// Helpers of the library-reading tests: a library file with the app's
// schema, blob keys that count what they are asked, plain rows written as
// JSON, and the rows of the eleven tables inserted by hand.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/data/database_test_support.hpp"
#include "features/sync/data/library_blob_keys.hpp"
#include "features/sync/data/library_snapshot_reader.hpp"
#include "features/sync/data/sync_closure.hpp"
#include "features/sync/data/sync_shadow_store.hpp"
#include "features/sync/domain/stamp_local_changes.hpp"
#include "features/sync/domain/content_keys.hpp"
#include "features/sync/domain/json_reader.hpp"
#include "features/sync/domain/sync_view_test_support.hpp"

namespace bramet::test {

// Keys as the blob store gives them, counting the asks; texts are kept in
// the order they were handed over.
class CountingBlobKeys final : public LibraryBlobKeys {
public:
    // Counts the ask before looking at the file, so a missing file is counted too. A path that
    // cannot be opened, or that is a directory, has no key.
    std::optional<std::string> keyOfFile(const std::string& path) override {
        ++fileAsks;
        std::ifstream in(path, std::ios::binary);
        // Opening a directory as a stream succeeds on some platforms, so it needs its own test;
        // without it a directory would get the hash of no bytes.
        if (!in || std::filesystem::is_directory(path)) return std::nullopt;
        // The extra parentheses keep this from being parsed as a function declaration.
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return contentHash(bytes);
    }
    // The first argument plays no part in the key: equal texts get equal keys. Each call is
    // recorded, so a text asked twice appears twice.
    std::string keyOfText(std::string_view, std::string_view text) override {
        texts.emplace_back(text);
        return hashOfText(text);
    }

    // The counter and the texts grow over the life of the object; a test that measures one read
    // has to clear them or compare with the earlier values.
    int fileAsks = 0;
    std::vector<std::string> texts;
};

// A plain row from the JSON text of its fields.
inline PlainRow plainRowOf(std::string_view json, std::optional<std::string> content = std::nullopt) {
    return PlainRow(parseSyncJson(json).asMap(), std::move(content));
}

// The name and signature are the ones GoogleTest looks for when it prints a value, giving one line
// per row in a failure message.
inline void PrintTo(const PlainRowMap& rows, std::ostream* os) {
    for (const auto& [id, row] : rows) *os << "\n  " << id.toString() << ": " << row.toString();
}

// The statements a connection runs while the object lives, with the number
// of values each binds (SQLite's trace hook). Worker thread: make it inside
// the job that runs the statements.
class StatementTrace {
public:
    struct Statement {
        std::string sql;
        int parameters;
    };

    // SQLite keeps this object's address as the hook's context, so the object must stay where it
    // is; that is why copying is deleted. A connection has a single trace hook, so a second trace
    // on it would replace the first.
    explicit StatementTrace(sqlite3* db) : _db(db) { sqlite3_trace_v2(db, SQLITE_TRACE_STMT, &StatementTrace::onTrace, this); }
    // Clearing the hook before the object goes away keeps SQLite from calling into a dead address.
    ~StatementTrace() { sqlite3_trace_v2(_db, 0, nullptr, nullptr); }
    StatementTrace(const StatementTrace&) = delete;
    StatementTrace& operator=(const StatementTrace&) = delete;

    const std::vector<Statement>& statements() const { return _statements; }

private:
    static int onTrace(unsigned, void* self, void* statement, void*) {
        auto* stmt = static_cast<sqlite3_stmt*>(statement);
        // The SQL pointer belongs to the statement, so its text is copied into a string that
        // outlives it. It is the text as prepared, with placeholders rather than bound values.
        static_cast<StatementTrace*>(self)->_statements.push_back(
            Statement{sqlite3_sql(stmt), sqlite3_bind_parameter_count(stmt)});
        return 0;
    }

    sqlite3* _db;
    std::vector<Statement> _statements;
};

// The library file of a test and the reads of the sync engine on it.
class SyncReadLibrary {
public:
    explicit SyncReadLibrary(AppDatabase::Options options = {}) : db(file.openMain(std::move(options))) {}

    void exec(const std::string& sql, std::vector<SqlValue> args = {}) { execute(*db, sql, std::move(args)); }
    // Runs an INSERT and gives the new row's id.
    std::int64_t insert(const std::string& sql, std::vector<SqlValue> args = {}) {
        // The insert and the question for its id run in one job, so no other job's insert can come
        // between them. The captured references stay valid because get() waits.
        return db->run([&](DatabaseSession& s) {
                     s.execute(sql, args);
                     return s.lastInsertRowId();
                 })
            .get();
    }

    LibrarySnapshot read() {
        // The reader uses the key counters on the worker while the caller is blocked, so a test
        // may read them once this returns.
        return db->run([&](DatabaseSession& s) { return LibrarySnapshotReader(s, keys).read(); }).get();
    }
    PlainRowMap readRows(const RowIdSet& ids) {
        return db->run([&](DatabaseSession& s) { return LibrarySnapshotReader(s, keys).readRows(ids); }).get();
    }
    // The rows and the statements that read them.
    std::pair<PlainRowMap, std::vector<StatementTrace::Statement>> tracedReadRows(const RowIdSet& ids) {
        return db
            ->run([&](DatabaseSession& s) {
                // Made before the reader, so that statements run by its constructor would be
                // caught too. The list is copied into the pair before the trace is destroyed.
                StatementTrace trace(s.raw());
                auto rows = LibrarySnapshotReader(s, keys).readRows(ids);
                return std::make_pair(std::move(rows), trace.statements());
            })
            .get();
    }

    // Stamps the library into the shadow as a full pass of the local cycle
    // does, and clears the change marks.
    void syncShadow() {
        db->run([&](DatabaseSession& s) {
              // One transaction covers the new shadow and the cleared marks, so a failure part way
              // cannot leave marks deleted for changes the shadow never took in.
              s.transaction([&] {
                  const SyncShadowStore shadow;
                  const SyncState before = shadow.loadAll(s);
                  const LibrarySnapshot view = LibrarySnapshotReader(s, keys).read();
                  // The wall time is fixed at 2025-06-15T15:06:40Z for repeatable stamps. Because
                  // it never advances, a later pass is told apart from an earlier one only through
                  // lastStamp, which seeds the clock here and is saved back below.
                  HlcClock clock("device-a", lastStamp, [] { return std::int64_t{1'750'000'000'000}; });
                  const SyncState after = stampLocalChanges(before, view, brametSyncSchema(), clock);
                  lastStamp = clock.last();
                  shadow.replaceAll(s, after);
                  // From here on, dirtyMarks gives just the changes made after this pass.
                  s.execute("DELETE FROM sync_dirty");
              });
          })
            .get();
    }
    RowIdSet dirtyMarks() {
        return db->run([&](DatabaseSession& s) { return readDirtyMarks(s); }).get();
    }
    // Expansion reads the shadow kept in the database, so the result depends on whether syncShadow
    // ran before.
    RowIdSet expandMarks(const RowIdSet& marks) {
        return db->run([&](DatabaseSession& s) { return expandDirtyMarks(s, marks, SyncShadowStore()); }).get();
    }
    RowIdSet closure(const RowIdSet& seeds) {
        return db->run([&](DatabaseSession& s) { return computeClosure(s, seeds, SyncShadowStore()); }).get();
    }

    // Rows of the tables, with fixed times; each gives the new id.
    std::int64_t collection(const std::string& uuid, bool deleted = false) {
        return insert("INSERT INTO collections (uuid, name, numbered, position, created_at, updated_at, deleted_at) "
                      "VALUES (?, 'Band', 1, 2, '2025-01-01T00:00:00.000Z', '2025-01-01T00:00:00.000Z', ?)",
                      {uuid, deletedAt(deleted)});
    }
    // The default collection id is a plain 1, not a lookup; with several collections, pass the id
    // that collection() returned.
    std::int64_t song(const std::string& uuid, bool deleted = false, std::int64_t collectionId = 1) {
        return insert("INSERT INTO songs (uuid, title, created_at, updated_at, deleted_at, collection_id) "
                      "VALUES (?, 'Song', '2025-01-01T00:00:00.000Z', '2025-01-01T00:00:00.000Z', ?, ?)",
                      {uuid, deletedAt(deleted), collectionId});
    }
    // Passing nullopt stores NULL, which differs from an empty text, and the content type stays
    // 'text' either way.
    std::int64_t textScore(const std::string& uuid, std::int64_t songId, std::optional<std::string> text = "{title: x}",
                           bool deleted = false) {
        return insert("INSERT INTO scores (uuid, song_id, content_type, text_raw_chord_pro, created_at, updated_at, "
                      "deleted_at) VALUES (?, ?, 'text', ?, '2025-01-01T00:00:00.000Z', '2025-01-01T00:00:00.000Z', ?)",
                      {uuid, songId, text ? SqlValue(*text) : SqlValue(SqlNull{}), deletedAt(deleted)});
    }
    std::int64_t tag(const std::string& uuid, bool deleted = false) {
        return insert("INSERT INTO tags (uuid, name, color_index, deleted_at) VALUES (?, 'Tag', 3, ?)",
                      {uuid, deletedAt(deleted)});
    }
    void songTag(std::int64_t songId, std::int64_t tagId) {
        exec("INSERT INTO song_tags (song_id, tag_id) VALUES (?, ?)", {songId, tagId});
    }
    // Every link gets position 0, so the position cannot tell the links of one song apart.
    std::int64_t media(std::int64_t songId, const std::string& kind, const std::string& url,
                       std::optional<std::string> label = std::nullopt) {
        return insert("INSERT INTO song_media_links (song_id, kind, url, label, position, created_at) "
                      "VALUES (?, ?, ?, ?, 0, '2025-01-01T00:00:00.000Z')",
                      {songId, kind, url, label ? SqlValue(*label) : SqlValue(SqlNull{})});
    }
    std::int64_t setlist(const std::string& uuid, bool deleted = false, std::int64_t collectionId = 1) {
        return insert("INSERT INTO setlists (uuid, name, created_at, updated_at, deleted_at, collection_id) "
                      "VALUES (?, 'Gig', '2025-01-01T00:00:00.000Z', '2025-01-01T00:00:00.000Z', ?, ?)",
                      {uuid, deletedAt(deleted), collectionId});
    }
    // Without a score the column is NULL, but the kind is still 'song' unless the caller passes
    // another.
    std::int64_t item(const std::string& uuid, std::int64_t setlistId, std::optional<std::int64_t> scoreId,
                      std::int64_t sortOrder, const std::string& kind = "song") {
        return insert("INSERT INTO setlist_items (uuid, setlist_id, score_id, sort_order, kind) VALUES (?, ?, ?, ?, ?)",
                      {uuid, setlistId, scoreId ? SqlValue(*scoreId) : SqlValue(SqlNull{}), sortOrder, kind});
    }
    // Folders are rows of setlist_tags, a table apart from the tags that songs carry; folderLink
    // ties a setlist to one.
    std::int64_t folder(const std::string& uuid, const std::string& name, bool deleted = false) {
        return insert("INSERT INTO setlist_tags (uuid, name, created_at, deleted_at) "
                      "VALUES (?, ?, '2025-01-01T00:00:00.000Z', ?)",
                      {uuid, name, deletedAt(deleted)});
    }
    void folderLink(std::int64_t setlistId, std::int64_t folderId) {
        exec("INSERT INTO setlist_tag_links (setlist_id, tag_id) VALUES (?, ?)", {setlistId, folderId});
    }

    // A deleted row stays in its table with a fixed time later than its creation; a live one has
    // NULL.
    static SqlValue deletedAt(bool deleted) {
        return deleted ? SqlValue(std::string("2025-06-01T00:00:00.000Z")) : SqlValue(SqlNull{});
    }

    // Declared before the database because opening uses it, and destroyed after the connection for
    // the same reason.
    LibraryFile file;
    std::unique_ptr<AppDatabase> db;
    CountingBlobKeys keys;
    // Empty until the first syncShadow, then the clock's last stamp, carried from pass to pass.
    std::optional<Hlc> lastStamp;
};

}  // namespace bramet::test
