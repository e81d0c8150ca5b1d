#pragma once

// The statements of one connection, run on that connection's worker thread
// (worker thread only). Writes through the typed operations are checked
// against the table's descriptor before any SQL is issued. Every row change
// (also by triggers and cascades) is collected per statement; the changed
// tables are published after the transaction commits (or after a statement
// outside a transaction), only when a row changed, and dropped on rollback.

#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <memory>
#include <vector>

#include "core/data/database/row_view.hpp"
#include "core/data/database/sql_value.hpp"
#include "core/data/database/sqlite_handles.hpp"
#include "core/data/database/table_info.hpp"

namespace bramet {

using TableSet = std::set<std::string, std::less<>>;

enum class InsertMode { insert, insertOrReplace, insertOrIgnore, insertOrAbort, insertOrFail, insertOrRollback };

class Batch;

// Refuses a form the table cannot take. The form's text (every value of it)
// serves only the message of a refusal, so a write that goes in never builds it.
template <typename Form>
void checkWriteOf(const TableInfo& table, const ColumnMap& map, bool inserting, const Form& form) {
    if (!table.validateIntegrity(map, inserting).empty()) table.checkWrite(map, inserting, form.toString());
}

class DatabaseSession {
public:
    using Publisher = std::function<void(const TableSet&)>;

    DatabaseSession(sqlite3* db, Publisher publisher);
    ~DatabaseSession();
    DatabaseSession(const DatabaseSession&) = delete;
    DatabaseSession& operator=(const DatabaseSession&) = delete;

    // Raw statements; arguments are always bound, never spliced into the text.
    std::vector<ResultRow> select(std::string_view sql, const std::vector<SqlValue>& args = {});
    // Runs a read and hands each row to `onRow` in place, without building
    // ResultRows (reads of thousands of rows). Refuses a statement that writes.
    void forEachRow(std::string_view sql, const std::vector<SqlValue>& args,
                    const std::function<void(const RowView&)>& onRow);
    // Runs one statement and gives the number of rows it changed. The tables
    // it changed are reported to the watchers; `reportTables`, when given,
    // replaces them (sent only when a row changed).
    std::int64_t execute(std::string_view sql, const std::vector<SqlValue>& args = {},
                         std::optional<TableSet> reportTables = std::nullopt);
    // A change notice of the app's own (for example a marker table name).
    void notifyUpdates(const TableSet& tables);
    std::int64_t lastInsertRowId() const { return sqlite3_last_insert_rowid(_db); }
    bool inTransaction() const { return sqlite3_get_autocommit(_db) == 0; }
    sqlite3* raw() const { return _db; }

    // All-or-nothing; nested calls become savepoints. Notices of the writes
    // inside go out once, after the outermost commit.
    template <typename F>
    auto transaction(F&& fn) -> std::invoke_result_t<F&> {
        begin();
        try {
            if constexpr (std::is_void_v<std::invoke_result_t<F&>>) {
                fn();
                commit();
            } else {
                auto result = fn();
                commit();
                return result;
            }
        } catch (...) {
            rollback();
            throw;
        }
    }

    // Typed reads: "SELECT * FROM table [WHERE where] [tail]".
    template <typename T>
    std::vector<typename T::Row> selectAll(const T& table, std::string_view where = {},
                                           const std::vector<SqlValue>& args = {}, std::string_view tail = {}) {
        return mapRows(table, selectSql(table, where, tail), args);
    }
    template <typename T>
    std::optional<typename T::Row> selectSingle(const T& table, std::string_view where,
                                                const std::vector<SqlValue>& args = {}) {
        auto rows = selectAll(table, where, args, "LIMIT 1");
        if (rows.empty()) return std::nullopt;
        return std::move(rows.front());
    }
    // Any query whose columns carry the table's column names.
    template <typename T>
    std::vector<typename T::Row> selectRowsOf(const T& table, std::string_view sql,
                                              const std::vector<SqlValue>& args = {},
                                              std::string_view prefix = {}) {
        return mapRows(table, sql, args, prefix);
    }

    // Inserts a companion or a row record; gives the new rowid.
    template <typename T, typename Form>
    std::int64_t insert(const T& table, const Form& form, InsertMode mode = InsertMode::insert) {
        const ColumnMap map = form.toColumns();
        checkWriteOf(table, map, true, form);
        return insertColumns(table, map, mode, {}, false);
    }
    // An insert that turns into an update on a conflict of `target` (the
    // primary key when empty). The update sets the proposed columns, or the
    // present values of `onConflict` when given.
    template <typename T, typename Form>
    void upsert(const T& table, const Form& form, std::vector<std::string_view> target = {},
                const typename T::Companion* onConflict = nullptr) {
        const ColumnMap proposed = form.toColumns();
        checkWriteOf(table, proposed, true, form);
        std::optional<ColumnMap> updateMap;
        if (onConflict) {
            updateMap = onConflict->toColumns();
            checkWriteOf(table, *updateMap, false, *onConflict);
        }
        upsertColumns(table, proposed, {}, std::move(target), updateMap ? &*updateMap : nullptr, {}, false);
    }
    // "UPDATE table SET <present values> WHERE where"; gives the changed row count.
    template <typename T>
    std::int64_t update(const T& table, const typename T::Companion& form, std::string_view where,
                        const std::vector<SqlValue>& args = {}) {
        const ColumnMap map = form.toColumns();
        checkWriteOf(table, map, false, form);
        return updateColumns(table, map, {}, where, args, false);
    }
    template <typename T>
    std::int64_t deleteWhere(const T& table, std::string_view where, const std::vector<SqlValue>& args = {}) {
        return deleteRows(table, where, args);
    }

    void runBatch(const Batch& batch);

    // Untyped cores of the operations above.
    std::int64_t insertColumns(const TableInfo& table, const ColumnMap& map, InsertMode mode,
                               const std::string& formText, bool check);
    void upsertColumns(const TableInfo& table, const ColumnMap& proposed, const std::string& proposedText,
                       std::vector<std::string_view> target, const ColumnMap* onConflict,
                       const std::string& onConflictText, bool check);
    std::int64_t updateColumns(const TableInfo& table, const ColumnMap& map, const std::string& formText,
                               std::string_view where, const std::vector<SqlValue>& args, bool check);
    std::int64_t deleteRows(const TableInfo& table, std::string_view where, const std::vector<SqlValue>& args);

private:
    using RowSink = std::function<void(ResultRow&)>;

    // Where the rows of a typed read go: `columnIndexes` holds the
    // statement's index of each column of the table, in the table's order.
    class RecordSink {
    public:
        // Before the first row: how many rows the statement gave last time.
        virtual void expect(std::size_t rows) = 0;
        virtual void add(const RowView& row, const int* columnIndexes) = 0;

    protected:
        ~RecordSink() = default;
    };

    // Each row becomes a record as it is read, its values read in place into
    // it: no row of values is built between SQLite and the record.
    template <typename T>
    std::vector<typename T::Row> mapRows(const T& table, std::string_view sql, const std::vector<SqlValue>& args,
                                         std::string_view prefix = {}) {
        struct Records final : RecordSink {
            const T& table;
            std::vector<typename T::Row> rows;
            explicit Records(const T& t) : table(t) {}
            void expect(std::size_t count) override { rows.reserve(count); }
            void add(const RowView& row, const int* at) override { rows.push_back(table.map(row, at)); }
        } records(table);
        readRecords(table, sql, args, prefix, records);
        // A read that gave far fewer rows than the one before keeps no spare room.
        if (records.rows.capacity() > 2 * records.rows.size() + 16) records.rows.shrink_to_fit();
        return std::move(records.rows);
    }
    // Runs a read of `table`'s columns (named as they are, or prefix + "." +
    // name) and hands every row to `sink`.
    void readRecords(const TableInfo& table, std::string_view sql, const std::vector<SqlValue>& args,
                     std::string_view prefix, RecordSink& sink);
    static std::string selectSql(const TableInfo& table, std::string_view where, std::string_view tail);

    std::int64_t run(std::string_view sql, const std::vector<SqlValue>& args, const std::optional<TableSet>& report,
                     const RowSink* onRow, std::string_view writtenTable = {});
    void begin();
    void commit();
    void rollback();
    void flushIfCommitted();

    static void onUpdate(void* self, int op, const char* database, const char* table, sqlite3_int64 rowid);
    static void onRollback(void* self);
    static int onAuthorize(void* self, int action, const char* table, const char*, const char*, const char*);

    // Prepared statements by SQL text; repositories repeat the same few.
    SqliteStatement& prepared(std::string_view sql) { return preparedEntry(sql).statement; }
    struct CachedStatement;
    CachedStatement& preparedEntry(std::string_view sql);

    sqlite3* _db;
    Publisher _publisher;
    struct CachedStatement {
        SqliteStatement statement;
        TableSet deletes;  // what the authorizer reported when it was prepared
        std::size_t rowsRead = 0;  // by its last typed read: the next one reserves as many
    };
    std::unordered_map<std::string, std::unique_ptr<CachedStatement>> _statements;
    TableSet _statementTables;  // changed by the statement running now
    TableSet _pending;          // changed in the open transaction
    TableSet _preparedDeletes;  // tables the statement being prepared deletes from
    std::vector<TableSet> _savepointSnapshots;
};

// Writes assembled ahead and run together in one transaction. Each write is
// checked when it is added, so one refused form stops the whole batch before
// any statement runs. Build on any thread; run on the worker.
class Batch {
public:
    template <typename T, typename Form>
    void insert(const T& table, const Form& form, InsertMode mode = InsertMode::insert) {
        auto map = form.toColumns();
        checkWriteOf(table, map, true, form);
        _ops.push_back([&table, map = std::move(map), mode](DatabaseSession& s) {
            s.insertColumns(table, map, mode, {}, false);
        });
    }
    template <typename T, typename Forms>
    void insertAll(const T& table, const Forms& forms, InsertMode mode = InsertMode::insert) {
        for (const auto& form : forms) insert(table, form, mode);
    }
    template <typename T, typename Form>
    void upsert(const T& table, const Form& form, std::vector<std::string_view> target = {}) {
        auto map = form.toColumns();
        checkWriteOf(table, map, true, form);
        _ops.push_back([&table, map = std::move(map), target = std::move(target)](DatabaseSession& s) {
            s.upsertColumns(table, map, {}, target, nullptr, {}, false);
        });
    }
    template <typename T>
    void update(const T& table, const typename T::Companion& form, std::string where,
                std::vector<SqlValue> args = {}) {
        auto map = form.toColumns();
        checkWriteOf(table, map, false, form);
        _ops.push_back([&table, map = std::move(map), where = std::move(where),
                        args = std::move(args)](DatabaseSession& s) {
            s.updateColumns(table, map, {}, where, args, false);
        });
    }
    template <typename T>
    void deleteWhere(const T& table, std::string where, std::vector<SqlValue> args = {}) {
        _ops.push_back([&table, where = std::move(where), args = std::move(args)](DatabaseSession& s) {
            s.deleteRows(table, where, args);
        });
    }
    // Out of line: the files that build batches would each compile its
    // std::function's handler otherwise.
    void execute(std::string sql, std::vector<SqlValue> args = {});

    std::size_t size() const { return _ops.size(); }

private:
    friend class DatabaseSession;
    std::vector<std::function<void(DatabaseSession&)>> _ops;
};

}  // namespace bramet
