/*
 * Turns state changes of the batch cover fetch into messages on the home screen. A plain function
 * compares the previous state with the next one and names a notice; the class subscribes to the
 * fetch, remembers the last state it saw and shows the notice as a snack bar or a confirm sheet.
 * Stop and Retry act on the same fetch, so what they cause comes back through the same path.
 */
#include "features/library/presentation/home/home_cover_notices.hpp"

#include "core/logging/app_logger.hpp"
#include "core/presentation/widgets/confirm_sheet.hpp"
#include "core/presentation/widgets/overlay_hosts.hpp"
#include "core/presentation/widgets/snack_bar_host.hpp"
#include "core/providers/app_providers.hpp"
#include "core/providers/timer_source.hpp"
#include "features/library/presentation/home/home_texts.hpp"
#include "features/covers/presentation/cover_art_providers.hpp"
#include "l10n/app_messages_provider.hpp"

namespace bramet {

// Reacts to a change of status, not to the status itself: running followed by running, with only
// the counts moved on, gives none. A failure, or an end with covers to fetch, is told only when
// the state before it was running.
CoverNotice coverNoticeFor(const std::optional<BatchCoverFetchState>& previous, const BatchCoverFetchState& next) {
    // False for every status while there is no previous state, so a first state of running counts
    // as a start and a first error stays silent.
    const auto was = [&](BatchFetchStatus s) { return previous && previous->status == s; };
    switch (next.status) {
        case BatchFetchStatus::running:
            return was(BatchFetchStatus::running) ? CoverNotice::none : CoverNotice::started;
        case BatchFetchStatus::completed:
            // Nothing needed a cover: said once, not as "0 new. 0 not retrieved."
            if (next.total == 0) return was(BatchFetchStatus::completed) ? CoverNotice::none : CoverNotice::nothingToDo;
            return was(BatchFetchStatus::running) ? CoverNotice::completed : CoverNotice::none;
        case BatchFetchStatus::error:
            return was(BatchFetchStatus::running) ? CoverNotice::failed : CoverNotice::none;
        default:
            return CoverNotice::none;
    }
}

HomeCoverNotices::HomeCoverNotices(ProviderScope& scope) : _scope(scope) {
    auto& fetch = scope.get(batchCoverFetchProvider);
    _subscriptions += fetch.state().signalChanged().connect([this](const BatchCoverFetchState& s) { onChange(s); });
    // Starting from the current state keeps a screen built in the middle of a fetch from
    // announcing it: the next running state finds running before it and gives none.
    _previous = fetch.value();
}

HomeCoverNotices::~HomeCoverNotices() { *_alive = false; }

void HomeCoverNotices::onChange(const BatchCoverFetchState& next) {
    const CoverNotice notice = coverNoticeFor(_previous, next);
    // Stored before anything is shown, so a change raised while a bar or sheet opens is compared
    // with this state and not with the older one.
    _previous = next;
    // A search that stopped (by the row's Stop, at its end, on a failure)
    // takes its "looking for covers" bar with it: left up, it went on saying
    // it searched, with a Stop for nothing, over the row that starts a new one.
    if (next.status != BatchFetchStatus::running && _startedBar) {
        // Moved out first, so the member is already empty while close() runs and a nested change
        // cannot close the same bar twice.
        auto bar = std::move(_startedBar);
        bar->close();
    }
    if (notice == CoverNotice::none) return;
    const AppLocalizations& l = _scope.get(appMessagesProvider).current();
    SnackBarHost& bars = _scope.get(snackBarHostProvider);
    TimerSource& timers = _scope.get(timerSourceProvider);
    auto& fetch = _scope.get(batchCoverFetchProvider);
    switch (notice) {
        case CoverNotice::started:
            AppLogger::info("Batch cover fetch progress: " + std::to_string(next.processedCount) + "/" +
                                std::to_string(next.total),
                            "CoverArt");
            // The handle is kept beyond the bar's four seconds, so the close() above can meet a
            // bar whose time has run out.
            _startedBar = showAutoSnackBar(bars, timers,
                             {.text = home_texts::coverFetchStarted(l, next.total),
                              .actionLabel = home_texts::stop(l),
                              .onAction = [&fetch] {
                                  AppLogger::warning("User cancelled batch cover fetch", "CoverArt");
                                  fetch.cancel();
                              },
                              .duration = std::chrono::seconds(4)});
            break;
        case CoverNotice::completed:
            AppLogger::info("Batch cover fetch completed. Success: " + std::to_string(next.successCount) +
                                ", Failed: " + std::to_string(next.failCount),
                            "CoverArt");
            showAutoSnackBar(bars, timers,
                             {.text = home_texts::coverFetchCompleted(l, next.successCount, next.failCount),
                              .duration = std::chrono::seconds(4)});
            break;
        case CoverNotice::nothingToDo:
            showAutoSnackBar(bars, timers,
                             {.text = home_texts::coverFetchNothingToDo(l), .duration = std::chrono::seconds(3)});
            break;
        case CoverNotice::failed: {
            // The error's own text goes to the log only; the sheet shows a fixed localized
            // message.
            AppLogger::error("Batch cover fetch failed: " + next.error.value_or(""), "CoverArt");
            auto answer = showConfirmSheet(_scope.get(sheetHostProvider), l,
                                           {.title = home_texts::coverFetchFailedTitle(l),
                                            .message = home_texts::coverFetchFailedText(l),
                                            .confirmLabel = home_texts::retry(l),
                                            .cancelLabel = home_texts::cancel(l)});
            // The answer may come after this object is gone. The weak pointer expires together
            // with _alive, and a late Retry then does nothing.
            answer.then([alive = std::weak_ptr<bool>(_alive), &fetch](bool retry) {
                if (!alive.expired() && retry) fetch.fetchAll();
            });
            break;
        }
        case CoverNotice::none:
            break;
    }
}

}  // namespace bramet
