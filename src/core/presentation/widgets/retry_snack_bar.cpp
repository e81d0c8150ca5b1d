/*
 * Failure and retry form a loop: runWithRetry starts the action, a failed outcome goes to
 * reportWithRetry, and the bar's button calls runWithRetry again with the same report and action,
 * for as many rounds as the user asks.
 */
#include "core/presentation/widgets/retry_snack_bar.hpp"

#include <chrono>

#include "core/logging/app_logger.hpp"
#include "core/presentation/widgets/snack_bar_host.hpp"

namespace bramet {

namespace {
constexpr TriText kRetry{"Retry", "Reintentar", "Riprova"};
constexpr std::chrono::seconds kShownFor{6};
}  // namespace

void reportWithRetry(RetryReport report, RetriedAction action, const std::string& error) {
    // The tag comes at run time: written into the line as the logger would.
    AppLogger::error(AppLogger::formatLine(std::string(report.failed.en) + ": " + error, report.tag));
    const AppLocalizations& l = report.messages.current();
    SnackBarHost& bars = report.snackBars;
    TimerSource& timers = report.timers;
    showAutoSnackBar(bars, timers,
                     {.text = pick(l, report.failed),
                      .actionLabel = pick(l, kRetry),
                      .onAction = [report, action] { runWithRetry(report, action); },
                      .duration = kShownFor});
}

void runWithRetry(RetryReport report, RetriedAction action) {
    // Captured by copy, as the action may call back after this function has returned; a successful
    // outcome ends the loop silently.
    action([report, action](Outcome<std::monostate> done) {
        if (!done.ok()) reportWithRetry(report, action, done.errorMessage());
    });
}

}  // namespace bramet
