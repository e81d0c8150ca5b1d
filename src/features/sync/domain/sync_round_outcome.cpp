/*
 * Condenses a run's report into at most one stop cause and a storage-failure flag, which the
 * scheduler turns into its next delays.
 */
#include "features/sync/domain/sync_round_outcome.hpp"

#include <algorithm>

namespace bramet {

SyncRoundOutcome syncOutcomeOfReport(const SyncReport& report) {
    const bool permissionLost = std::any_of(report.failures.begin(), report.failures.end(), [](const std::string& f) {
        return f.find(kSyncPermissionLostText) != std::string::npos;
    });
    SyncRoundOutcome outcome;
    outcome.ran = true;
    if (permissionLost) {
        outcome.stop = SyncStopCause::permission;
    } else if (report.formatTooNew) {
        outcome.stop = SyncStopCause::formatTooNew;
    } else if (report.deviceIdCollision) {
        outcome.stop = SyncStopCause::deviceIdCollision;
    } else if (report.unsupported) {
        outcome.stop = SyncStopCause::unsupported;
    }
    // With a lost permission the other failures do not count either: the permission text plus one
    // timeout gives false, unless bigDeletionBackupError is set.
    outcome.storageFailed = (!report.failures.empty() && !permissionLost) || report.bigDeletionBackupError.has_value();
    return outcome;
}

}  // namespace bramet
