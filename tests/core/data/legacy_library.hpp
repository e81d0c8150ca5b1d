#pragma once

// Library files of older schema versions, built by test code: the current
// layout less what later upgrade steps add, plus the legacy tables and score
// columns that the version 13 split removes. Columns come in the current
// order (a real old file has its added columns at the end); the schema
// comparison ignores column order.

#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/data/database/sql_value.hpp"
#include "core/data/database/sqlite_handles.hpp"

namespace bramet::test {

// An open sqlite3 file for writing test rows without the app's layers.
class RawFile {
public:
    explicit RawFile(const std::filesystem::path& path);
    RawFile(const RawFile&) = delete;
    RawFile& operator=(const RawFile&) = delete;

    void exec(std::string_view sql, const std::vector<SqlValue>& args = {});
    std::vector<std::vector<SqlValue>> query(std::string_view sql, const std::vector<SqlValue>& args = {});
    std::int64_t queryInt(std::string_view sql, const std::vector<SqlValue>& args = {});
    sqlite3* raw() const { return _db.get(); }

private:
    SqliteHandle _db;
};

// Creates the schema of `version` (1 to 31) in an empty file and stamps
// user_version; from 16 on the default collection row exists.
void createLegacySchema(RawFile& file, int version);

// The schema entities of an open file in a comparable form: one text per
// entry of sqlite_master, tables by their set of column and constraint
// definitions, indexes and triggers by their statement.
std::vector<std::string> schemaShape(RawFile& file);

}  // namespace bramet::test
