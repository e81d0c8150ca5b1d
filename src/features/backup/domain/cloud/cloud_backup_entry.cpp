/*
 * Converts a backup's description to the string map stored with the Drive file, and back. Reading
 * is lenient: only "deviceId" must be present, while a missing text becomes empty and an
 * unreadable count becomes 0.
 */
#include "features/backup/domain/cloud/cloud_backup_entry.hpp"

#include <charconv>

namespace bramet {

namespace {

// A whole decimal number, else 0 ("12a" is not one).
int countOf(const std::map<std::string, std::string>& properties, const std::string& key) {
    auto it = properties.find(key);
    if (it == properties.end() || it->second.empty()) return 0;
    int value = 0;
    const char* begin = it->second.data();
    const char* end = begin + it->second.size();
    auto [ptr, ec] = std::from_chars(begin, end, value);
    // Parsing stops at the first character that is no digit, so ptr short of end means trailing
    // text; a number too large for int sets ec. A leading minus is accepted: "-3" gives -3.
    if (ec != std::errc() || ptr != end) return 0;
    return value;
}

std::string textOf(const std::map<std::string, std::string>& properties, const std::string& key) {
    auto it = properties.find(key);
    return it == properties.end() ? std::string() : it->second;
}

}  // namespace

std::map<std::string, std::string> CloudBackupMetadata::toAppProperties() const {
    std::map<std::string, std::string> properties{
        {"deviceId", deviceId},
        {"deviceName", deviceName},
        {"scores", std::to_string(scores)},
        {"setlists", std::to_string(setlists)},
        {"appVersion", appVersion},
    };
    // Unset optionals write no key at all, so that reading the map back gives none again.
    if (kind) properties["kind"] = *kind;
    if (songs) properties["songs"] = std::to_string(*songs);
    return properties;
}

std::optional<CloudBackupMetadata> CloudBackupMetadata::fromAppProperties(
    const std::map<std::string, std::string>& properties) {
    auto id = properties.find("deviceId");
    // Only the presence of the key is tested: an empty "deviceId" still gives a description.
    if (id == properties.end()) return std::nullopt;
    CloudBackupMetadata metadata;
    metadata.deviceId = id->second;
    metadata.deviceName = textOf(properties, "deviceName");
    metadata.scores = countOf(properties, "scores");
    metadata.setlists = countOf(properties, "setlists");
    // A missing key leaves none, meaning the count is not known; a key with an unreadable value
    // gives 0.
    if (properties.contains("songs")) metadata.songs = countOf(properties, "songs");
    metadata.appVersion = textOf(properties, "appVersion");
    if (auto kind = properties.find("kind"); kind != properties.end()) metadata.kind = kind->second;
    return metadata;
}

}  // namespace bramet
