#pragma once

// RAII owners of the SQLite C handles. A connection and its statements belong
// to one thread at a time (the connection's worker).

#include <sqlite3.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/data/database/sql_value.hpp"

namespace bramet {

// A failed SQLite call, with its (extended) result code.
class SqliteError : public std::runtime_error {
public:
    SqliteError(int extendedCode, const std::string& message, std::string detail = {})
        : std::runtime_error(message), _extendedCode(extendedCode), _detail(std::move(detail)) {}
    int code() const { return _extendedCode & 0xff; }
    int extendedCode() const { return _extendedCode; }
    // SQLite's own words, without the statement (what() has both, for logs).
    const std::string& detail() const { return _detail; }

private:
    int _extendedCode;
    std::string _detail;
};

[[noreturn]] void throwSqliteError(sqlite3* db, int rc, std::string_view context);

struct SqliteCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using SqliteHandle = std::unique_ptr<sqlite3, SqliteCloser>;

// One prepared statement; finalized when the owner dies.
class SqliteStatement {
public:
    // Prepares exactly one statement; trailing text other than blanks and a
    // semicolon is refused, so two statements can never hide in one text.
    SqliteStatement(sqlite3* db, std::string_view sql);
    ~SqliteStatement();
    SqliteStatement(SqliteStatement&& other) noexcept;
    SqliteStatement& operator=(SqliteStatement&&) = delete;
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    void bind(int index, const SqlValue& value);  // 1-based
    void bindAll(const std::vector<SqlValue>& values);
    // True while a result row is available; throws on failure.
    bool step();
    // Ready to run again with new arguments.
    void reset() {
        sqlite3_reset(_stmt);
        sqlite3_clear_bindings(_stmt);
    }
    int columnCount() const { return sqlite3_column_count(_stmt); }
    std::string columnName(int i) const;
    SqlValue column(int i) const;
    bool readOnly() const { return sqlite3_stmt_readonly(_stmt) != 0; }
    sqlite3_stmt* get() const { return _stmt; }

private:
    sqlite3* _db;
    sqlite3_stmt* _stmt = nullptr;
};

}  // namespace bramet
