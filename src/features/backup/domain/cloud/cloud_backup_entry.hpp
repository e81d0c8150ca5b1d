#pragma once

// One backup archive in the Drive backup folder, with the description the
// uploading device stored as the file's app properties. Plain values.

#include <map>
#include <optional>
#include <string>

#include "core/domain/date_time.hpp"

namespace bramet {

struct CloudBackupMetadata {
    std::string deviceId;
    std::string deviceName;
    int scores = 0;  // versions
    int setlists = 0;
    std::string appVersion;
    // None for an ordinary backup, "weekly" for the weekly public copy.
    std::optional<std::string> kind;
    // Songs the versions belong to; none from devices that did not say.
    std::optional<int> songs;

    // The app properties, in the order they are written.
    std::map<std::string, std::string> toAppProperties() const;
    // None when the properties carry no "deviceId".
    static std::optional<CloudBackupMetadata> fromAppProperties(const std::map<std::string, std::string>& properties);

    bool operator==(const CloudBackupMetadata&) const = default;
};

struct CloudBackupEntry {
    std::string id;
    std::string name;
    DateTime modifiedTime;
    std::optional<CloudBackupMetadata> metadata;

    bool operator==(const CloudBackupEntry&) const = default;
};

}  // namespace bramet
