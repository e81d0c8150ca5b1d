#include "features/sync/data/sync_restorer_result.hpp"

namespace bramet {

namespace {

std::string syncRestoreExceptionText(SyncRestoreProblem problem, const std::string& detail) {
    return "SyncRestoreException(" + std::string(syncRestoreProblemName(problem)) + ": " + detail + ")";
}

}  // namespace

SyncRestoreException::SyncRestoreException(SyncRestoreProblem problem, std::string detail)
    : std::runtime_error(syncRestoreExceptionText(problem, detail)), _problem(problem), _detail(std::move(detail)) {}

}  // namespace bramet
