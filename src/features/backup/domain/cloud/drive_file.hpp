#pragma once

// Drive's records as the app uses them. Plain values, any thread.

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "core/domain/date_time.hpp"

namespace bramet {

// One file resource of Drive (built by driveFileFromJson).
struct DriveFile {
    std::string id;
    std::string name;
    std::int64_t size = 0;
    DateTime modifiedTime = DateTime::fromMillisecondsSinceEpoch(0, true);
    DateTime createdTime = DateTime::fromMillisecondsSinceEpoch(0, true);
    std::map<std::string, std::string> appProperties;

    bool operator==(const DriveFile&) const = default;
};

struct CloudQuota {
    std::int64_t usage = 0;
    std::optional<std::int64_t> limit;

    bool operator==(const CloudQuota&) const = default;
};

// The signed-in Google account.
struct CloudAccount {
    std::string emailAddress;  // never empty
    std::optional<std::string> displayName;
    std::optional<std::string> photoLink;

    // The trimmed display name when not blank, else the e-mail address.
    std::string label() const;

    bool operator==(const CloudAccount&) const = default;
};

}  // namespace bramet
