/*
 * Maps each restore step and restore problem to a fixed word through a plain switch; the views
 * point at string literals, so callers may keep them for as long as they like.
 */
#include "features/sync/domain/sync_restore_step.hpp"

namespace bramet {

std::string_view syncRestoreStepName(SyncRestoreStep step) {
    switch (step) {
        case SyncRestoreStep::waiting: return "waiting";
        case SyncRestoreStep::syncing: return "syncing";
        case SyncRestoreStep::downloading: return "downloading";
        case SyncRestoreStep::savingBefore: return "savingBefore";
        case SyncRestoreStep::writing: return "writing";
        case SyncRestoreStep::publishing: return "publishing";
    }
    // Reached only by a value outside the enum, such as one cast from an integer. The switch has
    // no default, so compilers can warn when a new member lacks its case.
    return "waiting";
}

std::string_view syncRestoreProblemName(SyncRestoreProblem problem) {
    switch (problem) {
        case SyncRestoreProblem::network: return "network";
        case SyncRestoreProblem::permission: return "permission";
        case SyncRestoreProblem::unreadable: return "unreadable";
        case SyncRestoreProblem::missingFiles: return "missingFiles";
        case SyncRestoreProblem::formatTooNew: return "formatTooNew";
        case SyncRestoreProblem::unsupported: return "unsupported";
        case SyncRestoreProblem::collision: return "collision";
        case SyncRestoreProblem::notReady: return "notReady";
    }
    return "network";
}

}  // namespace bramet
