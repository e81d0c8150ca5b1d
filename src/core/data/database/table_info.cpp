/*
 * Turns static table descriptions into SQL text and tests a write's values before any SQL is built
 * from them. A TableInfo binds a TableSpec to its alias or SQL name and makes one Column per
 * ColumnSpec; createTableStatement joins the column definitions with keys and constraints, while
 * checkWrite turns the failures from validateIntegrity into one exception. Descriptors point to
 * their specification rather than copying it, so it must outlive them.
 */
#include "core/data/database/table_info.hpp"

#include <algorithm>

namespace bramet {

std::string quoteIdentifier(std::string_view name) {
    std::string out = "\"";
    for (char c : name) {
        // A quote inside the name is doubled: a"b becomes "a""b".
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

std::string_view ColumnSpec::sqlType() const {
    switch (kind) {
        case ColumnKind::integer:
        case ColumnKind::boolean: return "INTEGER";
        case ColumnKind::real: return "REAL";
        case ColumnKind::blob: return "BLOB";
        case ColumnKind::text:
        case ColumnKind::dateTime:
        case ColumnKind::enumeration: return "TEXT";
    }
    return "TEXT";
}

// Default and constraint texts go in as they stand, so they must already be valid SQL. A non-null
// integer bpm with default 0 gives "bpm" INTEGER NOT NULL DEFAULT 0.
std::string ColumnSpec::definitionSql() const {
    std::string out = quoteIdentifier(sqlName);
    out += ' ';
    out += sqlType();
    out += nullable ? " NULL" : " NOT NULL";
    if (defaultSql) {
        out += " DEFAULT ";
        out += *defaultSql;
    }
    if (constraint) {
        out += ' ';
        out += *constraint;
    }
    return out;
}

std::string Column::qualifiedName() const { return quoteIdentifier(_tableName) + "." + quoteIdentifier(name()); }

// The name is read from the member _alias because the parameter has been moved from by then; this
// relies on _alias being declared before _nameInQueries.
TableInfo::TableInfo(const TableSpec& spec, std::optional<std::string> alias)
    : _spec(&spec), _alias(std::move(alias)), _nameInQueries(_alias ? *_alias : std::string(spec.sqlName)) {
    _columns.reserve(spec.columns.size());
    for (const auto& column : spec.columns) _columns.emplace_back(column, _nameInQueries);
}

const Column& TableInfo::columnBySqlName(std::string_view sqlName) const {
    for (const auto& column : _columns) {
        if (column.name() == sqlName) return column;
    }
    throw std::out_of_range("No column " + std::string(sqlName) + " in " + std::string(this->sqlName()));
}

std::string TableInfo::createTableStatement() const {
    std::string out = "CREATE TABLE IF NOT EXISTS " + quoteIdentifier(_nameInQueries) + " (";
    bool first = true;
    bool hasAutoIncrement = false;
    for (const auto& column : _spec->columns) {
        if (!first) out += ", ";
        first = false;
        out += column.definitionSql();
        hasAutoIncrement = hasAutoIncrement || column.autoIncrement;
    }
    auto keyList = [](const std::vector<std::string_view>& names) {
        std::string list;
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (i > 0) list += ", ";
            list += quoteIdentifier(names[i]);
        }
        return list;
    };
    // SQLite accepts AUTOINCREMENT only within a column's own INTEGER PRIMARY KEY definition, and
    // a table may have just one primary key. The table-level clause is therefore left out, and the
    // column's constraint text must carry the key.
    if (!hasAutoIncrement && !_spec->primaryKey.empty()) out += ", PRIMARY KEY (" + keyList(_spec->primaryKey) + ")";
    for (const auto& key : _spec->uniqueKeys) out += ", UNIQUE (" + keyList(key) + ")";
    for (const auto& constraint : _spec->tableConstraints) {
        out += ", ";
        out += constraint;
    }
    return out + ");";
}

// Walks the table's columns, not the map, so an entry naming no column goes unreported. A column
// left out matters only on insert; an update leaves its stored value alone.
std::vector<ValidationFailure> TableInfo::validateIntegrity(const ColumnMap& map, bool inserting) const {
    std::vector<ValidationFailure> failures;
    for (const auto& column : _spec->columns) {
        if (column.kind == ColumnKind::enumeration) continue;
        auto it = std::find_if(map.begin(), map.end(), [&](const ColumnEntry& e) { return e.name == column.sqlName; });
        if (it != map.end()) {
            if (!column.nullable && isPlainNull(it->value)) {
                failures.push_back({std::string(column.fieldName), std::string(kNotNullableMessage)});
            }
        } else if (inserting && column.requiredOnInsert()) {
            failures.push_back({std::string(column.fieldName), std::string(kValueRequiredMessage)});
        }
    }
    return failures;
}

void TableInfo::checkWrite(const ColumnMap& map, bool inserting, const std::string& formText) const {
    auto failures = validateIntegrity(map, inserting);
    if (failures.empty()) return;
    std::string message = "Sorry, " + formText + " cannot be used for that because: \n";
    for (const auto& failure : failures) message += "\xE2\x80\xA2 " + failure.fieldName + ": " + failure.message + "\n";
    throw InvalidDataError(message);
}

}  // namespace bramet
