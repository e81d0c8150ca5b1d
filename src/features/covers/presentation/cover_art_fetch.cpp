/*
 * Answers cover results by uuid from a map of tasks, so callers share a fetch that is still under
 * way as well as a finished one. A fetch reads the score, then asks the settings gate, then turns
 * to the coordinator. Skipped results are kept like the others until they are invalidated.
 */
#include "features/covers/presentation/cover_art_fetch.hpp"

namespace bramet {

CoverArtFetchFamily::CoverArtFetchFamily(CoverArtScoreAccess& scores, CoverArtRetryCoordinator& coordinator,
                                         CoverArtAutoFetchRequests& requests, AutoFetchGate& gate)
    : _scores(scores), _coordinator(coordinator), _requests(requests), _gate(gate) {}

Task<CoverArtAttemptResult> CoverArtFetchFamily::get(const std::string& versionUuid) {
    if (auto it = _results.find(versionUuid); it != _results.end()) return it->second;
    auto task = fetch(versionUuid);
    _results.emplace(versionUuid, task);
    return task;
}

// Erased before the signal, so a listener that calls get again starts a new fetch instead of
// receiving the old result.
void CoverArtFetchFamily::invalidate(const std::string& versionUuid) {
    _results.erase(versionUuid);
    _invalidated.emit(versionUuid);
}

void CoverArtFetchFamily::invalidateAll() {
    _results.clear();
    _invalidated.emit(std::string());
}

Task<CoverArtAttemptResult> CoverArtFetchFamily::fetch(std::string versionUuid) {
    // Tasks are made before they are awaited: GCC 12 destroys a by-value
    // argument built inside a co_await operand twice.
    const std::shared_ptr<bool> alive = _alive;
    Task<std::optional<Score>> reading = _scores.getScoreById(versionUuid);
    const std::optional<Score> score = co_await reading;
    if (!*alive || !score) co_return CoverArtAttemptResult{CoverArtAttemptStatus::skipped, std::nullopt};
    // A cover already stored answers before the gate is asked, so it shows even with automatic
    // fetching off.
    if (score->coverArtPath()) co_return CoverArtAttemptResult{CoverArtAttemptStatus::success, score->coverArtPath()};
    Task<bool> asking = _gate.allowed();
    const bool allowed = co_await asking;
    // The request is looked up after the gate answers, so what counts is whether the version is
    // asked for at that moment.
    if (!*alive || !allowed || !_requests.contains(versionUuid)) {
        co_return CoverArtAttemptResult{CoverArtAttemptStatus::skipped, std::nullopt};
    }
    Task<CoverArtAttemptResult> fetching = _coordinator.fetchForScore(*score, false);
    co_return co_await fetching;
}

}  // namespace bramet
