/*
 * Turns controller state, lifecycle reports and network flags into calls on a SyncScheduler that
 * exists only while sync is loaded and on. The constructor connects the sources, onState compares
 * each state with the last one seen, and onSwitch builds or drops the scheduler. The scheduler
 * acts back through the closures in its Deps: rounds go to the controller, statuses to the
 * notifier by way of a zero-delay timer. The listeners capture this, so the destructor has to cut
 * them off before it frees the scheduler.
 */
#include "features/sync/presentation/sync_auto_runner.hpp"

#include <utility>

#include "features/sync/domain/sync_round_outcome.hpp"

namespace bramet {

// The ran flag separates a run that took place from one that did not. A done result without a
// report still counts as run, with no stop or failure set.
SyncRoundOutcome syncOutcomeOfResult(const SyncRunResult& result) {
    switch (result.status) {
        case SyncRunStatus::done:
            if (result.report) return syncOutcomeOfReport(*result.report);
            return SyncRoundOutcome{.ran = true};
        case SyncRunStatus::notAuthorized: return SyncRoundOutcome{.ran = true, .stop = SyncStopCause::permission};
        case SyncRunStatus::failed: return SyncRoundOutcome{.ran = true, .storageFailed = true};
        case SyncRunStatus::cancelled:
        case SyncRunStatus::disabled: return SyncRoundOutcome{};
    }
    return SyncRoundOutcome{};
}

namespace {

// The scheduler's run: the controller's run (or the one already in flight)
// read as an outcome. The controller folds a thrown run into `failed`.
Task<SyncRoundOutcome> syncAutoRunnerRound(std::shared_ptr<SyncController> controller, SyncAutoReason reason) {
    // The controller is a by-value parameter, so the coroutine's frame keeps it alive while the
    // run is suspended.
    const SyncRunResult result = co_await controller->syncNow(reason);
    co_return syncOutcomeOfResult(result);
}

}  // namespace

SyncAutoRunner::SyncAutoRunner(Deps deps) : _deps(std::move(deps)) {
    // Start: the lifecycle observer, then the network stream.
    _foreground = inForeground();
    if (_deps.listenLifecycle) {
        _lifecycle = _deps.listenLifecycle([this](SyncLifecycleState state) { onLifecycle(state); });
    }
    if (_deps.listenConnectivity) {
        _connectivity = _deps.listenConnectivity([this](bool online) { onConnectivity(online); });
    }

    // Build: the switch and the reports follow the controller's state. A
    // state already loaded now is no change the listener would report, so
    // its switch comes after the current step.
    const SyncUiState& state = _deps.controller->value();
    // The seen values are filled in before the signal is connected, so a report that is already
    // there is not taken for a new one later.
    _seenLoaded = state.loaded;
    _seenEnabled = state.enabled;
    _seenReport = state.lastReport;
    _seenReportAt = state.lastReportAt;
    _subscriptions += _deps.controller->state().signalChanged().connect([this](const SyncUiState& s) { onState(s); });
    if (state.loaded && _deps.timers) {
        // If a state change has already gone through onSwitch as loaded, _firstSwitch is false and
        // this timer does nothing. Otherwise the enabled flag is read afresh, as it may have
        // changed since construction.
        _firstSwitchTimer = _deps.timers->startOneShot(std::chrono::milliseconds(0), [this] {
            if (!_firstSwitch) return;
            onSwitch(true, _deps.controller->value().enabled);
        });
    }
}

SyncAutoRunner::~SyncAutoRunner() {
    *_alive = false;
    // Both functions are empty when no matching listen function was handed in.
    if (_connectivity) _connectivity();
    if (_lifecycle) _lifecycle();
    _subscriptions.clear();
    _firstSwitchTimer.reset();
    _publishTimer.reset();
    if (_scheduler) _scheduler->stop();
    _scheduler.reset();
}

// The switch is handled before the report, so a state that turns sync on and also brings a report
// hands that report to the new scheduler.
void SyncAutoRunner::onState(const SyncUiState& state) {
    if (state.loaded != _seenLoaded || state.enabled != _seenEnabled) {
        _seenLoaded = state.loaded;
        _seenEnabled = state.enabled;
        onSwitch(state.loaded, state.enabled);
    }
    // A run that ended elsewhere: its report (or the time of an equal one)
    // is new. The scheduler ignores it while its own run is in progress.
    if (state.lastReport != _seenReport || state.lastReportAt != _seenReportAt) {
        // Remembered even without a scheduler, so a report that came while sync was off is not
        // replayed to a later one.
        _seenReport = state.lastReport;
        _seenReportAt = state.lastReportAt;
        if (state.lastReport && _scheduler) _scheduler->observeRound(syncOutcomeOfReport(*state.lastReport));
    }
}

void SyncAutoRunner::onSwitch(bool loaded, bool enabled) {
    if (!loaded) {
        stopScheduler();
        return;
    }
    // The first loaded state uses up the flag even when sync is off. Loaded and off, then on,
    // starts the scheduler with first = false.
    const bool first = _firstSwitch;
    _firstSwitch = false;
    if (!enabled) {
        stopScheduler();
        return;
    }
    if (_scheduler || !_deps.timers) return;
    // The closures hold the controller weakly, so the scheduler does not prolong its life. Once it
    // is gone they answer failed, no waits or an empty outcome.
    std::weak_ptr<SyncController> weak = _deps.controller;
    SyncScheduler::Deps deps{
        .checkNews = [weak]() -> Task<SyncNewsResult> {
            auto controller = weak.lock();
            if (!controller) return readyTask(SyncNewsResult::failed);
            return controller->checkForNews();
        },
        .hasWaits =
            [weak] {
                auto controller = weak.lock();
                return controller && !controller->value().pending.empty();
            },
        .holds = _deps.holds ? std::optional(syncHoldsViewOf(*_deps.holds)) : std::nullopt,
        .localChanges = _deps.localChanges,
        .now = _deps.clock,
        .publish = [this](const SyncAutoStatus& status) { publish(status); },
        .runRound = [weak](SyncAutoReason reason) -> Task<SyncRoundOutcome> {
            auto controller = weak.lock();
            if (!controller) return readyTask(SyncRoundOutcome{});
            return syncAutoRunnerRound(std::move(controller), reason);
        },
        .timers = *_deps.timers,
    };
    if (!deps.localChanges) deps.localChanges = [](std::function<void()>) { return SyncUnsubscribe([] {}); };
    _scheduler = std::make_unique<SyncScheduler>(std::move(deps));
    _scheduler->start(inForeground(), first);
}

void SyncAutoRunner::stopScheduler() {
    if (!_scheduler) return;
    _scheduler->stop();
    _scheduler.reset();
    // Published last, so none replaces a status still waiting from the same step.
    publish(std::nullopt);
}

void SyncAutoRunner::publish(std::optional<SyncAutoStatus> status) {
    if (!_deps.status || !_deps.timers) return;
    _toPublish = std::move(status);
    if (_publishTimer) return;  // the one waiting sends the latest
    _publishTimer = _deps.timers->startOneShot(std::chrono::milliseconds(0), [this, alive = std::weak_ptr(_alive)] {
        if (alive.expired()) return;
        // The timer sources keep a firing callback alive on their own.
        _publishTimer.reset();
        // The timer is already cleared, so a publish() set off by this update starts a new one.
        _deps.status->update(_toPublish);
    });
}

void SyncAutoRunner::record(const std::function<SyncEvent(const DateTime&)>& make) {
    if (!*_alive || !_deps.clock) return;
    _deps.controller->recordEvent(make(_deps.clock()));
}

bool SyncAutoRunner::inForeground() const {
    return syncIsForegroundOf(_deps.lifecycleNow ? _deps.lifecycleNow() : std::nullopt);
}

// Inactive leaves the foreground flag alone. Hidden followed by paused records one event but calls
// onPaused twice.
void SyncAutoRunner::onLifecycle(SyncLifecycleState state) {
    bool next = _foreground;
    switch (state) {
        case SyncLifecycleState::resumed: next = true; break;
        case SyncLifecycleState::inactive: break;
        case SyncLifecycleState::hidden:
        case SyncLifecycleState::paused:
        case SyncLifecycleState::detached: next = false; break;
    }
    if (next != _foreground) {
        _foreground = next;
        record([next](const DateTime& at) { return SyncEvent::lifecycle(at, next); });
    }
    if (!_scheduler) return;
    if (state == SyncLifecycleState::resumed) {
        _scheduler->onResumed();
    } else if (state != SyncLifecycleState::inactive) {
        _scheduler->onPaused();
    }
}

// Only changes count: starting online, the flags false, false, true give one loss and one
// restoration. A loss is just recorded; the scheduler hears of the restoration.
void SyncAutoRunner::onConnectivity(bool online) {
    const bool lost = !online && _online;
    const bool restored = online && !_online;
    _online = online;
    if (lost) record([](const DateTime& at) { return SyncEvent::connection(at, false); });
    if (restored) {
        record([](const DateTime& at) { return SyncEvent::connection(at, true); });
        if (_scheduler) _scheduler->onConnectivityRestored();
    }
}

}  // namespace bramet
