/*
 * Turns the loosely typed values of an SQL result into the C++ types of the row records, and names
 * the table and column in the error when a value does not fit. A read finds its value through
 * lookup, then convert in the header picks one of the converters here by the target type. Each
 * converter tries the alternatives it accepts in turn and ends in failRead, which throws.
 */
#include "core/data/database/column_codec.hpp"

namespace bramet::columns {

void failRead(std::string_view table, std::string_view column, std::string_view why) {
    throw RowReadError(fmt::format("Cannot read {}.{}: {}", table, column, why));
}

// A missing label throws through failRead, so callers need no null check, though the value found
// may still be an SQL NULL. With prefix "v" and column "id" the label looked for is "v.id".
const SqlValue& lookup(const ResultRow& row, std::string_view prefix, std::string_view column,
                       std::string_view table) {
    const SqlValue* v = nullptr;
    if (prefix.empty()) {
        v = row.find(column);
    } else {
        std::string label;
        label.reserve(prefix.size() + 1 + column.size());
        label.append(prefix).append(".").append(column);
        v = row.find(label);
    }
    if (!v) failRead(table, column, "the result has no such column");
    return *v;
}

std::int64_t asInt(const SqlValue& v, std::string_view table, std::string_view column) {
    if (const auto* i = std::get_if<std::int64_t>(&v)) return *i;
    // The cast drops the fraction towards zero: 3.7 gives 3 and -3.7 gives -3.
    if (const auto* d = std::get_if<double>(&v)) return static_cast<std::int64_t>(*d);
    failRead(table, column, "not an integer: " + describeSqlValue(v));
}

double asReal(const SqlValue& v, std::string_view table, std::string_view column) {
    if (const auto* d = std::get_if<double>(&v)) return *d;
    if (const auto* i = std::get_if<std::int64_t>(&v)) return static_cast<double>(*i);
    failRead(table, column, "not a number: " + describeSqlValue(v));
}

bool asBool(const SqlValue& v, std::string_view table, std::string_view column) {
    if (const auto* i = std::get_if<std::int64_t>(&v)) return *i != 0;
    if (const auto* d = std::get_if<double>(&v)) return *d != 0;
    failRead(table, column, "not a boolean: " + describeSqlValue(v));
}

std::string asText(const SqlValue& v, std::string_view table, std::string_view column) {
    if (const auto* s = std::get_if<std::string>(&v)) return *s;
    if (const auto* i = std::get_if<std::int64_t>(&v)) return std::to_string(*i);
    if (const auto* d = std::get_if<double>(&v)) return fmt::format("{}", *d);
    // The bytes are taken over one for one, with no check of their encoding.
    if (const auto* b = std::get_if<Blob>(&v)) return std::string(b->begin(), b->end());
    failRead(table, column, "NULL");
}

Blob asBlob(const SqlValue& v, std::string_view table, std::string_view column) {
    if (const auto* b = std::get_if<Blob>(&v)) return *b;
    if (const auto* s = std::get_if<std::string>(&v)) return Blob(s->begin(), s->end());
    failRead(table, column, "not a blob: " + describeSqlValue(v));
}

DateTime asDateTime(const SqlValue& v, std::string_view table, std::string_view column) {
    const auto* s = std::get_if<std::string>(&v);
    if (!s) failRead(table, column, "not a date-time text: " + describeSqlValue(v));
    if (auto value = tryDateTimeFromSql(*s)) return *value;
    failRead(table, column, "not a date-time text: " + *s);
}

// A blob of the bytes 1 and 2 gives "[1, 2]", an empty one "[]".
std::string text(const Blob& v) {
    std::string out = "[";
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (i > 0) out += ", ";
        out += std::to_string(v[i]);
    }
    return out + "]";
}

}  // namespace bramet::columns
