/*
 * Turns a random UUID from libuuid into a lower-case string.
 */
#include "core/utils/uuid.hpp"

#include <uuid/uuid.h>

namespace bramet {

std::string newUuid() {
    uuid_t raw;
    uuid_generate_random(raw);
    // 36 characters and the closing NUL.
    char text[37];
    uuid_unparse_lower(raw, text);
    return std::string(text);
}

}  // namespace bramet
