/*
 * Formats the activity, run status and run result as short text, writing enum values by name and
 * absent optionals as "null".
 */
#include "features/sync/presentation/sync_ui_state.hpp"

#include <fmt/format.h>

namespace bramet {

namespace {

const char* syncActivityStepName(SyncActivityStep step) {
    switch (step) {
        case SyncActivityStep::permission: return "permission";
        case SyncActivityStep::safetyBackup: return "safetyBackup";
        case SyncActivityStep::checking: return "checking";
        case SyncActivityStep::downloading: return "downloading";
        case SyncActivityStep::uploading: return "uploading";
        case SyncActivityStep::finishing: return "finishing";
    }
    // No default case above, so compilers can warn about an unhandled enumerator; only a value
    // outside the enum gets here.
    return "checking";
}

}  // namespace

std::string SyncActivity::toString() const {
    return fmt::format("SyncActivity({}, {}/{})", syncActivityStepName(step), done, total);
}

std::string syncRunStatusName(SyncRunStatus status) {
    switch (status) {
        case SyncRunStatus::done: return "done";
        case SyncRunStatus::failed: return "failed";
        case SyncRunStatus::cancelled: return "cancelled";
        case SyncRunStatus::disabled: return "disabled";
        case SyncRunStatus::notAuthorized: return "notAuthorized";
    }
    // An out-of-range value reads as a failure, never as a success.
    return "failed";
}

std::string SyncRunResult::toString() const {
    // A failed result with neither message nor report gives "SyncRunResult(failed, null, null)".
    return fmt::format("SyncRunResult({}, {}, {})", syncRunStatusName(status), message.value_or("null"),
                       report ? report->toString() : std::string("null"));
}

}  // namespace bramet
