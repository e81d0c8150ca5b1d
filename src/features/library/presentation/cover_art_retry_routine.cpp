#include "features/library/presentation/cover_art_retry_routine.hpp"

#include <glibmm/main.h>

#include "core/logging/app_logger.hpp"
#include "core/presentation/after_first_frame.hpp"
#include "core/presentation/app_lifecycle.hpp"
#include "core/presentation/root_overlay.hpp"

#include "features/covers/presentation/cover_art_providers.hpp"
#include "features/covers/presentation/cover_art_retry_scheduler.hpp"
#include "features/songs/presentation/library_providers.hpp"

namespace bramet {
namespace {

// Finishes once the library list holds its first value.
Task<void> whenLoaded(ScoreListController& library) {
    Completer<void> done;
    if (!library.value().isLoading()) {
        done.complete();
        return done.task();
    }
    auto connection = std::make_shared<sigc::connection>();
    *connection = library.state().signalChanged().connect([done, connection](const AsyncValue<LibraryList>& v) mutable {
        if (v.isLoading()) return;
        connection->disconnect();
        done.complete();
    });
    return done.task();
}

class CoverArtRetryRoutine final : public RootRoutine {
public:
    explicit CoverArtRetryRoutine(ProviderScope& scope) : _scope(scope) {
        _lifecycle = scope.get(appLifecycleProvider).state().signalChanged().connect([this](AppLifecycleState s) {
            if (s == AppLifecycleState::resumed) resumed();
        });
        // After the first frame, behind what that frame set off: the
        // duration backfill reads every song without a duration and opens
        // the network (loading its library on a worker, which holds the
        // loader and with it the main thread's first thread-locals). The
        // main loop falls idle before the first frame too, between the
        // root's construction and the frame clock's first tick.
        _firstFrame = std::make_unique<AfterFirstFrame>(
            scope.get(rootOverlayProvider), [this] { start(); }, Glib::PRIORITY_LOW);
    }
    ~CoverArtRetryRoutine() override {
        _firstFrame.reset();
        _lifecycle.disconnect();
    }

    // The window came back to the front.
    void resumed() {
        if (_scheduler) _scheduler->schedule();
    }

private:
    void start() {
        try {
            ProviderScope& scope = _scope;
            _scheduler = std::make_unique<CoverArtRetryScheduler>(CoverArtRetryScheduler::Dependencies{
                scope.get(autoFetchGateProvider), scope.get(coverArtRetryCoordinatorProvider),
                scope.get(coverArtFetchProvider),
                [&scope]() { return whenLoaded(scope.get(scoreListControllerProvider)); },
                scope.share(durationBackfillProvider).get()});
        } catch (const ProviderError&) {
            return;  // a root without a library (the shell alone) has no covers to retry
        } catch (const std::exception& e) {
            AppLogger::error("Deferred cover retry failed", e, "CoverArt");
            return;
        }
        _scheduler->schedule();
    }

    ProviderScope& _scope;
    std::unique_ptr<CoverArtRetryScheduler> _scheduler;
    std::unique_ptr<AfterFirstFrame> _firstFrame;
    sigc::connection _lifecycle;
};

}  // namespace

std::unique_ptr<RootRoutine> makeCoverArtRetryRoutine(ProviderScope& scope) {
    return std::make_unique<CoverArtRetryRoutine>(scope);
}

}  // namespace bramet
