#pragma once

// A user action that failed says so: a floating snack bar with the failure's
// text and a "Retry" that runs the same action again (and says so again if
// it fails again). The action reports through its `done` callback; its error
// is logged under `tag`. The hosts, timers and messages are the app's and
// outlive the screen that started the action. Main thread only.
//
//   runWithRetry({snackBars, timers, messages, {"Could not undo", "...", "..."}, "Homepage"},
//                [&repository, pending](auto done) { repository.undoDeletion(pending, done); });

#include <functional>
#include <string>
#include <variant>

#include "core/data/database/outcome.hpp"
#include "l10n/app_messages.hpp"
#include "l10n/pick.hpp"

namespace bramet {

class SnackBarHost;
class TimerSource;

struct RetryReport {
    SnackBarHost& snackBars;
    TimerSource& timers;
    AppMessages& messages;
    TriText failed;      // what the user is told (string literals)
    std::string tag;     // the log's tag
};

using RetriedAction = std::function<void(std::function<void(Outcome<std::monostate>)> done)>;

void runWithRetry(RetryReport report, RetriedAction action);

// Only the message and the Retry, for an action that already failed once.
void reportWithRetry(RetryReport report, RetriedAction action, const std::string& error);

}  // namespace bramet
