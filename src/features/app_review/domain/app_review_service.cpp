/*
 * Turns reported outings and added songs into stored counts, and the counts into a request held in
 * memory. Each record is read, raised by one and written back before the limits are checked;
 * listeners then learn of the request, and askIfPending() uses it up. Only a dialog that was
 * really shown resets the counts. The coroutines copy what they need from the members first,
 * because the service may be destroyed while they wait.
 */
#include "features/app_review/domain/app_review_service.hpp"

#include <exception>
#include <vector>

namespace bramet {

AppReviewService::AppReviewService(std::shared_ptr<AppReviewGateway> gateway,
                                   std::shared_ptr<AppReviewPromptStore> store, Clock clock)
    : _gateway(std::move(gateway)), _store(std::move(store)), _clock(std::move(clock)) {}

AppReviewService::~AppReviewService() { *_alive = false; }

// Both limits are inclusive: exactly 10 minutes with 3 different songs counts.
bool AppReviewService::countsAsOuting(std::chrono::milliseconds length, int distinctSongs) {
    return length >= kShortestOuting && distinctSongs >= kFewestOutingSongs;
}

// The cap comes first, so after 3 dialogs no waiting time helps. Without an earlier dialog there
// is no gap to keep.
bool AppReviewService::askingAllowed(const AppReviewPromptState& state, std::chrono::system_clock::time_point now) {
    if (state.askCount >= kMostDialogs) return false;
    if (!state.lastAskedAt) return true;
    return now - *state.lastAskedAt >= kBetweenDialogs;
}

Task<void> AppReviewService::recordSongAdded() { return record(false); }

Task<void> AppReviewService::recordLiveOuting(std::chrono::milliseconds length, int distinctSongs) {
    if (!countsAsOuting(length, distinctSongs)) return readyTask();
    return record(true);
}

Task<void> AppReviewService::record(bool outing) {
    // Expires together with the service; checked after the last wait and before any member is
    // used.
    std::weak_ptr<bool> alive = _alive;
    auto store = _store;
    auto clock = _clock;
    // A failing store changes nothing and raises nothing; the editor and
    // live mode never hear of it.
    try {
        auto reading = store->read();
        AppReviewPromptState state = co_await reading;
        state = outing ? state.copyWith({.qualifyingOutings = state.qualifyingOutings + 1})
                       : state.copyWith({.addedSongs = state.addedSongs + 1});
        auto writing = store->write(state);
        co_await writing;
        if (alive.expired()) co_return;
        // The counts are already stored here, so a refusal loses nothing: they stay over the
        // limit, and the first event recorded after the 120 days raises the request at once. A
        // failed write skips this check.
        if ((state.qualifyingOutings >= kQualifyingOutings || state.addedSongs >= kAddedSongs) &&
            askingAllowed(state, clock())) {
            raise();
        }
    } catch (const std::exception&) {
    }
}

void AppReviewService::raise() {
    if (_disposed) return;
    _pending = true;
    // A copy: a listener may stop listening while it is told.
    std::vector<Listener> listeners;
    for (const auto& [handle, listener] : _listeners) listeners.push_back(listener);
    for (auto& listener : listeners) listener();
}

Task<void> AppReviewService::askIfPending() {
    if (!_pending) co_return;
    // Cleared first: a second call while the dialog shows does nothing.
    _pending = false;
    auto store = _store;
    auto clock = _clock;
    auto asking = _gateway->requestReview();
    const bool shown = co_await asking;
    // The counts stay untouched, but the request is spent; the next recorded event can raise it
    // again.
    if (!shown) co_return;
    try {
        // Read only after the dialog, so askCount grows from the value stored by then. Both counts
        // restart at 0, whatever they had reached.
        auto reading = store->read();
        AppReviewPromptState state = co_await reading;
        auto writing = store->write(state.copyWith(
            {.qualifyingOutings = 0, .addedSongs = 0, .lastAskedAt = clock(), .askCount = state.askCount + 1}));
        co_await writing;
    } catch (const std::exception&) {
    }
}

int AppReviewService::listenToRequests(Listener listener) {
    // Real handles start at 1, so 0 never matches a listener and can be passed to stopListening()
    // without effect.
    if (_disposed) return 0;
    const int handle = _nextHandle++;
    _listeners.emplace(handle, std::move(listener));
    return handle;
}

void AppReviewService::stopListening(int handle) { _listeners.erase(handle); }

void AppReviewService::dispose() {
    _disposed = true;
    _listeners.clear();
}

}  // namespace bramet
