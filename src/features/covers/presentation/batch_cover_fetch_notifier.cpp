/*
 * Fetches missing covers in one batch: fetchAll reads the scores without a cover and keeps those
 * with a non-blank artist, then start hands the list to two coroutines that draw from it through a
 * shared index. Each counted fetch publishes new totals, and the last worker to leave publishes
 * completed. The workers share plain counters because they run on one thread and switch only where
 * they await. A batch may publish only while it is the current one and not cancelled.
 */
#include "features/covers/presentation/batch_cover_fetch_notifier.hpp"

#include "core/text/text.hpp"

namespace bramet {

std::string toString(BatchFetchStatus status) { return enumText(status); }

BatchCoverFetchState BatchCoverFetchState::copyWith(const Changes& c) const {
    BatchCoverFetchState next = *this;
    if (c.status) next.status = *c.status;
    if (c.processedCount) next.processedCount = *c.processedCount;
    if (c.successCount) next.successCount = *c.successCount;
    if (c.failCount) next.failCount = *c.failCount;
    next.error = c.error;
    return next;
}

// One run over one candidate list. A cancelled batch keeps its own object,
// so its late workers can never count into (or publish over) a newer one.
struct BatchCoverFetchNotifier::Batch {
    std::vector<Score> candidates;
    std::size_t next = 0;
    int processed = 0;
    int successes = 0;
    int failures = 0;
    // Falls by one as a worker runs out of candidates; a worker that stops early on a cancel
    // leaves it as it is.
    int workersLeft = kWorkers;
    bool cancelled = false;
};

BatchCoverFetchNotifier::BatchCoverFetchNotifier(ScoreRepository& repository, CoverArtRetryCoordinator& coordinator)
    : _repository(repository), _coordinator(coordinator) {}

// The repository callback and the workers hold their own copy of the flag, so it can still be read
// once the notifier is gone.
BatchCoverFetchNotifier::~BatchCoverFetchNotifier() {
    *_alive = false;
    if (_current) _current->cancelled = true;
}

void BatchCoverFetchNotifier::fetchAll() {
    // _reading covers the time before the status turns to running. A cancelled batch does not
    // block a new one, even while its workers still await their last fetch.
    if (_reading || (_current && !_current->cancelled && _state.get().status == BatchFetchStatus::running)) return;
    _reading = true;
    _repository.getScoresWithoutCover([this, alive = _alive](Outcome<std::vector<Score>> outcome) {
        if (!*alive) return;
        _reading = false;
        if (!outcome.ok()) {
            _state.set(_state.get().copyWith({.status = BatchFetchStatus::error, .error = outcome.errorMessage()}));
            return;
        }
        std::vector<Score> candidates;
        for (Score& score : outcome.value()) {
            if (score.artist() && !text::isBlank(*score.artist())) candidates.push_back(std::move(score));
        }
        start(std::move(candidates));
    });
}

void BatchCoverFetchNotifier::start(std::vector<Score> candidates) {
    if (candidates.empty()) {
        _current.reset();
        _state.set(BatchCoverFetchState{.status = BatchFetchStatus::completed});
        return;
    }
    auto batch = std::make_shared<Batch>();
    batch->candidates = std::move(candidates);
    // Set before the workers start, since publish and the completion check compare their batch
    // with it. The running state comes first too: later updates copy its total.
    _current = batch;
    _state.set(BatchCoverFetchState{.status = BatchFetchStatus::running,
                                    .total = static_cast<int>(batch->candidates.size())});
    // With one candidate, one worker takes index 0 and the other finds the list used up; whichever
    // leaves last brings workersLeft to 0.
    for (int i = 0; i < kWorkers; ++i) worker(batch);
}

void BatchCoverFetchNotifier::cancel() {
    if (!_current || _current->cancelled) return;
    _current->cancelled = true;
    _state.set(_state.get().copyWith({.status = BatchFetchStatus::cancelled}));
}

void BatchCoverFetchNotifier::publish(const std::shared_ptr<Batch>& batch, const BatchCoverFetchState& next) {
    if (batch == _current && !batch->cancelled) _state.set(next);
}

Task<void> BatchCoverFetchNotifier::worker(std::shared_ptr<Batch> batch) {
    auto alive = _alive;
    while (!batch->cancelled && batch->next < batch->candidates.size()) {
        // Taken before the fetch is awaited: no candidate is fetched twice.
        const Score candidate = batch->candidates[batch->next++];
        try {
            // Made before the co_await: GCC 12 destroys a by-value argument
            // built inside a co_await operand twice.
            Task<CoverArtAttemptResult> fetch = _coordinator.fetchForScore(candidate, true);
            const CoverArtAttemptResult result = co_await fetch;
            // Other statuses raise only the processed count: one success, one deferred and one
            // skipped give 3 processed, 1 success and 1 failure.
            if (result.status == CoverArtAttemptStatus::success) ++batch->successes;
            if (result.status == CoverArtAttemptStatus::deferred) ++batch->failures;
        } catch (...) {
            ++batch->failures;
        }
        // The flag is tested before publish, which reads members of the notifier.
        if (!*alive || batch->cancelled) co_return;
        ++batch->processed;
        publish(batch, _state.get().copyWith({.processedCount = batch->processed,
                                              .successCount = batch->successes,
                                              .failCount = batch->failures}));
    }
    if (!*alive) co_return;
    if (--batch->workersLeft == 0 && !batch->cancelled && batch == _current) {
        _state.set(_state.get().copyWith({.status = BatchFetchStatus::completed}));
    }
}

}  // namespace bramet
