#pragma once

// When to ask for a store review: after 3 live outings of at least 10
// minutes with at least 3 songs, or 10 songs added in the editor; at most 3
// times in all and 120 days apart. The counters live in the prompt store; a
// raised request lives in memory until the scheduler asks. The editor and
// live mode report without waiting, so recording never fails. Main thread
// only.

#include <chrono>
#include <functional>
#include <map>
#include <memory>

#include "core/utils/task.hpp"
#include "features/app_review/domain/app_review_gateway.hpp"
#include "features/app_review/domain/app_review_prompt_store.hpp"

namespace bramet {

class AppReviewService {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    static constexpr int kQualifyingOutings = 3;
    static constexpr int kAddedSongs = 10;
    static constexpr std::chrono::seconds kBetweenDialogs{120LL * 24 * 60 * 60};
    static constexpr int kMostDialogs = 3;
    static constexpr std::chrono::minutes kShortestOuting{10};
    static constexpr int kFewestOutingSongs = 3;

    AppReviewService(std::shared_ptr<AppReviewGateway> gateway, std::shared_ptr<AppReviewPromptStore> store,
                     Clock clock);
    ~AppReviewService();
    AppReviewService(const AppReviewService&) = delete;
    AppReviewService& operator=(const AppReviewService&) = delete;

    static bool countsAsOuting(std::chrono::milliseconds length, int distinctSongs);
    // Asking is allowed below 3 dialogs and 120 days after the last one; a
    // last dialog in the future (the clock went back) does not allow it.
    static bool askingAllowed(const AppReviewPromptState& state, std::chrono::system_clock::time_point now);

    Task<void> recordSongAdded();
    Task<void> recordLiveOuting(std::chrono::milliseconds length, int distinctSongs);
    // Shows the review dialog when a request is pending. The gateway's
    // error reaches the caller.
    Task<void> askIfPending();

    bool hasPendingRequest() const { return _pending; }

    // Request events, to every listener; after dispose() the handle is 0 and
    // nothing is told.
    using Listener = std::function<void()>;
    int listenToRequests(Listener listener);
    void stopListening(int handle);
    // No request reaches any listener after this.
    void dispose();

private:
    Task<void> record(bool outing);
    void raise();

    std::shared_ptr<AppReviewGateway> _gateway;
    std::shared_ptr<AppReviewPromptStore> _store;
    Clock _clock;
    bool _pending = false;
    bool _disposed = false;
    int _nextHandle = 1;
    std::map<int, Listener> _listeners;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace bramet
