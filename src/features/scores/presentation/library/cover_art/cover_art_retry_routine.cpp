#include "features/scores/presentation/library/cover_art/cover_art_retry_routine.hpp"

#include <glibmm/main.h>

#include "core/logging/app_logger.hpp"
#include "core/presentation/app_lifecycle.hpp"

#include "features/scores/presentation/library/cover_art/cover_art_providers.hpp"
#include "features/scores/presentation/library/cover_art/cover_art_retry_scheduler.hpp"
#include "features/scores/presentation/library/library_providers.hpp"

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
        // The first frame is painted before the main loop falls idle; the
        // holders are read only then, so building the root stays cheap.
        _firstFrame = Glib::signal_idle().connect([this] {
            start();
            return false;
        });
    }
    ~CoverArtRetryRoutine() override {
        _firstFrame.disconnect();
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
    sigc::connection _firstFrame;
    sigc::connection _lifecycle;
};

}  // namespace

std::unique_ptr<RootRoutine> makeCoverArtRetryRoutine(ProviderScope& scope) {
    return std::make_unique<CoverArtRetryRoutine>(scope);
}

}  // namespace bramet
