#pragma once

// An archive in the Drive backup folder as the backup lists show it. Plain
// value; any thread.

#include <optional>
#include <string>

#include "core/domain/date_time.hpp"

namespace bramet {

// What an archive on Drive says about itself.
struct CloudBackupMetadata {
    std::optional<std::string> deviceId;
    std::optional<std::string> deviceName;
    int totalScores = 0;
    int totalSetlists = 0;
    bool operator==(const CloudBackupMetadata&) const = default;
};

// One archive in the Drive backup folder.
struct CloudBackupEntry {
    std::string id;
    std::string name;
    DateTime time;
    std::optional<CloudBackupMetadata> metadata;
    bool operator==(const CloudBackupEntry&) const = default;
};

}  // namespace bramet
