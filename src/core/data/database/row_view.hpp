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

    bool isNull(int i) const { return sqlite3_column_type(_statement.get(), i) == SQLITE_NULL; }

    // The column as text in place (numbers in their SQL text form), none for
    // NULL. Valid until the callback returns.
    std::optional<std::string_view> textView(int i) const {
        if (isNull(i)) return std::nullopt;
        return textAt(i);
    }

    // The value of a nullable column; a value of the wrong kind fails the
    // read as the typed row reads do.
    template <typename T>
    std::optional<T> optional(int i, std::string_view table, std::string_view column) const {
        int type = sqlite3_column_type(_statement.get(), i);
        if (type == SQLITE_NULL) return std::nullopt;
        return read<T>(i, type, table, column);
    }

    // The value of a NOT NULL column: NULL fails the read.
    template <typename T>
    T required(int i, std::string_view table, std::string_view column) const {
        int type = sqlite3_column_type(_statement.get(), i);
        if (type == SQLITE_NULL) columns::failRead(table, column, "NULL in a NOT NULL column");
        return read<T>(i, type, table, column);
    }

    // Unknown stored names read as the enumeration's fallback member.
    template <EnumWithFallback E>
    E requiredEnum(int i, std::string_view table, std::string_view column) const {
        return *enumFromStorage<E>(required<std::string>(i, table, column));
    }

private:
    std::string_view textAt(int i) const {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(_statement.get(), i));
        return {text, static_cast<std::size_t>(sqlite3_column_bytes(_statement.get(), i))};
    }

    template <typename T>
    T read(int i, int type, std::string_view table, std::string_view column) const {
        if constexpr (std::is_same_v<T, std::string>) {
            if (type == SQLITE_TEXT) return std::string(textAt(i));
        } else if constexpr (std::is_same_v<T, std::int64_t>) {
            if (type == SQLITE_INTEGER) return static_cast<std::int64_t>(sqlite3_column_int64(_statement.get(), i));
        } else if constexpr (std::is_same_v<T, DateTime>) {
            if (type == SQLITE_TEXT) {
                auto text = textAt(i);
                if (auto value = tryDateTimeFromSql(text)) return *value;
                columns::failRead(table, column, "not a date-time text: " + std::string(text));
            }
        }
        // Rare kinds go through the general conversion and its messages.
        return columns::convert<T>(_statement.column(i), table, column);
    }

    const SqliteStatement& _statement;
};

}  // namespace bramet
