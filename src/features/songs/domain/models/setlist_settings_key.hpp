#pragma once

// The key under which a song played from a setlist keeps its own viewer
// settings: "sl_" + setlist uuid + "_" + version uuid. Pure functions.

#include <optional>
#include <string>
#include <string_view>

namespace bramet {

struct SetlistSettingsKeyParts {
    std::string setlistUuid;
    std::string scoreUuid;

    bool operator==(const SetlistSettingsKeyParts&) const = default;
};

class SetlistSettingsKey {
public:
    static std::string of(std::string_view setlistUuid, std::string_view scoreUuid);

    // The two uuids of a setlist key, split at the first "_" after "sl_" (so a
    // version part keeps any further "_"); none for any other key, including
    // plain version uuids and keys with an empty part.
    static std::optional<SetlistSettingsKeyParts> parse(std::string_view key);
};

}  // namespace bramet
