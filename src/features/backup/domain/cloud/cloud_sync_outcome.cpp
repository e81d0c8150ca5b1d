/*
 * Gives each reason for a skipped upload its qualified name; a value outside the enumerators reads
 * as "CloudSyncSkip.disabled".
 */
#include "features/backup/domain/cloud/cloud_sync_outcome.hpp"

namespace bramet {

std::string_view cloudSyncSkipName(CloudSyncSkip skip) {
    switch (skip) {
        case CloudSyncSkip::disabled: return "CloudSyncSkip.disabled";
        case CloudSyncSkip::offline: return "CloudSyncSkip.offline";
        case CloudSyncSkip::meteredNotAllowed: return "CloudSyncSkip.meteredNotAllowed";
        case CloudSyncSkip::libraryOnline: return "CloudSyncSkip.libraryOnline";
    }
    return "CloudSyncSkip.disabled";
}

}  // namespace bramet
