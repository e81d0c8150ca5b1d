/*
 * Holds an upload's result in three optionals, and a caller learns the case by testing which one
 * is set.
 */
#pragma once

// The result of one archive upload: exactly one of entry, skip and error.

#include <optional>
#include <string_view>

#include "features/backup/domain/cloud/cloud_backup_entry.hpp"
#include "features/backup/domain/cloud/cloud_backup_error.hpp"

namespace bramet {

enum class CloudSyncSkip { disabled, offline, meteredNotAllowed, libraryOnline };

std::string_view cloudSyncSkipName(CloudSyncSkip skip);

// The factories below each fill one field and leave the other two empty. The struct is an open
// aggregate that does not check this itself, so new code should build outcomes through them.
struct CloudSyncOutcome {
    std::optional<CloudBackupEntry> entry;
    std::optional<CloudSyncSkip> skip;
    std::optional<CloudBackupError> error;

    static CloudSyncOutcome uploaded(CloudBackupEntry entry) { return {std::move(entry), std::nullopt, std::nullopt}; }
    static CloudSyncOutcome skipped(CloudSyncSkip why) { return {std::nullopt, why, std::nullopt}; }
    static CloudSyncOutcome failed(CloudBackupError error) { return {std::nullopt, std::nullopt, std::move(error)}; }
};

}  // namespace bramet
