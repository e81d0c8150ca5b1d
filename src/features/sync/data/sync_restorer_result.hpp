#pragma once

// What going back to a restore point gives: the name of the before-restore
// point it wrote, or the reason it stopped. Kept apart from the restorer so
// the controller and the screens can name them without the engine's
// headers. Values; any thread.

#include <stdexcept>
#include <string>

#include "features/sync/domain/sync_restore_step.hpp"

namespace bramet {

// Every failure a restore expects. The detail is a developer text for the
// log (partly Italian); screens show the problem's own sentence.
class SyncRestoreException : public std::runtime_error {
public:
    SyncRestoreException(SyncRestoreProblem problem, std::string detail);

    SyncRestoreProblem problem() const { return _problem; }
    const std::string& detail() const { return _detail; }
    // "SyncRestoreException(<problem>: <detail>)"
    std::string toString() const { return what(); }

private:
    SyncRestoreProblem _problem;
    std::string _detail;
};

struct SyncRestoreResult {
    // The file name of the point that holds the library as it was just
    // before this restore; restoring it undoes the restore.
    std::string beforeRestoreName;

    friend bool operator==(const SyncRestoreResult&, const SyncRestoreResult&) = default;
};

}  // namespace bramet
