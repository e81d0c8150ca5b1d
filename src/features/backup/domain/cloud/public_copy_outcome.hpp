#pragma once

// The result of one run of the weekly public library copy: the uploaded
// archive, the reason nothing was tried, or the failure (of any type).

#include <exception>
#include <optional>
#include <string_view>

#include "features/backup/domain/cloud/cloud_backup_entry.hpp"

namespace bramet {

enum class PublicCopySkip { notDue, libraryOff, unavailable, notAuthorized, coolingDown, offline, metered };

// "PublicCopySkip.notDue", ...
std::string_view publicCopySkipName(PublicCopySkip skip);

struct PublicCopyOutcome {
    std::optional<CloudBackupEntry> entry;
    std::optional<PublicCopySkip> skip;
    std::exception_ptr error;

    static PublicCopyOutcome uploaded(CloudBackupEntry entry) { return {std::move(entry), std::nullopt, nullptr}; }
    static PublicCopyOutcome skipped(PublicCopySkip why) { return {std::nullopt, why, nullptr}; }
    static PublicCopyOutcome failed(std::exception_ptr error) { return {std::nullopt, std::nullopt, error}; }
};

}  // namespace bramet
