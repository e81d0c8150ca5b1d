/*
 * Fetches cover art for scores and keeps the store of retries in step with the outcome. retryDue()
 * picks the entries whose time has come and passes their scores to fetchForScore(), which joins a
 * running lookup, defers, or starts fetchOne(). That one stores the cover and removes the entry,
 * or on a network error lets scheduleRetry() write the next one. _inFlight maps a score's uuid to
 * its unfinished lookup, so that calls for the same score share one request.
 */
#include "features/songs/data/cover_art_retry_coordinator.hpp"

#include "core/logging/app_logger.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace bramet {

namespace {
constexpr std::string_view kCoverArtRetryCoordinatorTag = "CoverArt";
// Due entries beyond this number stay in the store for a later run.
constexpr std::size_t maxDuePerRun = 3;
}  // namespace

// The number of earlier failures selects the delay: the first failure has no previous entry, uses
// index 0 and is stored with count 1, so the second uses index 1. Past the end of the list the
// last delay repeats. `retryAfter` can only lengthen the wait: against a delay of 60 s, 90 s would
// win and 30 s would change nothing.
CoverArtRetryEntry CoverArtRetryPolicy::nextEntry(const std::string& scoreUuid,
                                                  const std::optional<CoverArtRetryEntry>& previous,
                                                  const DateTime& now,
                                                  std::optional<std::chrono::milliseconds> retryAfter) {
    int attempts = previous ? previous->attemptCount : 0;
    auto index = static_cast<std::size_t>(std::clamp(attempts, 0, static_cast<int>(delays.size()) - 1));
    std::chrono::microseconds wait = delays[index];
    if (retryAfter && *retryAfter > wait) wait = *retryAfter;
    return {.scoreUuid = scoreUuid,
            .attemptCount = attempts + 1,
            .nextAttemptAt = DateTime::utc(now.instant() + wait)};
}

std::string toString(CoverArtAttemptStatus status) { return enumText(status); }

CoverArtRetryCoordinator::CoverArtRetryCoordinator(CoverArtScoreAccess& repository, CoverArtRetryStore& store,
                                                   CoverArtService& service, std::function<DateTime()> now)
    : _repository(repository), _store(store), _service(service), _now(std::move(now)) {}

std::optional<CoverArtRetryEntry> CoverArtRetryCoordinator::entryOf(const std::string& uuid) {
    for (auto& entry : _store.getAll()) {
        if (entry.scoreUuid == uuid) return entry;
    }
    return std::nullopt;
}

// An entry whose time is exactly now no longer waits.
bool CoverArtRetryCoordinator::isWaitingForRetry(const std::string& uuid) {
    auto entry = entryOf(uuid);
    return entry && entry->nextAttemptAt.instant() > _now().instant();
}

// `force` skips the retry wait but still joins a running lookup. Callers that join get the same
// result, or the same exception, as the one that started it.
Task<CoverArtAttemptResult> CoverArtRetryCoordinator::fetchForScore(Score score, bool force) {
    const std::string uuid = score.uuid();
    if (auto running = _inFlight.find(uuid); running != _inFlight.end()) {
        // A copy of the task, because the map entry is erased when the lookup ends, while this
        // caller may still be suspended on it.
        Task<CoverArtAttemptResult> shared = running->second;
        co_return co_await shared;
    }
    if (!force && isWaitingForRetry(uuid)) co_return CoverArtAttemptResult{CoverArtAttemptStatus::deferred};

    Task<CoverArtAttemptResult> lookup = fetchOne(std::move(score));
    // A lookup that finished without suspending leaves nothing to join and is not recorded; the
    // erase below then finds no entry.
    if (!lookup.done()) _inFlight[uuid] = lookup;
    std::exception_ptr error;
    CoverArtAttemptResult result;
    try {
        result = co_await lookup;
    } catch (...) {
        // Held back so that the erase also runs after a failure. Otherwise later calls for this
        // score would keep joining the failed lookup.
        error = std::current_exception();
    }
    _inFlight.erase(uuid);
    if (error) std::rethrow_exception(error);
    co_return result;
}

Task<CoverArtAttemptResult> CoverArtRetryCoordinator::fetchOne(Score score) {
    const std::string uuid = score.uuid();
    Task<std::optional<CoverArtResult>> lookup = _service.fetchCoverArt(score.artist(), score.title(), uuid);
    std::optional<CoverArtResult> found;
    std::optional<CoverArtException> networkFailure;
    try {
        found = co_await lookup;
    } catch (const CoverArtException& error) {
        // Other kinds of error go to the caller and leave the retry store as it was.
        if (error.type() != CoverArtErrorType::networkError) throw;
        // Kept for after the handler, since C++ does not allow co_await inside a catch block and
        // scheduling the retry has to wait.
        networkFailure = error;
    }

    if (networkFailure) {
        Task<bool> scheduling = scheduleRetry(uuid, networkFailure->retryAfter());
        bool scheduled = co_await scheduling;
        if (!scheduled) co_return CoverArtAttemptResult{CoverArtAttemptStatus::skipped};
        auto status = networkFailure->statusCode();
        AppLogger::warning(
            "cover_fetch_deferred status=" + (status ? std::to_string(*status) : std::string("transport")), kCoverArtRetryCoordinatorTag);
        co_return CoverArtAttemptResult{CoverArtAttemptStatus::deferred};
    }

    // Done before the cover is looked at, so a result without a cover can still supply the
    // duration.
    if (found && found->durationSec) {
        Task<bool> filling = _repository.fillEmptyDuration(uuid, *found->durationSec);
        co_await filling;
    }
    // An answer without a cover is final: the entry goes and no retry is planned.
    if (!found || !found->coverPath) {
        _store.remove(uuid);
        co_return CoverArtAttemptResult{CoverArtAttemptStatus::notFound};
    }
    const std::string path = *found->coverPath;
    Task<std::optional<Score>> before = _repository.getScoreById(uuid);
    // The score may have been deleted during the lookup. The cover fetched for it then belongs to
    // nothing and is removed.
    if (!(co_await before)) {
        _service.deleteCoverArt(uuid);
        _store.remove(uuid);
        co_return CoverArtAttemptResult{CoverArtAttemptStatus::skipped};
    }
    Task<void> storing = _repository.updateCoverArtPath(uuid, path);
    co_await storing;
    // Read again because the update reports no result: only a score that now carries this very
    // path counts as a success.
    Task<std::optional<Score>> after = _repository.getScoreById(uuid);
    std::optional<Score> stored = co_await after;
    if (stored && stored->coverArtPath() == path) {
        _store.remove(uuid);
        co_return CoverArtAttemptResult{CoverArtAttemptStatus::success, path};
    }
    // The path did not stick (the version moved or its song changed meanwhile).
    _service.deleteCoverArt(uuid);
    _store.remove(uuid);
    co_return CoverArtAttemptResult{CoverArtAttemptStatus::skipped};
}

// Stores the next attempt and returns true, or returns false when the score no longer exists. The
// entry is written before the score is read and taken back if there is none, so a deleted score
// leaves no retry behind.
Task<bool> CoverArtRetryCoordinator::scheduleRetry(std::string uuid, std::optional<std::chrono::milliseconds> retryAfter) {
    const DateTime now = _now();
    CoverArtRetryEntry next = CoverArtRetryPolicy::nextEntry(uuid, entryOf(uuid), now, retryAfter);
    _store.put(next);
    Task<std::optional<Score>> reading = _repository.getScoreById(uuid);
    if (!(co_await reading)) {
        _store.remove(uuid);
        co_return false;
    }
    // Cut to whole seconds, for the log only; the stored time keeps its precision.
    auto delay = std::chrono::duration_cast<std::chrono::seconds>(next.nextAttemptAt.instant() - now.instant());
    AppLogger::info(fmt::format("cover_retry_scheduled attempt={} delay_s={}", next.attemptCount, delay.count()), kCoverArtRetryCoordinatorTag);
    co_return true;
}

Task<CoverArtRetryRunResult> CoverArtRetryCoordinator::retryDue() {
    const DateTime now = _now();
    std::vector<CoverArtRetryEntry> due;
    for (auto& entry : _store.getAll()) {
        if (entry.isDue(now)) due.push_back(entry);
    }
    // The longest overdue come first, and this has to precede the cut: of five due entries, the
    // three with the earliest times are tried.
    std::stable_sort(due.begin(), due.end(), [](const auto& a, const auto& b) {
        return a.nextAttemptAt.instant() < b.nextAttemptAt.instant();
    });
    if (due.size() > maxDuePerRun) due.resize(maxDuePerRun);

    int processed = 0;
    int successes = 0;
    int deferred = 0;
    for (const auto& entry : due) {
        Task<std::optional<Score>> reading = _repository.getScoreById(entry.scoreUuid);
        std::optional<Score> score = co_await reading;
        // The score is gone or has a cover by now, so the entry is dropped. It still used one of
        // the run's places but is not counted as processed.
        if (!score || (score->coverArtPath() && !score->coverArtPath()->empty())) {
            _store.remove(entry.scoreUuid);
            continue;
        }
        Task<CoverArtAttemptResult> attempt = fetchForScore(*score);
        CoverArtAttemptResult result = co_await attempt;
        // Results of notFound and skipped count here only, so the other two counters need not add
        // up to this one.
        ++processed;
        if (result.status == CoverArtAttemptStatus::success) ++successes;
        if (result.status == CoverArtAttemptStatus::deferred) ++deferred;
    }
    AppLogger::info(fmt::format("cover_retry_run processed={} success={} deferred={}", processed, successes, deferred),
                    kCoverArtRetryCoordinatorTag);
    co_return CoverArtRetryRunResult{successes};
}

}  // namespace bramet
