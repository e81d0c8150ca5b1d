/*
 * Maps a missing collection uuid to the default one, so callers can compare plain strings.
 */
#include "features/collections/domain/collection.hpp"

namespace bramet {

std::string effectiveCollectionUuid(const std::optional<std::string>& uuid) {
    return uuid ? *uuid : std::string(defaultCollectionUuid);
}

}  // namespace bramet
