/*
 * Builds the marks of an IN list: 2 gives "?, ?", 0 an empty text.
 */
#include "core/data/database/sql_lists.hpp"

namespace bramet::sql {

std::string placeholders(std::size_t count) {
    std::string out;
    out.reserve(count * 3);
    for (std::size_t i = 0; i < count; ++i) out += i == 0 ? "?" : ", ?";
    return out;
}

}  // namespace bramet::sql
