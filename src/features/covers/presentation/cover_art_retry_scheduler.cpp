/*
 * Runs background upkeep for covers: schedule posts a check to the main loop, and the check awaits
 * the gate, the due retries, the library load and the duration backfill in that order. _scheduled
 * covers the wait in the loop and _running the check itself. The shared _mounted flag is tested
 * after an await before members are used again.
 */
#include "features/covers/presentation/cover_art_retry_scheduler.hpp"

#include <exception>

#include "core/data/database/main_loop_post.hpp"
#include "core/logging/app_logger.hpp"

namespace bramet {

CoverArtRetryScheduler::CoverArtRetryScheduler(Dependencies dependencies) : _deps(std::move(dependencies)) {}

CoverArtRetryScheduler::~CoverArtRetryScheduler() { *_mounted = false; }

void CoverArtRetryScheduler::schedule() {
    if (_scheduled || _running) return;
    _scheduled = true;
    postToMainContext(nullptr, [this, mounted = _mounted] {
        if (!*mounted) return;
        _scheduled = false;
        if (_running) return;
        check();
    });
}

Task<void> CoverArtRetryScheduler::check() {
    auto mounted = _mounted;
    _running = true;
    ++_checksRun;
    try {
        // Each task is made in a statement of its own and then awaited: GCC 12
        // destroys the temporaries of a co_await operand twice (a by-value
        // argument built there frees what the frame still holds).
        Task<bool> gate = _deps.gate.allowed();
        const bool allowed = co_await gate;
        // A closed gate skips the backfill as well as the retries.
        if (allowed && *mounted) {
            Task<CoverArtRetryRunResult> retries = _deps.coordinator.retryDue();
            const CoverArtRetryRunResult run = co_await retries;
            if (*mounted) {
                // Kept results may predate the covers just saved, so they are dropped and read
                // anew.
                if (run.successCount > 0) _deps.fetches.invalidateAll();
                Task<void> loaded = _deps.libraryLoaded();
                co_await loaded;
                if (*mounted && _deps.backfill) {
                    // Captures the flag and not this, so it can still be called after the
                    // scheduler is destroyed.
                    std::function<bool()> stillMounted = [mounted] { return *mounted; };
                    Task<int> backfill = _deps.backfill->run(std::move(stillMounted));
                    co_await backfill;
                }
            }
        }
    } catch (const std::exception& e) {
        AppLogger::error("Deferred cover retry failed", e, "CoverArt");
    } catch (...) {
        AppLogger::error("Deferred cover retry failed", "CoverArt");
    }
    // Also reached after an exception or a closed gate; left true, _running would make schedule
    // ignore every later call.
    if (*mounted) _running = false;
}

}  // namespace bramet
