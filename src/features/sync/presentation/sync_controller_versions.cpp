// The controller's restore points, restore, device changes and diagnostic
// report. A restore and a forgotten-device write take the in-flight slot
// like a run, so neither overlaps one; a restore also holds automatic sync
// off for as long as it waits and works.

#include "features/sync/presentation/sync_controller.hpp"

#include <algorithm>

#include "core/logging/app_logger.hpp"
#include "core/providers/sync_holds.hpp"
#include "core/text/text.hpp"
#include "features/sync/domain/sync_event_log.hpp"
#include "features/sync/domain/sync_report_text.hpp"
#include "features/sync/domain/sync_storage.hpp"

namespace bramet {

namespace {

constexpr LogTag kSyncVersionsTag = "Sync";

// Callable only from inside a catch block: the bare throw rethrows the exception being handled,
// and with none in flight it ends the process. The storage type is matched first, so its own
// toString() text is used ahead of a plain what().
std::string syncVersionsErrorText() {
    try {
        throw;
    } catch (const SyncStorageException& error) {
        return error.toString();
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "errore sconosciuto";
    }
}

}  // namespace

Task<void> SyncController::waitForSlot() {
    // Holds the controller for as long as this coroutine is suspended. Locking the weak pointer
    // gives null when no shared_ptr owns the object, where shared_from_this() would throw.
    auto keep = weak_from_this().lock();
    // Another operation may take the slot while this one waits: wait again.
    while (_inFlight) {
        // Awaits a local copy, because the slot member can be emptied or refilled while this
        // coroutine is suspended.
        auto running = *_inFlight;
        co_await running;
    }
}

Task<void> SyncController::refreshVersions() {
    auto keep = weak_from_this().lock();
    // With sync off or no engine there is nothing to list, so points left from before are cleared.
    // An already empty list is left alone, which avoids a state update that changes nothing.
    if (!value().enabled || !_services.engine) {
        if (!value().versions.empty()) set([](SyncUiState& s) { s.versions.clear(); });
        co_return;
    }
    std::optional<std::string> failure;
    try {
        auto listing = _services.engine->listVersions();
        auto versions = co_await listing;
        // None is a storage failure: the list shown stays.
        if (versions) set([&](SyncUiState& s) { s.versions = std::move(*versions); });
    } catch (...) {
        // The text has to be taken here, while the exception is still being handled; the logging
        // waits until after the block.
        failure = syncVersionsErrorText();
    }
    if (failure) logFailure("versioni", *failure);
}

// Ends with songs or a problem on every path: an exception, an empty answer and a missing engine
// all become `unreadable`. The missing engine is the one case that logs nothing, since `failure`
// stays unset.
Task<SyncVersionSongs> SyncController::versionSongs(SyncVersion version) {
    auto keep = weak_from_this().lock();
    std::optional<std::string> failure;
    if (_services.engine) {
        try {
            auto reading = _services.engine->versionSongs(version);
            SyncVersionSongs answer = co_await reading;
            // Either field makes the answer complete, so a problem reported by the engine goes
            // back unchanged and is not logged here as a failure.
            if (answer.songs || answer.problem) co_return answer;
            failure = "nessuna risposta";
        } catch (...) {
            failure = syncVersionsErrorText();
        }
    }
    if (failure) logFailure("canzoni della versione", *failure);
    co_return SyncVersionSongs{.problem = SyncRestoreProblem::unreadable};
}

Task<SyncRestoreOutcome> SyncController::restoreVersion(SyncVersion version,
                                                        std::optional<std::set<std::string>> onlySongs) {
    auto keep = weak_from_this().lock();
    // Held from the first moment, also while a running run finishes: the
    // automation starts nothing in between.
    SyncHold hold;
    if (_services.holds) hold = _services.holds->hold(kRestoreHoldReason);
    // Raised before the wait, so that a run in flight can end at its next checkpoint instead of
    // going through to its end.
    _stopRequested = true;
    if (_inFlight) set([](SyncUiState& s) { s.restoreStep = SyncRestoreStep::waiting; });
    auto waiting = waitForSlot();
    co_await waiting;
    set([](SyncUiState& s) { s.restoreStep.reset(); });
    // Lowered before the restore enters the slot: the restore makes a sync run of its own through
    // restoreRound(), and that run would otherwise find the stop request still standing.
    _stopRequested = false;

    // The slot carries only a SyncRunResult, so the full outcome comes back through this shared
    // box. The operation holds its own reference to it.
    auto kept = std::make_shared<std::optional<SyncRestoreOutcome>>();
    auto operation = start([this, version, onlySongs, kept] { return restoreInSlot(version, onlySongs, kept); });
    co_await operation;
    hold.release();
    // No outcome: the restore threw, and the slot logged it and kept its text.
    co_return kept->value_or(SyncRestoreOutcome::notReady());
}

// Adapts a restore to the slot's result type: the outcome goes into `kept`, and the slot sees just
// done or failed. If restore() throws, `kept` stays empty and the exception goes on to the slot.
Task<SyncRunResult> SyncController::restoreInSlot(SyncVersion version, std::optional<std::set<std::string>> onlySongs,
                                                  std::shared_ptr<std::optional<SyncRestoreOutcome>> kept) {
    auto restoring = restore(std::move(version), std::move(onlySongs));
    *kept = co_await restoring;
    co_return SyncRunResult{.status = (*kept)->ok ? SyncRunStatus::done : SyncRunStatus::failed};
}

Task<SyncRestoreOutcome> SyncController::restore(SyncVersion version, std::optional<std::set<std::string>> onlySongs) {
    auto keep = weak_from_this().lock();
    // The stored state must be loaded before `enabled` is read; until then the value may not
    // reflect what was saved.
    auto loading = load();
    co_await loading;
    if (!value().enabled || !_services.engine) co_return SyncRestoreOutcome::notReady();
    // The callbacks carry their own reference to the flag, so they can test it without touching
    // `this`, which may already be gone.
    auto alive = _alive;
    auto onStep = [this, alive](SyncRestoreStep step) {
        if (*alive) set([step](SyncUiState& s) { s.restoreStep = step; });
    };
    // Lets the engine ask for a sync run in the middle of a restore. Once the controller is gone
    // it answers at once with a round that has no report.
    auto runRound = [this, alive]() -> Task<SyncRestoreRound> {
        if (!*alive) return readyTask(SyncRestoreRound{.detail = "disabled"});
        return restoreRound();
    };
    SyncRestoreAttempt attempt;
    std::exception_ptr thrown;
    try {
        auto restoring = _services.engine->restoreVersion(version, std::move(onlySongs), onStep, runRound);
        attempt = co_await restoring;
    } catch (...) {
        thrown = std::current_exception();
    }
    if (thrown) {
        set([](SyncUiState& s) { s.restoreStep.reset(); });
        // Rethrown only after the step is cleared; otherwise the screens would go on showing a
        // restore in progress.
        std::rethrow_exception(thrown);
    }
    // A problem the engine reports is an ordinary outcome, not an exception: `text` goes to the
    // log, `detail` to the state's error, and the caller gets the problem itself.
    if (attempt.problem) {
        AppLogger::info("ritorno non riuscito: " + attempt.text, kSyncVersionsTag);
        set([&](SyncUiState& s) {
            s.error = attempt.detail;
            s.restoreStep.reset();
        });
        co_return SyncRestoreOutcome{.ok = false, .problem = attempt.problem};
    }
    if (attempt.beforeName) {
        // The version saved before the change joins the list at once, without a new listing. A
        // name that does not parse is left out of the list but still returned in the outcome.
        if (const auto before = SyncVersion::tryParse(*attempt.beforeName)) {
            set([&](SyncUiState& s) { s.versions = merged(*before, s.versions); });
        }
    }
    set([](SyncUiState& s) { s.restoreStep.reset(); });
    co_return SyncRestoreOutcome{.ok = true, .beforeName = attempt.beforeName};
}

Task<SyncRestoreRound> SyncController::restoreRound() {
    auto keep = weak_from_this().lock();
    // Straight into the run, inside the restore's own slot: the public
    // syncNow would hand back the restore's own future.
    auto running = doSyncNow(std::nullopt);
    SyncRunResult result = co_await running;
    // A report makes the round count as run, whatever the status; judging its contents is left to
    // the engine that asked for it.
    if (result.report) co_return SyncRestoreRound{.report = std::move(result.report)};
    // Without a report, notAuthorized becomes `permission` and every other status `notReady`. A
    // disabled run with no message, for example, gives `notReady` with the status name as detail.
    co_return SyncRestoreRound{
        .problem = result.status == SyncRunStatus::notAuthorized ? SyncRestoreProblem::permission
                                                                 : SyncRestoreProblem::notReady,
        .detail = result.message.value_or(syncRunStatusName(result.status))};
}

// Waits for the slot first, because start() during another operation would hand back that
// operation's result and the write would not happen. Success travels through the shared flag, as
// the slot's status is `done` even after a failure.
Task<bool> SyncController::writeForgotten(std::function<Task<void>(SyncEngine&)> operation) {
    auto keep = weak_from_this().lock();
    auto waiting = waitForSlot();
    co_await waiting;
    auto succeeded = std::make_shared<bool>(false);
    auto writing = start([this, operation, succeeded] { return writeForgottenInSlot(operation, succeeded); });
    co_await writing;
    co_return *succeeded;
}

// Dereferences the engine unchecked: callers must have made sure that one is bound.
Task<SyncRunResult> SyncController::writeForgottenInSlot(std::function<Task<void>(SyncEngine&)> operation,
                                                         std::shared_ptr<bool> succeeded) {
    auto keep = weak_from_this().lock();
    std::optional<std::string> failure;
    try {
        auto writing = operation(*_services.engine);
        co_await writing;
        *succeeded = true;
    } catch (...) {
        failure = syncVersionsErrorText();
    }
    if (failure) {
        logFailure("scollegamento", *failure);
        set([&](SyncUiState& s) { s.error = *failure; });
    }
    // Done either way: the failure is in `error`, and nothing follows it.
    co_return SyncRunResult{.status = SyncRunStatus::done};
}

Task<void> SyncController::forgetDevice(std::string deviceId) {
    auto keep = weak_from_this().lock();
    // A reference to the live state, not a copy, so it is read only before the first await.
    const auto& state = value();
    if (!state.enabled || !_services.engine) co_return;
    // This device cannot disconnect itself from here.
    if (state.deviceId && deviceId == *state.deviceId) co_return;
    std::optional<std::string> name;
    if (auto known = _deviceNames.find(deviceId); known != _deviceNames.end()) name = known->second.name();
    // The last contact is noted before the write, while the device is still in the list. A device
    // never heard of leaves no entry.
    for (const auto& device : state.devices) {
        if (device.id == deviceId && device.lastSeen) {
            _forgottenContacts[deviceId] = device.lastSeen->millisecondsSinceEpoch();
        }
    }
    auto writing = writeForgotten(
        [deviceId, name](SyncEngine& engine) { return engine.forgetDevice(deviceId, name); });
    // A failed write ends here, with its error already in the state: no list refresh and no run.
    if (!(co_await writing)) co_return;
    auto devices = refreshDevices(nullptr);
    co_await devices;
    // The entry reaches the cloud with this run; nobody waits for it.
    syncNow();
}

Task<void> SyncController::undoForgetDevice(std::string deviceId) {
    auto keep = weak_from_this().lock();
    if (!value().enabled || !_services.engine) co_return;
    auto writing = writeForgotten([deviceId](SyncEngine& engine) { return engine.reconnectDevice(deviceId); });
    if (!(co_await writing)) co_return;
    auto devices = refreshDevices(nullptr);
    co_await devices;
    syncNow();
}

Task<void> SyncController::renameDevice(std::string name) {
    auto keep = weak_from_this().lock();
    // Trimmed before both checks, so " Studio " counts as unchanged when the name is already
    // "Studio".
    const std::string trimmed = text::trim(name);
    if (trimmed.empty() || !_services.engine) co_return;
    if (value().deviceName && trimmed == *value().deviceName) co_return;
    std::optional<std::string> failure;
    std::string renamed;
    try {
        auto renaming = _services.engine->renameDevice(trimmed);
        // The state takes the name the engine returns, which need not be the text that was typed.
        renamed = co_await renaming;
    } catch (...) {
        failure = syncVersionsErrorText();
    }
    if (failure) {
        logFailure("rinomina", *failure);
        co_return;
    }
    set([&](SyncUiState& s) { s.deviceName = renamed; });
    auto devices = refreshDevices(nullptr);
    co_await devices;
    // The new name travels with the next state file.
    if (value().enabled) syncNow();
}

Task<std::string> SyncController::clipboardReport() {
    auto keep = weak_from_this().lock();
    SyncClipboardReportInput input;
    std::optional<std::string> listingError;
    bool listed = false;
    if (_services.engine) {
        try {
            auto listing = _services.engine->listStateFiles();
            auto names = co_await listing;
            // Sorted, so the same files give the same report whatever order the storage lists them
            // in.
            std::sort(names.begin(), names.end());
            input.stateFiles = std::move(names);
            listed = true;
        } catch (const SyncStorageException& error) {
            listingError = error.message();
        } catch (const std::exception& error) {
            listingError = error.what();
        } catch (...) {
            listingError = "errore sconosciuto";
        }
    } else {
        listingError = "sync non collegato";
    }
    // The report gets either the file list or the reason it is missing, not both.
    if (!listed) {
        input.stateFiles.reset();
        input.listingError = listingError;
    }
    // Read after the listing has been awaited, so the report shows the state as it is now, not as
    // it was when the listing began. No await follows, so the reference stays consistent to the
    // end.
    const SyncUiState& s = value();
    input.deviceName = s.deviceName.value_or("?");
    input.deviceId = s.deviceId.value_or("?");
    input.enabled = s.enabled;
    input.hasPermission = s.hasPermission;
    input.lastError = s.error;
    input.lastReport = s.lastReport;
    input.lastRunAt = s.lastReportAt;
    input.lastReason = s.lastReason;
    // Titles stay out of the report: only how many files are awaited.
    if (!s.pending.empty()) input.pendingLines.push_back(std::to_string(s.pending.size()) + " (titoli omessi)");
    input.eventLines.reserve(s.events.size());
    for (const auto& event : s.events) input.eventLines.push_back(describeSyncEvent(event));
    if (s.enabled && _services.autoStatus) input.autoStatus = _services.autoStatus();
    co_return buildSyncClipboardReport(input);
}

}  // namespace bramet
