#pragma once

// Conversions between field values and SQL values, and the text and hash of
// field values, as the row records and companions use them. Any thread.

#include <fmt/format.h>

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "core/data/database/date_time_codec.hpp"
#include "core/data/database/enum_storage_codec.hpp"
#include "core/data/database/sql_value.hpp"
#include "core/data/database/table_info.hpp"
#include "core/data/database/value.hpp"

namespace bramet::columns {

inline SqlValue toSql(std::int64_t v) { return v; }
inline SqlValue toSql(double v) { return v; }
inline SqlValue toSql(bool v) { return std::int64_t{v ? 1 : 0}; }
inline SqlValue toSql(const std::string& v) { return v; }
inline SqlValue toSql(const Blob& v) { return v; }
inline SqlValue toSql(const DateTime& v) { return dateTimeToSql(v); }
template <typename E>
    requires std::is_enum_v<E>
SqlValue toSql(E v) {
    return std::string(enumName(v));
}
template <typename T>
SqlValue toSql(const std::optional<T>& v) {
    return v ? toSql(*v) : SqlValue(SqlNull{});
}

[[noreturn]] void failRead(std::string_view table, std::string_view column, std::string_view why);

// The value under `column` (or `prefix.column`); nullptr when the result
// row has no such label.
const SqlValue& lookup(const ResultRow& row, std::string_view prefix, std::string_view column,
                       std::string_view table);

std::int64_t asInt(const SqlValue& v, std::string_view table, std::string_view column);
double asReal(const SqlValue& v, std::string_view table, std::string_view column);
// 0 is false, any other number true.
bool asBool(const SqlValue& v, std::string_view table, std::string_view column);
std::string asText(const SqlValue& v, std::string_view table, std::string_view column);
Blob asBlob(const SqlValue& v, std::string_view table, std::string_view column);
DateTime asDateTime(const SqlValue& v, std::string_view table, std::string_view column);

template <typename T>
T convert(const SqlValue& v, std::string_view table, std::string_view column) {
    if constexpr (std::is_same_v<T, std::int64_t>) return asInt(v, table, column);
    else if constexpr (std::is_same_v<T, double>) return asReal(v, table, column);
    else if constexpr (std::is_same_v<T, bool>) return asBool(v, table, column);
    else if constexpr (std::is_same_v<T, std::string>) return asText(v, table, column);
    else if constexpr (std::is_same_v<T, Blob>) return asBlob(v, table, column);
    else if constexpr (std::is_same_v<T, DateTime>) return asDateTime(v, table, column);
    else static_assert(sizeof(T) == 0, "no SQL conversion for this type");
}

// A NOT NULL column: NULL fails the read.
// A text of a row that allows it is moved out, not copied.
template <typename T>
T convertFrom(const ResultRow& row, const SqlValue& v, std::string_view table, std::string_view column) {
    if constexpr (std::is_same_v<T, std::string>) {
        if (row.takesTexts()) {
            // The row is a mutable one read for this record alone.
            if (auto* text = std::get_if<std::string>(&const_cast<SqlValue&>(v))) return std::move(*text);
        }
    }
    return convert<T>(v, table, column);
}

template <typename T>
T readRequired(const ResultRow& row, std::string_view prefix, std::string_view table, std::string_view column) {
    const SqlValue& v = lookup(row, prefix, column, table);
    if (isNull(v)) failRead(table, column, "NULL in a NOT NULL column");
    return convertFrom<T>(row, v, table, column);
}

template <typename T>
std::optional<T> readOptional(const ResultRow& row, std::string_view prefix, std::string_view table,
                              std::string_view column) {
    const SqlValue& v = lookup(row, prefix, column, table);
    if (isNull(v)) return std::nullopt;
    return convertFrom<T>(row, v, table, column);
}

// Enum columns read the member of the stored name; an unknown name reads as
// the enumeration's fallback member with a warning, so one bad row never
// fails a whole query.
template <EnumWithFallback E>
E readEnumRequired(const ResultRow& row, std::string_view prefix, std::string_view table, std::string_view column) {
    return *enumFromStorage<E>(readRequired<std::string>(row, prefix, table, column));
}

// A nullable enum column: NULL stays none.
template <EnumWithFallback E>
std::optional<E> readEnumOptional(const ResultRow& row, std::string_view prefix, std::string_view table,
                                  std::string_view column) {
    auto text = readOptional<std::string>(row, prefix, table, column);
    if (!text) return std::nullopt;
    return enumFromStorage<E>(*text);
}

// Text form of field values inside a record's text.
inline std::string text(std::int64_t v) { return std::to_string(v); }
inline std::string text(double v) { return fmt::format("{}", v); }
inline std::string text(bool v) { return v ? "true" : "false"; }
inline std::string text(const std::string& v) { return v; }
std::string text(const Blob& v);
inline std::string text(const DateTime& v) { return dateTimeToSql(v); }
template <typename E>
    requires std::is_enum_v<E>
std::string text(E v) {
    return std::string(enumName(v));
}
template <typename T>
std::string text(const std::optional<T>& v) {
    return v ? text(*v) : std::string("null");
}
// A companion's value: "Value(x)" or "Value.absent()".
template <typename T, typename F>
std::string valueText(const Value<T>& v, F&& textOf) {
    return v.present() ? "Value(" + textOf(v.value()) + ")" : std::string("Value.absent()");
}

inline void hashInto(std::size_t& seed, std::size_t h) { seed ^= h + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); }
template <typename T>
std::size_t hashOf(const T& v) {
    if constexpr (std::is_same_v<T, Blob>) {
        std::size_t h = v.size();
        for (auto b : v) hashInto(h, b);
        return h;
    } else if constexpr (std::is_enum_v<T>) {
        return std::hash<int>{}(static_cast<int>(v));
    } else {
        return std::hash<T>{}(v);
    }
}
template <typename T>
std::size_t hashOf(const std::optional<T>& v) {
    return v ? hashOf(*v) * 3 + 1 : 0;
}

}  // namespace bramet::columns
