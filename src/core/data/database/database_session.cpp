/*
 * Runs SQL on one SQLite connection and tells a publisher which tables changed once no transaction
 * is open. Reads and writes share a cache of prepared statements, and the write helpers build
 * their SQL from a column map and end in run. SQLite's hooks note the tables a statement touches,
 * run gathers them in _pending, and flushIfCommitted hands them on. Nested begin calls become
 * savepoints, each with a copy of _pending to return to on rollback. The streaming reads skip this
 * bookkeeping and therefore refuse writes.
 */
#include "core/data/database/database_session.hpp"

#include <fmt/format.h>

#include <memory>
#include <variant>

#include "core/data/database/column_codec.hpp"
#include "core/data/database/sqlite_handles.hpp"

namespace bramet {

namespace {

std::string_view insertVerb(InsertMode mode) {
    switch (mode) {
        case InsertMode::insert: return "INSERT";
        case InsertMode::insertOrReplace: return "INSERT OR REPLACE";
        case InsertMode::insertOrIgnore: return "INSERT OR IGNORE";
        case InsertMode::insertOrAbort: return "INSERT OR ABORT";
        case InsertMode::insertOrFail: return "INSERT OR FAIL";
        case InsertMode::insertOrRollback: return "INSERT OR ROLLBACK";
    }
    // A value outside the cases above falls back to a plain INSERT.
    return "INSERT";
}

// Appends "?" for a bound value (collected in `args`) or the expression text.
void appendValue(std::string& sql, std::vector<SqlValue>& args, const ColumnValue& value) {
    if (const auto* plain = std::get_if<SqlValue>(&value)) {
        sql += '?';
        args.push_back(*plain);
    } else {
        // Expression text goes into the SQL as written and adds nothing to args; the parentheses
        // keep something like a + 1 together as one value.
        sql += '(' + std::get<SqlExpression>(value).sql + ')';
    }
}

}  // namespace

// SQLite keeps the raw this pointer for the three hooks, so the session must stay at one address
// while they are set. A connection has a single slot for each hook, so a second session on it
// would take them over.
DatabaseSession::DatabaseSession(sqlite3* db, Publisher publisher) : _db(db), _publisher(std::move(publisher)) {
    sqlite3_update_hook(_db, &DatabaseSession::onUpdate, this);
    sqlite3_rollback_hook(_db, &DatabaseSession::onRollback, this);
    sqlite3_set_authorizer(_db, &DatabaseSession::onAuthorize, this);
}

// The connection must still be open here, both for these calls and for the cached statements,
// which are destroyed after this body. DatabaseConnection therefore resets its session before its
// handle.
DatabaseSession::~DatabaseSession() {
    sqlite3_update_hook(_db, nullptr, nullptr);
    sqlite3_rollback_hook(_db, nullptr, nullptr);
    sqlite3_set_authorizer(_db, nullptr, nullptr);
}

// SQLite calls this once per row written, so an update of 500 rows adds the same name 500 times
// and the set keeps one. A hook must not use the connection, so the name is only noted for run to
// pick up.
void DatabaseSession::onUpdate(void* self, int, const char*, const char* table, sqlite3_int64) {
    static_cast<DatabaseSession*>(self)->_statementTables.emplace(table);
}

// Called while a statement is compiled, not while it runs. SQLITE_OK lets every action through;
// deletes are noted because run needs them where the update hook stays silent.
int DatabaseSession::onAuthorize(void* self, int action, const char* table, const char*, const char*, const char*) {
    if (action == SQLITE_DELETE && table) static_cast<DatabaseSession*>(self)->_preparedDeletes.emplace(table);
    return SQLITE_OK;
}

// Also covers a transaction that SQLite ends by itself, so the tables of undone changes are
// dropped unpublished. The savepoint copies stay until begin or rollback finds no open
// transaction.
void DatabaseSession::onRollback(void* self) {
    auto* session = static_cast<DatabaseSession*>(self);
    session->_pending.clear();
    session->_statementTables.clear();
}

// Without report, the tables to announce come from the hooks and writtenTable; a given report
// replaces them, and counts only if the statement changed something. Returns the statement's own
// row count, 0 when it changed nothing.
std::int64_t DatabaseSession::run(std::string_view sql, const std::vector<SqlValue>& args,
                                  const std::optional<TableSet>& report, const RowSink* onRow,
                                  std::string_view writtenTable) {
    // Preparing a new statement adds to _preparedDeletes through the authorizer, so the names left
    // by an earlier statement must go first.
    _statementTables.clear();
    _preparedDeletes.clear();
    SqliteStatement& statement = prepared(sql);
    struct ResetOnExit {
        SqliteStatement& statement;
        // The statement stays in the cache, so it is reset on every way out, exceptions included;
        // left in mid-step it would keep its read open and refuse new bindings.
        ~ResetOnExit() { statement.reset(); }
    } resetOnExit{statement};
    statement.bindAll(args);
    std::shared_ptr<const std::vector<std::string>> labels;
    std::int64_t before = sqlite3_total_changes64(_db);
    try {
        while (statement.step()) {
            // Rows nobody wants are still stepped over, since the statement is finished only when
            // step reports the end.
            if (!onRow) continue;
            if (!labels) {
                auto names = std::make_shared<std::vector<std::string>>();
                for (int i = 0; i < statement.columnCount(); ++i) names->push_back(statement.columnName(i));
                labels = std::move(names);
            }
            std::vector<SqlValue> values;
            values.reserve(labels->size());
            for (int i = 0; i < statement.columnCount(); ++i) values.push_back(statement.column(i));
            ResultRow row(labels, std::move(values));
            (*onRow)(row);
        }
    } catch (...) {
        // A failed statement announces none of its own tables. Those pending from earlier
        // statements keep waiting while a transaction is open.
        _statementTables.clear();
        _preparedDeletes.clear();
        flushIfCommitted();
        throw;
    }
    // sqlite3_changes keeps the count of the last INSERT, UPDATE or DELETE,
    // so it only counts when this statement moved the running total.
    bool changed = sqlite3_total_changes64(_db) != before;
    // The running total also counts rows changed by triggers and foreign key actions, while
    // sqlite3_changes64 counts only those the statement changed directly.
    std::int64_t changes = changed ? sqlite3_changes64(_db) : 0;
    if (report) {
        if (changed) _pending.insert(report->begin(), report->end());
    } else {
        // A DELETE without WHERE empties the table without calling the update
        // hook; the tables it deletes from were seen when it was prepared.
        if (changed && _statementTables.empty()) _statementTables.merge(_preparedDeletes);
        // SQLite does not call the update hook for WITHOUT ROWID tables, so the table named by the
        // caller is added as well.
        if (changed && !writtenTable.empty()) _statementTables.emplace(writtenTable);
        _pending.merge(_statementTables);
    }
    _statementTables.clear();
    flushIfCommitted();
    return changes;
}

DatabaseSession::CachedStatement& DatabaseSession::preparedEntry(std::string_view sql) {
    std::string key(sql);
    if (auto it = _statements.find(key); it != _statements.end()) {
        // The authorizer only speaks while a statement is prepared; a cached
        // statement repeats what it said then.
        _preparedDeletes = it->second->deletes;
        return *it->second;
    }
    // A full cache is dropped whole, so a reference returned earlier must not be used after
    // another new text has been prepared.
    if (_statements.size() >= 200) _statements.clear();
    auto entry = std::make_unique<CachedStatement>(CachedStatement{SqliteStatement(_db, sql), {}, 0});
    entry->deletes = _preparedDeletes;
    auto& slot = _statements[key];
    slot = std::move(entry);
    return *slot;
}

void DatabaseSession::flushIfCommitted() {
    if (_pending.empty() || inTransaction()) return;
    TableSet tables;
    // _pending is emptied before the call, so a publisher that comes back into this session does
    // not send the same tables again.
    tables.swap(_pending);
    if (_publisher) _publisher(tables);
}

std::vector<ResultRow> DatabaseSession::select(std::string_view sql, const std::vector<SqlValue>& args) {
    std::vector<ResultRow> rows;
    // run is done with a row once the sink returns, so the sink may move it out instead of
    // copying.
    const RowSink sink = [&rows](ResultRow& row) { rows.push_back(std::move(row)); };
    run(sql, args, std::nullopt, &sink);
    return rows;
}

// One RowView serves the whole read while the statement steps beneath it, so onRow must take out
// what it wants to keep before it returns.
void DatabaseSession::forEachRow(std::string_view sql, const std::vector<SqlValue>& args,
                                 const std::function<void(const RowView&)>& onRow) {
    SqliteStatement& statement = prepared(sql);
    struct ResetOnExit {
        SqliteStatement& statement;
        ~ResetOnExit() { statement.reset(); }
    } resetOnExit{statement};
    // A write here would bypass the change notices that run() collects.
    if (!statement.readOnly()) throw std::invalid_argument("forEachRow runs reads only");
    statement.bindAll(args);
    RowView row(statement);
    while (statement.step()) onRow(row);
}

void DatabaseSession::readRecords(const TableInfo& table, std::string_view sql, const std::vector<SqlValue>& args,
                                  std::string_view prefix, RecordSink& sink) {
    CachedStatement& entry = preparedEntry(sql);
    SqliteStatement& statement = entry.statement;
    struct ResetOnExit {
        SqliteStatement& statement;
        ~ResetOnExit() { statement.reset(); }
    } resetOnExit{statement};
    // A write here would bypass the change notices that run() collects.
    if (!statement.readOnly()) throw std::invalid_argument("typed reads run reads only");
    statement.bindAll(args);
    RowView row(statement);
    std::vector<int> at;
    std::size_t rows = 0;
    while (statement.step()) {
        if (at.empty()) {
            // Passes on how many rows the last completed read of this SQL gave, 0 the first time.
            // A read without rows never gets here.
            sink.expect(entry.rowsRead);
            // Where each column sits, found once for the whole read: each is
            // looked for from the one after the column found before, as the
            // statements list them in the table's order.
            const int count = statement.columnCount();
            std::vector<std::string> labels;
            labels.reserve(static_cast<std::size_t>(count));
            for (int i = 0; i < count; ++i) labels.push_back(statement.columnName(i));
            std::string wanted;
            int start = 0;
            for (const auto& column : table.columns()) {
                wanted.clear();
                if (!prefix.empty()) wanted.append(prefix).append(".");
                wanted.append(column.name());
                int found = -1;
                for (int n = 0; n < count && found < 0; ++n) {
                    // With labels s.id, s.name, v.id, v.name and prefix "v", the id is found at 2
                    // after three looks and the name at 3 on the first. The modulo wraps the
                    // search to the front, so columns in another order are found too.
                    const int i = (start + n) % count;
                    if (labels[static_cast<std::size_t>(i)] == wanted) found = i;
                }
                if (found < 0) columns::failRead(table.sqlName(), column.name(), "the result has no such column");
                at.push_back(found);
                start = found + 1;
            }
        }
        sink.add(row, at.data());
        ++rows;
    }
    // Reached only when the read ran to its end; an exception leaves the former count in place.
    entry.rowsRead = rows;
}

std::int64_t DatabaseSession::execute(std::string_view sql, const std::vector<SqlValue>& args,
                                      std::optional<TableSet> reportTables) {
    return run(sql, args, reportTables, nullptr);
}

// Inside a transaction the tables wait with the others for the commit, and a rollback drops them
// too.
void DatabaseSession::notifyUpdates(const TableSet& tables) {
    _pending.insert(tables.begin(), tables.end());
    flushIfCommitted();
}

void DatabaseSession::begin() {
    if (!inTransaction()) {
        // Copies may be left over from a transaction that SQLite ended by itself; they would make
        // the next commit release a savepoint that does not exist.
        _savepointSnapshots.clear();
        run("BEGIN", {}, std::nullopt, nullptr);
        return;
    }
    // If the outer level changed table A and the nested one then changes B, _pending holds both;
    // rolling back the nested level restores the copy with A alone. The number of copies is also
    // the nesting depth that names the savepoint, starting at 1.
    _savepointSnapshots.push_back(_pending);
    run(fmt::format("SAVEPOINT bramet_sp{}", _savepointSnapshots.size()), {}, std::nullopt, nullptr);
}

void DatabaseSession::commit() {
    if (_savepointSnapshots.empty()) {
        // Once COMMIT has ended the transaction, the flush at the end of run publishes what the
        // whole transaction gathered.
        run("COMMIT", {}, std::nullopt, nullptr);
        return;
    }
    run(fmt::format("RELEASE bramet_sp{}", _savepointSnapshots.size()), {}, std::nullopt, nullptr);
    // Popped after the release, because the name is made from the number of copies.
    _savepointSnapshots.pop_back();
}

void DatabaseSession::rollback() {
    if (!inTransaction()) {
        // SQLite already ended the transaction (for example on an
        // INSERT OR ROLLBACK conflict).
        _savepointSnapshots.clear();
        return;
    }
    if (_savepointSnapshots.empty()) {
        sqlite3_exec(_db, "ROLLBACK", nullptr, nullptr, nullptr);
        _pending.clear();
        return;
    }
    auto name = fmt::format("bramet_sp{}", _savepointSnapshots.size());
    // ROLLBACK TO undoes the changes but leaves the savepoint on SQLite's stack; RELEASE takes it
    // off, so the depth matches the copies again.
    sqlite3_exec(_db, ("ROLLBACK TO " + name + "; RELEASE " + name).c_str(), nullptr, nullptr, nullptr);
    _pending = std::move(_savepointSnapshots.back());
    _savepointSnapshots.pop_back();
}

// Only the names are quoted; where and tail go into the SQL as written.
std::string DatabaseSession::selectSql(const TableInfo& table, std::string_view where, std::string_view tail) {
    std::string sql = "SELECT * FROM " + quoteIdentifier(table.sqlName());
    if (table.alias()) sql += " " + quoteIdentifier(*table.alias());
    if (!where.empty()) sql += " WHERE " + std::string(where);
    if (!tail.empty()) sql += " " + std::string(tail);
    return sql;
}

std::int64_t DatabaseSession::insertColumns(const TableInfo& table, const ColumnMap& map, InsertMode mode,
                                            const std::string& formText, bool check) {
    if (check) table.checkWrite(map, true, formText);
    std::string sql = std::string(insertVerb(mode)) + " INTO " + quoteIdentifier(table.sqlName());
    std::vector<SqlValue> args;
    if (map.empty()) {
        // SQLite has no form with empty column and value lists, so a row of defaults needs its own
        // syntax.
        sql += " DEFAULT VALUES";
    } else {
        std::string names, values;
        for (const auto& entry : map) {
            if (!names.empty()) {
                names += ", ";
                values += ", ";
            }
            names += quoteIdentifier(entry.name);
            appendValue(values, args, entry.value);
        }
        sql += " (" + names + ") VALUES (" + values + ")";
    }
    std::int64_t changes = run(sql, args, std::nullopt, nullptr, table.sqlName());
    // An ignored insert leaves SQLite's last row id at that of an earlier insert, so 0 is returned
    // instead.
    return changes > 0 ? lastInsertRowId() : 0;
}

// With id, name and year proposed, target id and no onConflict, the statement ends in ON CONFLICT
// (id) DO UPDATE SET name = excluded.name, year = excluded.year, where excluded is the row that
// could not be inserted. An empty target means the primary key.
void DatabaseSession::upsertColumns(const TableInfo& table, const ColumnMap& proposed, const std::string& proposedText,
                                    std::vector<std::string_view> target, const ColumnMap* onConflict,
                                    const std::string& onConflictText, bool check) {
    if (check) {
        table.checkWrite(proposed, true, proposedText);
        if (onConflict) table.checkWrite(*onConflict, false, onConflictText);
    }
    if (target.empty()) target = table.primaryKey();
    std::string names, values, sets, targetList;
    std::vector<SqlValue> args;
    for (const auto& entry : proposed) {
        if (!names.empty()) {
            names += ", ";
            values += ", ";
        }
        names += quoteIdentifier(entry.name);
        appendValue(values, args, entry.value);
    }
    for (auto column : target) {
        if (!targetList.empty()) targetList += ", ";
        targetList += quoteIdentifier(column);
    }
    // The placeholders are bound by position: the proposed values were collected first because
    // VALUES stands before SET in the statement.
    if (onConflict) {
        for (const auto& entry : *onConflict) {
            if (!sets.empty()) sets += ", ";
            sets += quoteIdentifier(entry.name) + " = ";
            appendValue(sets, args, entry.value);
        }
    } else {
        for (const auto& entry : proposed) {
            bool isTarget = false;
            for (auto column : target) isTarget = isTarget || column == entry.name;
            if (isTarget) continue;
            if (!sets.empty()) sets += ", ";
            sets += quoteIdentifier(entry.name) + " = excluded." + quoteIdentifier(entry.name);
        }
    }
    std::string sql = "INSERT INTO " + quoteIdentifier(table.sqlName()) +
                      (names.empty() ? std::string(" DEFAULT VALUES") : " (" + names + ") VALUES (" + values + ")");
    sql += " ON CONFLICT (" + targetList + ")";
    // Nothing is left to set when the proposed columns are all targets or onConflict is empty; the
    // existing row then stays as it is.
    sql += sets.empty() ? std::string(" DO NOTHING") : " DO UPDATE SET " + sets;
    run(sql, args, std::nullopt, nullptr, table.sqlName());
}

std::int64_t DatabaseSession::updateColumns(const TableInfo& table, const ColumnMap& map, const std::string& formText,
                                            std::string_view where, const std::vector<SqlValue>& whereArgs,
                                            bool check) {
    if (check) table.checkWrite(map, false, formText);
    // An UPDATE needs at least one assignment, so an empty map runs no SQL and reports no changed
    // rows.
    if (map.empty()) return 0;
    std::string sets;
    std::vector<SqlValue> args;
    for (const auto& entry : map) {
        if (!sets.empty()) sets += ", ";
        sets += quoteIdentifier(entry.name) + " = ";
        appendValue(sets, args, entry.value);
    }
    // The where arguments follow those of SET, matching the order of the placeholders. An empty
    // where updates every row.
    args.insert(args.end(), whereArgs.begin(), whereArgs.end());
    std::string sql = "UPDATE " + quoteIdentifier(table.sqlName()) + " SET " + sets;
    if (!where.empty()) sql += " WHERE " + std::string(where);
    return run(sql, args, std::nullopt, nullptr, table.sqlName());
}

// An empty where deletes every row, which SQLite can do without calling the update hook; the table
// name passed to run still gets the change announced.
std::int64_t DatabaseSession::deleteRows(const TableInfo& table, std::string_view where,
                                         const std::vector<SqlValue>& args) {
    std::string sql = "DELETE FROM " + quoteIdentifier(table.sqlName());
    if (!where.empty()) sql += " WHERE " + std::string(where);
    return run(sql, args, std::nullopt, nullptr, table.sqlName());
}

// The operations run in the order they were added; one that throws keeps the later ones from
// running.
void DatabaseSession::runBatch(const Batch& batch) {
    transaction([&] {
        for (const auto& op : batch._ops) op(*this);
    });
}

void Batch::execute(std::string sql, std::vector<SqlValue> args) {
    // Nothing runs yet: the text and arguments move into the stored operation, so they last until
    // runBatch calls it.
    _ops.push_back([sql = std::move(sql), args = std::move(args)](DatabaseSession& s) { s.execute(sql, args); });
}

}  // namespace bramet
