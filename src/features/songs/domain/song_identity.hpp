#pragma once

// The song uuid of a version stored before songs existed. Name-based
// (version 5, SHA-1) in a fixed namespace, so every device, the schema
// upgrade that made songs and a backup restore agree on it. Any thread.

#include <string>
#include <string_view>

namespace bramet {

class SongIdentity {
public:
    static constexpr std::string_view kNamespace = "db709b45-b6ec-4942-9c2d-0df295caa465";

    // Lower-case canonical uuid text.
    static std::string forLegacyScore(std::string_view legacyScoreUuid);
    // Version 5 uuid of `name` in the namespace `namespaceUuid` (see
    // core/utils/name_based_uuid.hpp, which serves every name-based id).
    static std::string nameBased(std::string_view namespaceUuid, std::string_view name);
};

}  // namespace bramet
