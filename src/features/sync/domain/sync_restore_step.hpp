#pragma once

// Going back to a restore point: the steps the progress dialog walks
// through, in the order they come, and why a restore failed. The restorer
// reports every step but `waiting`, which the controller sets itself while
// a run already under way finishes. Plain values; any thread.

#include <string_view>

namespace bramet {

enum class SyncRestoreStep { waiting, syncing, downloading, savingBefore, writing, publishing };

// Nothing depends on the order of the problems.
enum class SyncRestoreProblem {
    network,
    permission,
    unreadable,
    missingFiles,
    formatTooNew,
    unsupported,
    collision,
    notReady
};

// The member's own name ("savingBefore", "missingFiles"), as log lines and
// text forms write it.
std::string_view syncRestoreStepName(SyncRestoreStep step);
std::string_view syncRestoreProblemName(SyncRestoreProblem problem);

}  // namespace bramet
