#pragma once

// The converter of an enumeration column: the member's name towards SQL and
// back. `fromSql` is the strict reading (a text that names no member is an
// argument error); rows are mapped with the tolerant reading, which gives the
// enumeration's fallback member and logs a warning, so one bad row never
// fails a whole query. Any thread.

#include <stdexcept>
#include <string>
#include <string_view>

#include "core/utils/enum_names.hpp"

namespace bramet {

template <EnumWithFallback E>
struct EnumColumnConverter {
    std::string toSql(E value) const { return std::string(enumName(value)); }
    E fromSql(std::string_view stored) const {
        if (auto member = enumFromName<E>(stored)) return *member;
        throw std::invalid_argument("No enum value with that name: \"" + std::string(stored) + "\"");
    }
    E fromSqlTolerant(std::string_view stored) const { return *enumFromStorage<E>(stored); }
};

}  // namespace bramet
