#pragma once

// One row of a running read, read in place by column index. Large reads
// (the whole library) use it instead of ResultRow so that no intermediate
// values are built: a text is copied once, straight into the record.
// Valid only inside the callback of DatabaseSession::forEachRow; worker
// thread only.

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "core/data/database/column_codec.hpp"
#include "core/data/database/sqlite_handles.hpp"

namespace bramet {

class RowView {
public:
    explicit RowView(const SqliteStatement& statement) : _statement(statement) {}

    bool isNull(int i) const { return sqlite3_value_type(valueAt(i)) == SQLITE_NULL; }

    // The column as text in place (numbers in their SQL text form), none for
    // NULL. Valid until the callback returns.
    std::optional<std::string_view> textView(int i) const {
        sqlite3_value* value = valueAt(i);
        if (sqlite3_value_type(value) == SQLITE_NULL) return std::nullopt;
        return textOf(value);
    }

    // The value of a nullable column; a value of the wrong kind fails the
    // read as the typed row reads do.
    template <typename T>
    std::optional<T> optional(int i, std::string_view table, std::string_view column) const {
        sqlite3_value* value = valueAt(i);
        int type = sqlite3_value_type(value);
        if (type == SQLITE_NULL) return std::nullopt;
        return read<T>(i, value, type, table, column);
    }

    // The value of a NOT NULL column: NULL fails the read.
    template <typename T>
    T required(int i, std::string_view table, std::string_view column) const {
        sqlite3_value* value = valueAt(i);
        int type = sqlite3_value_type(value);
        if (type == SQLITE_NULL) columns::failRead(table, column, "NULL in a NOT NULL column");
        return read<T>(i, value, type, table, column);
    }

    // Unknown stored names read as the enumeration's fallback member. A
    // stored name is read in place, never copied.
    template <EnumWithFallback E>
    E requiredEnum(int i, std::string_view table, std::string_view column) const {
        sqlite3_value* value = valueAt(i);
        int type = sqlite3_value_type(value);
        if (type == SQLITE_TEXT) return *enumFromStorage<E>(textOf(value));
        return *enumFromStorage<E>(required<std::string>(i, table, column));
    }

    // A nullable enumeration column: NULL stays none.
    template <EnumWithFallback E>
    std::optional<E> optionalEnum(int i, std::string_view table, std::string_view column) const {
        sqlite3_value* value = valueAt(i);
        int type = sqlite3_value_type(value);
        if (type == SQLITE_NULL) return std::nullopt;
        if (type == SQLITE_TEXT) return enumFromStorage<E>(textOf(value));
        return enumFromStorage<E>(read<std::string>(i, value, type, table, column));
    }

private:
    // The column's value in place. Reading it through the value instead of
    // the sqlite3_column_* calls spares their per-call locking and error
    // bookkeeping, a good part of a read of thousands of rows; it is safe
    // because a session's connection is opened without SQLite's own mutex
    // and only ever used on its worker thread.
    sqlite3_value* valueAt(int i) const { return sqlite3_column_value(_statement.get(), i); }

    static std::string_view textOf(sqlite3_value* value) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
        if (!text) return {};
        return {text, static_cast<std::size_t>(sqlite3_value_bytes(value))};
    }

    template <typename T>
    T read(int i, sqlite3_value* value, int type, std::string_view table, std::string_view column) const {
        if constexpr (std::is_same_v<T, std::string>) {
            if (type == SQLITE_TEXT) return std::string(textOf(value));
        } else if constexpr (std::is_same_v<T, std::int64_t>) {
            if (type == SQLITE_INTEGER) return static_cast<std::int64_t>(sqlite3_value_int64(value));
        } else if constexpr (std::is_same_v<T, bool>) {
            if (type == SQLITE_INTEGER) return sqlite3_value_int64(value) != 0;
        } else if constexpr (std::is_same_v<T, double>) {
            if (type == SQLITE_FLOAT) return sqlite3_value_double(value);
        } else if constexpr (std::is_same_v<T, DateTime>) {
            if (type == SQLITE_TEXT) {
                auto text = textOf(value);
                if (auto parsed = tryDateTimeFromSql(text)) return *parsed;
                columns::failRead(table, column, "not a date-time text: " + std::string(text));
            }
        }
        // Rare kinds go through the general conversion and its messages.
        return columns::convert<T>(_statement.column(i), table, column);
    }

    const SqliteStatement& _statement;
};

}  // namespace bramet
