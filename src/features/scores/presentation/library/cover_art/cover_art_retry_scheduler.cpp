/*
 * Runs the cover retry in the background, one check at a time. schedule() posts a check to the
 * main loop; the check asks the gate, retries what is due, waits for the library and then runs the
 * duration backfill if there is one. A failure is logged and ends that check only.
 */
#include "features/scores/presentation/library/cover_art/cover_art_retry_scheduler.hpp"

#include <exception>

#include "core/data/database/main_loop_post.hpp"
#include "core/logging/app_logger.hpp"

namespace bramet {

CoverArtRetryScheduler::CoverArtRetryScheduler(Dependencies dependencies) : _deps(std::move(dependencies)) {}

CoverArtRetryScheduler::~CoverArtRetryScheduler() { *_mounted = false; }

void CoverArtRetryScheduler::schedule() {
    // A request made while a check is posted or running is dropped, not queued.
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
    // This copy outlives the scheduler, so it can be tested after each co_await before any member
    // is touched.
    auto mounted = _mounted;
    _running = true;
    ++_checksRun;
    try {
        const bool allowed = co_await _deps.gate.allowed();
        if (allowed && *mounted) {
            const CoverArtRetryRunResult run = co_await _deps.coordinator.retryDue();
            if (*mounted) {
                if (run.successCount > 0) _deps.fetches.invalidateAll();
                co_await _deps.libraryLoaded();
                if (*mounted && _deps.backfill) {
                    co_await _deps.backfill->run([mounted] { return *mounted; });
                }
            }
        }
    } catch (const std::exception& e) {
        AppLogger::error("Deferred cover retry failed", e, "CoverArt");
    } catch (...) {
        AppLogger::error("Deferred cover retry failed", "CoverArt");
    }
    if (*mounted) _running = false;
}

}  // namespace bramet
