#pragma once

// Retries the covers whose lookup failed on the network, and fills missing
// song durations: once after the first frame and again each time the app
// comes back to the foreground. One check at a time, each a single pass.
// Part of the app's root; it shows nothing. Main thread only.

#include <functional>
#include <memory>

#include "core/utils/task.hpp"
#include "features/songs/data/cover_art_retry_coordinator.hpp"
#include "features/songs/data/duration_backfill.hpp"
#include "features/covers/presentation/cover_art_fetch.hpp"
#include "features/covers/presentation/cover_art_gate.hpp"

namespace bramet {

class CoverArtRetryScheduler {
public:
    struct Dependencies {
        AutoFetchGate& gate;
        CoverArtRetryCoordinator& coordinator;
        CoverArtFetchFamily& fetches;
        // Finishes once the library list has loaded.
        std::function<Task<void>()> libraryLoaded;
        // None when the cover service offers no durations.
        DurationBackfill* backfill = nullptr;
    };

    explicit CoverArtRetryScheduler(Dependencies dependencies);
    ~CoverArtRetryScheduler();
    CoverArtRetryScheduler(const CoverArtRetryScheduler&) = delete;
    CoverArtRetryScheduler& operator=(const CoverArtRetryScheduler&) = delete;

    // After the first frame, and on every resume. A check already scheduled
    // or running absorbs the call.
    void schedule();

    int checksRun() const { return _checksRun; }
    // A check is scheduled or under way.
    bool busy() const { return _scheduled || _running; }

private:
    Task<void> check();

    Dependencies _deps;
    std::shared_ptr<bool> _mounted = std::make_shared<bool>(true);
    bool _scheduled = false;
    bool _running = false;
    int _checksRun = 0;
};

}  // namespace bramet
