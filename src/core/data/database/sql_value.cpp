/*
 * Compares, hashes and prints values on their way to or from SQLite, and looks up result columns
 * by label. sameColumns and hashColumns both ignore the order of entries. The typed row reads go
 * through at and so through find, which remembers its last position per thread, so that reads in
 * query order match at the first comparison.
 */
#include "core/data/database/sql_value.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <functional>
#include <stdexcept>

namespace bramet {

// An SqlExpression is never a plain null, even if its SQL would evaluate to NULL.
bool isPlainNull(const ColumnValue& value) {
    const auto* plain = std::get_if<SqlValue>(&value);
    return plain && isNull(*plain);
}

// Searching b for the entries of a is enough because the sizes match and a name is expected once
// per map.
bool sameColumns(const ColumnMap& a, const ColumnMap& b) {
    if (a.size() != b.size()) return false;
    for (const auto& entry : a) {
        auto it = std::find_if(b.begin(), b.end(), [&](const ColumnEntry& e) { return e.name == entry.name; });
        if (it == b.end() || !(it->value == entry.value)) return false;
    }
    return true;
}

namespace {
std::size_t hashSqlValue(const SqlValue& v) {
    return std::visit(
        [](const auto& x) -> std::size_t {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, SqlNull>) {
                return 0x9e37;
            } else if constexpr (std::is_same_v<T, Blob>) {
                // Seeded with the length, then one step per byte: {1, 2} gives 2, then 2 * 131 + 1
                // = 263, then 263 * 131 + 2 = 34455.
                std::size_t h = x.size();
                for (auto b : x) h = h * 131 + b;
                return h;
            } else {
                return std::hash<T>{}(x);
            }
        },
        v);
}
}  // namespace

std::size_t hashColumns(const ColumnMap& map) {
    // Order-independent, like the equality above.
    std::size_t total = map.size();
    for (const auto& entry : map) {
        std::size_t h = std::hash<std::string>{}(entry.name);
        if (const auto* plain = std::get_if<SqlValue>(&entry.value)) {
            h = h * 31 + hashSqlValue(*plain);
        } else {
            h = h * 31 + std::hash<std::string>{}(std::get<SqlExpression>(entry.value).sql);
        }
        // Name and value are mixed into h before the sum; addition commutes, so the order of
        // entries drops out.
        total += h * 0x9e3779b9u;
    }
    return total;
}

std::string describeSqlValue(const SqlValue& value) {
    return std::visit(
        [](const auto& x) -> std::string {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, SqlNull>) {
                return "NULL";
            } else if constexpr (std::is_same_v<T, std::int64_t>) {
                return std::to_string(x);
            } else if constexpr (std::is_same_v<T, double>) {
                return fmt::format("{}", x);
            } else if constexpr (std::is_same_v<T, std::string>) {
                // Quotes inside the text are not doubled, so the result suits messages, not SQL.
                return "'" + x + "'";
            } else {
                std::string out = "x'";
                for (auto b : x) out += fmt::format("{:02x}", b);
                return out + "'";
            }
        },
        value);
}

const SqlValue* ResultRow::find(std::string_view label) const {
    // Records read their columns in the order the query lists them: the
    // search starts after the column found last in rows of the same result.
    thread_local const std::vector<std::string>* lastLabels = nullptr;
    thread_local std::size_t next = 0;
    const auto& labels = *_labels;
    const std::size_t count = labels.size();
    // The labels are recognised by address, and rows of one result can share them. A stale match
    // costs only time, because the loop still visits each index. Where a label occurs twice, the
    // start decides which one is found.
    std::size_t start = (lastLabels == &labels && next < count) ? next : 0;
    for (std::size_t n = 0; n < count; ++n) {
        // Wraps past the end: with 5 columns and start 3 the order is 3, 4, 0, 1, 2.
        const std::size_t i = start + n < count ? start + n : start + n - count;
        if (labels[i] == label) {
            lastLabels = &labels;
            next = i + 1;
            return &_values[i];
        }
    }
    return nullptr;
}

const SqlValue& ResultRow::at(std::string_view label) const {
    if (const auto* v = find(label)) return *v;
    throw std::out_of_range(fmt::format("The result has no column \"{}\"", label));
}

// A double is cut toward zero, so 2.9 reads as 2.
std::int64_t ResultRow::readInt(std::string_view label) const {
    const auto& v = at(label);
    if (const auto* i = std::get_if<std::int64_t>(&v)) return *i;
    if (const auto* d = std::get_if<double>(&v)) return static_cast<std::int64_t>(*d);
    throw std::invalid_argument(fmt::format("Column \"{}\" holds {}, not an integer", label, describeSqlValue(v)));
}

// An integer is accepted as its decimal text; a double is refused.
std::string ResultRow::readText(std::string_view label) const {
    const auto& v = at(label);
    if (const auto* s = std::get_if<std::string>(&v)) return *s;
    if (const auto* i = std::get_if<std::int64_t>(&v)) return std::to_string(*i);
    throw std::invalid_argument(fmt::format("Column \"{}\" holds {}, not a text", label, describeSqlValue(v)));
}

}  // namespace bramet
