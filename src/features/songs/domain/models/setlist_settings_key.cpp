/*
 * Builds and splits the keys of setlist-bound settings; parse undoes of only while both parts are
 * non-empty and the setlist part has no underscore.
 */
#include "features/songs/domain/models/setlist_settings_key.hpp"

namespace bramet {
namespace {
constexpr std::string_view kPrefix = "sl_";
}

std::string SetlistSettingsKey::of(std::string_view setlistUuid, std::string_view scoreUuid) {
    std::string key(kPrefix);
    key += setlistUuid;
    key += '_';
    key += scoreUuid;
    return key;
}

std::optional<SetlistSettingsKeyParts> SetlistSettingsKey::parse(std::string_view key) {
    if (!key.starts_with(kPrefix)) return std::nullopt;
    const auto rest = key.substr(kPrefix.size());
    const auto split = rest.find('_');
    // Refuses an empty setlist part ("sl__b") and an empty version part ("sl_a_").
    if (split == std::string_view::npos || split == 0 || split + 1 == rest.size()) return std::nullopt;
    return SetlistSettingsKeyParts{std::string(rest.substr(0, split)), std::string(rest.substr(split + 1))};
}

}  // namespace bramet
