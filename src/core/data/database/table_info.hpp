#pragma once

// The descriptor model of a table: its columns with their SQL definition, its
// keys and constraints, the create statement, and the write test that runs
// before any SQL is issued. Descriptors are immutable after construction and
// may be read from any thread.

#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/data/database/sql_value.hpp"

namespace bramet {

enum class ColumnKind { integer, real, text, blob, boolean, dateTime, enumeration };

// The static definition of one column, shared by all descriptors of a table.
struct ColumnSpec {
    std::string_view sqlName;
    std::string_view fieldName;
    ColumnKind kind;
    bool nullable;
    std::optional<std::string_view> defaultSql;  // an SQL literal
    std::optional<std::string_view> constraint;  // inline constraint text
    bool autoIncrement = false;
    bool lonePrimaryKey = false;  // a lone INTEGER primary key: SQLite numbers it

    std::string_view sqlType() const;
    // NOT NULL, no default, not autoincrement, not a lone INTEGER key.
    bool requiredOnInsert() const { return !nullable && !defaultSql && !autoIncrement && !lonePrimaryKey; }
    // "name" TYPE NULL|NOT NULL [DEFAULT x] [constraint]
    std::string definitionSql() const;
};

struct TableSpec {
    std::string_view sqlName;
    std::span<const ColumnSpec> columns;
    std::vector<std::string_view> primaryKey;  // SQL names
    std::vector<std::vector<std::string_view>> uniqueKeys;
    std::vector<std::string_view> tableConstraints;
};

// A column bound to the name its table has in queries (the alias, if any).
class Column {
public:
    Column(const ColumnSpec& spec, std::string tableName) : _spec(&spec), _tableName(std::move(tableName)) {}

    const ColumnSpec& spec() const { return *_spec; }
    std::string_view name() const { return _spec->sqlName; }
    std::string_view fieldName() const { return _spec->fieldName; }
    const std::string& tableName() const { return _tableName; }
    // "table"."column"
    std::string qualifiedName() const;

private:
    const ColumnSpec* _spec;
    std::string _tableName;
};

struct ValidationFailure {
    std::string fieldName;
    std::string message;
    bool operator==(const ValidationFailure&) const = default;
};

inline constexpr std::string_view kValueRequiredMessage = "This value was required, but isn't present";
inline constexpr std::string_view kNotNullableMessage =
    "This column is not nullable and doesn't have a default value. Null fields thus can't be inserted.";

// A write refused by the write test; no SQL of it ran.
class InvalidDataError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// A stored value that cannot become a field (NULL in a NOT NULL column, a
// value of the wrong type, a broken date-time).
class RowReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TableInfo {
public:
    TableInfo(const TableSpec& spec, std::optional<std::string> alias);
    virtual ~TableInfo() = default;
    TableInfo(const TableInfo&) = default;
    TableInfo& operator=(const TableInfo&) = default;

    std::string_view sqlName() const { return _spec->sqlName; }
    const std::optional<std::string>& alias() const { return _alias; }
    // The alias when there is one, else the SQL name.
    const std::string& nameInQueries() const { return _nameInQueries; }
    const std::vector<Column>& columns() const { return _columns; }
    const Column& columnBySqlName(std::string_view sqlName) const;
    const std::vector<std::string_view>& primaryKey() const { return _spec->primaryKey; }
    const std::vector<std::vector<std::string_view>>& uniqueKeys() const { return _spec->uniqueKeys; }
    const std::vector<std::string_view>& tableConstraints() const { return _spec->tableConstraints; }

    // CREATE TABLE IF NOT EXISTS "name" (...);
    std::string createTableStatement() const;

    // Null for a NOT NULL column, and on insert every required column left
    // out; the enum columns are left to SQLite.
    std::vector<ValidationFailure> validateIntegrity(const ColumnMap& map, bool inserting) const;
    // Throws InvalidDataError naming every failure; `formText` is the text
    // form of the companion or row that was written.
    void checkWrite(const ColumnMap& map, bool inserting, const std::string& formText) const;

protected:
    const TableSpec& tableSpec() const { return *_spec; }

private:
    const TableSpec* _spec;
    std::optional<std::string> _alias;
    std::string _nameInQueries;
    std::vector<Column> _columns;
};

// Double-quotes an identifier for SQL.
std::string quoteIdentifier(std::string_view name);

}  // namespace bramet
