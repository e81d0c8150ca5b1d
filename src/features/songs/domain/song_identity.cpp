/*
 * Song ids come from hashing text, so the same legacy uuid text gives the same song id on every
 * call.
 */
#include "features/songs/domain/song_identity.hpp"

#include "core/utils/name_based_uuid.hpp"

namespace bramet {

std::string SongIdentity::nameBased(std::string_view namespaceUuid, std::string_view name) {
    return nameBasedUuid(namespaceUuid, name);
}

std::string SongIdentity::forLegacyScore(std::string_view legacyScoreUuid) {
    return nameBased(kNamespace, legacyScoreUuid);
}

}  // namespace bramet
