/*
 * Runs a restore from the question to the snack bar with the result. startRestoreFlow asks for all
 * or some songs, lets the user pick in the second case, and passes the choice to restoreFlowRun,
 * which shows the progress dialog, awaits the controller and words the outcome. The snack bar's
 * Undo comes back through restoreFlowUndo into the same run, with the version saved before the
 * restore and the undo flag set. The services travel by value, so each step keeps the controller
 * alive by itself.
 */
#include "features/sync/presentation/restore_flow.hpp"

#include "core/presentation/widgets/snack_bar_host.hpp"
#include "features/sync/domain/sync_version_texts.hpp"
#include "l10n/app_messages.hpp"
#include "l10n/pick.hpp"

namespace bramet {

namespace {

Task<void> restoreFlowRun(RestoreFlowServices services, SyncVersion version,
                          std::optional<std::set<std::string>> only, bool undo);

// Lets pick() choose among the codes themselves, so the language here is the one the other texts
// are picked in.
std::string restoreFlowLanguage(const AppLocalizations& l10n) { return pick(l10n, {"en", "es", "it"}); }

// Both the pointer and the function it holds may be empty; either way the local time is used.
DateTime restoreFlowNow(const RestoreFlowServices& services) {
    return services.clock && *services.clock ? (*services.clock)() : DateTime::nowLocal();
}

// A missing mounted flag counts as a page that has gone.
void restoreFlowUndo(RestoreFlowServices services, SyncVersion before) {
    if (services.mounted && *services.mounted) {
        restoreFlowRun(std::move(services), std::move(before), std::nullopt, true);
        return;
    }
    // The page has gone: the same restore, without a dialog or a message.
    services.controller->restoreVersion(before);
}

// An empty optional in only means the whole library; a set limits the restore to those uuids.
Task<void> restoreFlowRun(RestoreFlowServices services, SyncVersion version,
                          std::optional<std::set<std::string>> only, bool undo) {
    // Taken first: the result goes to the app's messenger even when the
    // page that started the flow has gone meanwhile.
    const std::string language = restoreFlowLanguage(services.messages.current());
    const std::string when = formatRestoreWhen(language, version, restoreFlowNow(services));
    auto controller = services.controller;
    auto closeDialog = showRestoreProgressDialog(services.sheets, services.messages, *controller);
    // Stays 0 for a whole restore, whose text below has no count.
    const std::size_t chosen = only ? only->size() : 0;
    auto restoring = controller->restoreVersion(version, only);
    const SyncRestoreOutcome outcome = co_await restoring;
    closeDialog();

    SnackBar bar;
    if (outcome.ok) {
        const auto before = SyncVersion::tryParse(outcome.beforeName.value_or(""));
        if (undo) {
            bar.text = language == "es" ? "Deshecho" : language == "it" ? "Ritorno annullato" : "Undone";
        } else if (!only) {
            bar.text = (language == "es"   ? "Biblioteca devuelta "
                        : language == "it" ? "Libreria tornata "
                                           : "Library went back ") +
                       when;
        } else if (chosen == 1) {
            bar.text = language == "es" ? "1 canción recuperada" : language == "it" ? "1 brano ripreso" : "1 song restored";
        } else {
            const std::string n = std::to_string(chosen);
            bar.text = language == "es"   ? n + " canciones recuperadas"
                       : language == "it" ? n + " brani ripresi"
                                          : n + " songs restored";
        }
        bar.duration = kRestoreDoneSnackTime;
        // The result of an undo offers no further Undo, and neither does a restore whose earlier
        // version has no name that parses.
        if (!undo && before) {
            bar.actionLabel = language == "es" ? "Deshacer" : language == "it" ? "Annulla" : "Undo";
            // Captures copies, since the button may be pressed after this coroutine has ended.
            bar.onAction = [services, before = *before] { restoreFlowUndo(services, before); };
        }
    } else {
        // A failure that names no problem is worded as notReady.
        bar.text = restoreProblemText(language, outcome.problem.value_or(SyncRestoreProblem::notReady));
        bar.duration = kRestoreFailedSnackTime;
    }
    showAutoSnackBar(services.snackBars, services.timers, std::move(bar));
}

}  // namespace

Task<void> startRestoreFlow(RestoreFlowServices services, SyncVersion version) {
    auto keep = services.controller;
    const AppLocalizations& l10n = services.messages.current();
    auto asking = showRestoreVersionSheet(services.sheets, l10n, restoreFlowNow(services), version);
    const auto choice = co_await asking;
    // The page may have gone while the sheet was open. This also rules out a null mounted, so the
    // later check can dereference it directly.
    if (!choice || !services.mounted || !*services.mounted) co_return;
    if (*choice == RestoreChoice::all) {
        auto running = restoreFlowRun(services, version, std::nullopt, false);
        co_await running;
        co_return;
    }
    // Asks for the current texts again, as the language may have changed while the question was
    // open.
    auto picking = showRestorePickPage(services.sheets, services.messages.current(), *keep, version);
    auto picked = co_await picking;
    // An empty pick ends the flow here, so a run with a set has at least one song.
    if (!picked || picked->empty() || !*services.mounted) co_return;
    auto running = restoreFlowRun(services, version, std::move(picked), false);
    co_await running;
}

}  // namespace bramet
