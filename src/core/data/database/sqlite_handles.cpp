/*
 * Wraps one prepared SQLite statement and turns failing result codes into SqliteError. The
 * constructor prepares it, bindAll sets the arguments, and step is called until it returns false;
 * column is valid only after a step that returned true. Values from column are copies and outlive
 * the next step. The connection is borrowed, so it has to outlive its statements' use.
 */
#include "core/data/database/sqlite_handles.hpp"

#include <fmt/format.h>

#include "core/utils/main_thread_io.hpp"

namespace bramet {

// Call this straight after the failure: the connection keeps only the state of its latest call.
// Without a connection, rc alone supplies code and text.
void throwSqliteError(sqlite3* db, int rc, std::string_view context) {
    int extended = db ? sqlite3_extended_errcode(db) : rc;
    std::string detail = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    throw SqliteError(extended, fmt::format("{} (code {}): {}", detail, extended, context), detail);
}

SqliteStatement::SqliteStatement(sqlite3* db, std::string_view sql) : _db(db) {
    const char* tail = nullptr;
    int rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &_stmt, &tail);
    if (rc != SQLITE_OK) throwSqliteError(db, rc, sql);
    // An empty text or a lone comment prepares with SQLITE_OK but yields no statement.
    if (!_stmt) throw SqliteError(SQLITE_MISUSE, fmt::format("No statement in: {}", sql));
    // tail points just past the first statement: "SELECT 1; " passes, "SELECT 1; SELECT 2" throws,
    // and so does a trailing comment.
    for (const char* p = tail; p && p < sql.data() + sql.size(); ++p) {
        if (*p != ' ' && *p != '\n' && *p != '\t' && *p != '\r' && *p != ';') {
            // The destructor does not run when the constructor throws, so the statement is
            // finalized here.
            sqlite3_finalize(_stmt);
            _stmt = nullptr;
            throw SqliteError(SQLITE_MISUSE, fmt::format("More than one statement in: {}", sql));
        }
    }
}

SqliteStatement::~SqliteStatement() {
    if (_stmt) sqlite3_finalize(_stmt);
}

SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept : _db(other._db), _stmt(other._stmt) {
    // Leaves the source empty, so that only the new owner finalizes.
    other._stmt = nullptr;
}

void SqliteStatement::bind(int index, const SqlValue& value) {
    int rc = std::visit(
        [&](const auto& v) -> int {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, SqlNull>) {
                return sqlite3_bind_null(_stmt, index);
            } else if constexpr (std::is_same_v<T, std::int64_t>) {
                return sqlite3_bind_int64(_stmt, index, v);
            } else if constexpr (std::is_same_v<T, double>) {
                return sqlite3_bind_double(_stmt, index, v);
            } else if constexpr (std::is_same_v<T, std::string>) {
                // SQLITE_TRANSIENT makes SQLite copy the bytes, so the value may die before the
                // statement runs.
                return sqlite3_bind_text64(_stmt, index, v.data(), v.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
            } else {
                return sqlite3_bind_blob64(_stmt, index, v.data(), v.size(), SQLITE_TRANSIENT);
            }
        },
        value);
    if (rc != SQLITE_OK) throwSqliteError(_db, rc, sqlite3_sql(_stmt));
}

void SqliteStatement::bindAll(const std::vector<SqlValue>& values) {
    // SQLite treats an unbound parameter as NULL, so too few arguments would otherwise go
    // unnoticed.
    int expected = sqlite3_bind_parameter_count(_stmt);
    if (expected != static_cast<int>(values.size())) {
        throw SqliteError(SQLITE_RANGE, fmt::format("Statement takes {} arguments, {} given: {}", expected,
                                                    values.size(), sqlite3_sql(_stmt)));
    }
    for (std::size_t i = 0; i < values.size(); ++i) bind(static_cast<int>(i + 1), values[i]);
}

bool SqliteStatement::step() {
    noteBlockingIo("SQL");
    int rc = sqlite3_step(_stmt);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    // Codes other than row and done end here, SQLITE_BUSY included.
    throwSqliteError(_db, rc, sqlite3_sql(_stmt));
}

std::string SqliteStatement::columnName(int i) const {
    const char* name = sqlite3_column_name(_stmt, i);
    return name ? name : "";
}

SqlValue SqliteStatement::column(int i) const {
    switch (sqlite3_column_type(_stmt, i)) {
        case SQLITE_INTEGER: return static_cast<std::int64_t>(sqlite3_column_int64(_stmt, i));
        case SQLITE_FLOAT: return sqlite3_column_double(_stmt, i);
        case SQLITE_TEXT: {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(_stmt, i));
            // The length is asked for after the text, since fetching the text may convert it and
            // change its size. Using the length keeps embedded zero bytes.
            return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(_stmt, i)));
        }
        case SQLITE_BLOB: {
            const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(_stmt, i));
            // SQLite gives a null pointer for a zero-length blob; with a count of 0 the range is
            // empty.
            return Blob(data, data + sqlite3_column_bytes(_stmt, i));
        }
        default: return SqlNull{};
    }
}

}  // namespace bramet
