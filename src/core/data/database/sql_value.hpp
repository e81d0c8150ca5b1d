#pragma once

// Values that cross between the typed layer and SQLite: bound arguments,
// column maps of writes, and result rows. Any thread (plain values).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace bramet {

struct SqlNull {
    bool operator==(const SqlNull&) const = default;
};

using Blob = std::vector<std::uint8_t>;
using SqlValue = std::variant<SqlNull, std::int64_t, double, std::string, Blob>;

inline bool isNull(const SqlValue& v) { return std::holds_alternative<SqlNull>(v); }

// SQL text evaluated by SQLite in place of a bound value (for example
// "position + 1"). Written only by our own code, never built from input.
struct SqlExpression {
    std::string sql;
    bool operator==(const SqlExpression&) const = default;
};

using ColumnValue = std::variant<SqlValue, SqlExpression>;

struct ColumnEntry {
    std::string name;  // SQL column name
    ColumnValue value;
    bool operator==(const ColumnEntry&) const = default;
};

// SQL column name to value, in column order.
using ColumnMap = std::vector<ColumnEntry>;

bool isPlainNull(const ColumnValue& value);
// Equal as maps: the same names with equal values, in whatever order.
bool sameColumns(const ColumnMap& a, const ColumnMap& b);
std::size_t hashColumns(const ColumnMap& map);
// Debug text of a value ("NULL", numbers, 'text', x'..').
std::string describeSqlValue(const SqlValue& value);

// One row of a query result: column label to value.
class ResultRow {
public:
    ResultRow(std::shared_ptr<const std::vector<std::string>> labels, std::vector<SqlValue> values)
        : _labels(std::move(labels)), _values(std::move(values)) {}

    // The value under that label, or nullptr when the result has no such column.
    const SqlValue* find(std::string_view label) const;
    // Throws when the result has no such column.
    const SqlValue& at(std::string_view label) const;
    const SqlValue& at(std::size_t index) const { return _values.at(index); }
    std::size_t size() const { return _values.size(); }
    const std::vector<std::string>& labels() const { return *_labels; }

    // Typed reads of a raw result; a NULL or a wrong type throws.
    std::int64_t readInt(std::string_view label) const;
    std::string readText(std::string_view label) const;

    // A row read once, straight into a record, whose texts the typed reads
    // may move out instead of copying (each column is read once there).
    void allowTakingTexts() { _takeTexts = true; }
    bool takesTexts() const { return _takeTexts; }

private:
    std::shared_ptr<const std::vector<std::string>> _labels;
    std::vector<SqlValue> _values;
    bool _takeTexts = false;
};

}  // namespace bramet
