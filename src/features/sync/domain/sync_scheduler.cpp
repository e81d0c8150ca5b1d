/*
 * Decides when automatic sync runs happen. Local changes, timers, app state and connectivity lead
 * to trigger, which defers the reason under a hold, drops it during an own run, or starts a round;
 * finishRound then applies the outcome, follows up on what is still pending and arms the timers
 * again. Light checks for news take a parallel path and share one backoff step with the rounds.
 * Timers are one-shot, so each path has to rearm them, and a generation number makes results from
 * before a stop or restart count for nothing.
 */
#include "features/sync/domain/sync_scheduler.hpp"

#include <algorithm>
#include <exception>
#include <utility>

namespace bramet {

std::string_view syncAutoReasonName(SyncAutoReason reason) {
    switch (reason) {
        case SyncAutoReason::opening: return "opening";
        case SyncAutoReason::foreground: return "foreground";
        case SyncAutoReason::localChange: return "localChange";
        case SyncAutoReason::news: return "news";
        case SyncAutoReason::pendingFiles: return "pendingFiles";
        case SyncAutoReason::leaving: return "leaving";
        case SyncAutoReason::libraryPull: return "libraryPull";
    }
    return "?";
}

std::string_view syncStopCauseName(SyncStopCause cause) {
    switch (cause) {
        case SyncStopCause::permission: return "permission";
        case SyncStopCause::formatTooNew: return "formatTooNew";
        case SyncStopCause::deviceIdCollision: return "deviceIdCollision";
        case SyncStopCause::unsupported: return "unsupported";
    }
    return "?";
}

std::string_view syncNewsResultName(SyncNewsResult result) {
    switch (result) {
        case SyncNewsResult::news: return "news";
        case SyncNewsResult::none: return "none";
        case SyncNewsResult::failed: return "failed";
    }
    return "?";
}

namespace {

std::string schedulerFlagText(bool flag) { return flag ? "true" : "false"; }

std::string schedulerCauseText(const std::optional<SyncStopCause>& cause) {
    return cause ? std::string(syncStopCauseName(*cause)) : "null";
}

}  // namespace

std::string SyncRoundOutcome::toString() const {
    return "SyncRoundOutcome(ran: " + schedulerFlagText(ran) + ", stop: " + schedulerCauseText(stop) +
           ", storageFailed: " + schedulerFlagText(storageFailed) + ")";
}

std::string SyncAutoStatus::toString() const {
    const std::string backoffText =
        backoff ? std::to_string(std::chrono::duration_cast<std::chrono::seconds>(*backoff).count()) + " s" : "null";
    return "SyncAutoStatus(foreground: " + schedulerFlagText(foreground) + ", stopped: " + schedulerCauseText(stopped) +
           ", held: " + held.value_or("null") + ", backoff: " + backoffText + ")";
}

SyncScheduler::SyncScheduler(Deps deps) : _deps(std::move(deps)) {
    if (_deps.holds) {
        _holds = *_deps.holds;
    } else {
        _holds.oldestReason = [] { return std::optional<std::string>(); };
        _holds.listen = [](std::function<void()>) { return SyncUnsubscribe([] {}); };
    }
}

// The alive flag falls before anything else, so callbacks still kept by timers, tasks or
// subscriptions do nothing from here on.
SyncScheduler::~SyncScheduler() {
    *_alive = false;
    stop();
}

std::function<void()> SyncScheduler::guarded(void (SyncScheduler::*step)()) {
    // The callback holds the flag weakly and tests it before it touches the scheduler, so it may
    // outlive the scheduler without keeping anything alive.
    return [this, alive = std::weak_ptr<bool>(_alive), step] {
        if (auto live = alive.lock(); live && *live) (this->*step)();
    };
}

bool SyncScheduler::anyHold() const { return _holds.oldestReason().has_value(); }

SyncAutoStatus SyncScheduler::status() const {
    SyncAutoStatus out;
    out.foreground = _foreground;
    out.stopped = _stopCause;
    out.held = _holds.oldestReason();
    // Step 0 is the normal pace and is reported as no backoff.
    if (_backoffStep > 0) out.backoff = kCheckDelays[_backoffStep];
    return out;
}

void SyncScheduler::emit() {
    if (_deps.publish) _deps.publish(status());
}

void SyncScheduler::start(bool foreground, bool opening) {
    if (_started) return;
    _started = true;
    // Results of runs and checks begun before this start carry an older number and are ignored
    // when they arrive.
    ++_generation;
    _foreground = foreground;
    _backoffStep = 0;
    _stopCause.reset();
    if (_deps.localChanges) _changesSubscription = _deps.localChanges(guarded(&SyncScheduler::onLocalChange));
    _holdsSubscription = _holds.listen(guarded(&SyncScheduler::onHoldsChanged));
    // In the background no timer is armed; onResumed does that later.
    if (_foreground) {
        if (opening) {
            _openingTimer = _deps.timers.startOneShot(kOpeningDelay, [this, alive = std::weak_ptr<bool>(_alive)] {
                if (auto live = alive.lock(); !live || !*live) return;
                _openingTimer.reset();
                trigger(SyncAutoReason::opening);
            });
        }
        armCheck();
        armWaits();
    }
    emit();
}

void SyncScheduler::stop() {
    if (!_started) return;
    _started = false;
    ++_generation;
    cancelTimers();
    // The member is emptied before the call, so a nested stop cannot unsubscribe a second time.
    if (auto unsubscribe = std::exchange(_changesSubscription, nullptr)) unsubscribe();
    if (auto unsubscribe = std::exchange(_holdsSubscription, nullptr)) unsubscribe();
    _deferredReason.reset();
}

void SyncScheduler::cancelTimers() {
    _openingTimer.reset();
    _changeTimer.reset();
    _checkTimer.reset();
    _waitsTimer.reset();
}

void SyncScheduler::onLocalChange() {
    // The flag is set even during a run or in the background, where no timer starts; finishRound,
    // onPaused or onResumed picks it up later.
    _localPending = true;
    if (_started && !_running && _foreground) armChange();
}

void SyncScheduler::armChange() {
    // Each change restarts the wait, so a burst of edits leads to one run, kChangeDebounce after
    // the last of them.
    _changeTimer.reset();
    _changeTimer = _deps.timers.startOneShot(kChangeDebounce, [this, alive = std::weak_ptr<bool>(_alive)] {
        if (auto live = alive.lock(); !live || !*live) return;
        _changeTimer.reset();
        trigger(SyncAutoReason::localChange);
    });
}

void SyncScheduler::trigger(SyncAutoReason reason) {
    if (!_started) return;
    if (anyHold()) {
        // The first trigger under holds wins; later ones add nothing.
        if (!_deferredReason) _deferredReason = reason;
        emit();
        return;
    }
    // A trigger during an own run is dropped: pending local changes are
    // carried by _localPending and followed up when the run ends.
    if (!_running) round(reason);
}

void SyncScheduler::round(SyncAutoReason reason) {
    const std::int64_t generation = _generation;
    // Set before anything outside is called, so a trigger that comes back from publish or runRound
    // cannot start a second run.
    _running = true;
    _deferredReason.reset();
    // Cleared before the run starts, not after it: a change made while it is under way sets the
    // flag again and gets a run of its own.
    _localPending = false;
    _changeTimer.reset();
    emit();

    // Stands for a run that threw, gave no valid task or failed. It counts as having run, so that
    // apply raises the backoff.
    static const SyncRoundOutcome failedOutcome{.ran = true, .stop = std::nullopt, .storageFailed = true};
    try {
        _roundTask = _deps.runRound(reason);
    } catch (const std::exception&) {
        finishRound(generation, failedOutcome);
        return;
    }
    if (!_roundTask.valid()) {
        finishRound(generation, failedOutcome);
        return;
    }
    // The scheduler, not the callback, keeps the task: a callback holding its
    // own task would keep both alive for good when the run never ends. The
    // alive flag keeps a late completion away from a destroyed scheduler.
    _roundTask.onDone([this, alive = std::weak_ptr<bool>(_alive), generation] {
        if (auto live = alive.lock(); !live || !*live) return;
        // The slot is emptied first because finishRound can start another round, which stores its
        // own task there.
        const Task<SyncRoundOutcome> task = std::exchange(_roundTask, {});
        SyncRoundOutcome outcome = failedOutcome;
        if (!task.failed()) outcome = task.result();
        finishRound(generation, outcome);
    });
}

void SyncScheduler::finishRound(std::int64_t generation, const SyncRoundOutcome& outcome) {
    // Cleared even for an outdated result. After a stop and restart during a run, the flag would
    // otherwise stay set and every later trigger would be dropped.
    _running = false;
    if (generation != _generation || !_started) return;
    apply(outcome);
    // Local changes come before a deferred reason. In the background they go out at once, since
    // the debounce timer is used only in the foreground.
    if (_localPending) {
        if (_foreground) {
            armChange();
        } else {
            trigger(SyncAutoReason::leaving);
        }
    } else if (_deferredReason && !anyHold() && _foreground) {
        trigger(*_deferredReason);
    }
    // A follow-up above may have started (and even finished) another run:
    // the timers are armed against the state as it is now.
    armCheck();
    armWaits();
    emit();
}

void SyncScheduler::apply(const SyncRoundOutcome& outcome) {
    // A run that did not take place says nothing about the storage, so last run time, stop cause
    // and backoff stay as they were.
    if (!outcome.ran) return;
    if (_deps.now) _lastRunAt = _deps.now();
    // An outcome without a stop cause clears an earlier one. Since trigger does not test the
    // cause, a local change can still start the run that brings the periodic work back.
    _stopCause = outcome.stop;
    // Failures in a row climb 0, 1, 2 and so on up to kMaxBackoffStep, the last delay used; a
    // single success returns to 0.
    _backoffStep = outcome.storageFailed ? std::min(_backoffStep + 1, kMaxBackoffStep) : 0;
}

void SyncScheduler::armCheck() {
    _checkTimer.reset();
    if (!_started || !_foreground || _stopCause) return;
    _checkTimer = _deps.timers.startOneShot(kCheckDelays[_backoffStep], guarded(&SyncScheduler::onCheckTimer));
}

void SyncScheduler::onCheckTimer() {
    _checkTimer.reset();
    if (!_started || !_foreground) return;
    if (anyHold() || _running || _checking) {
        // Busy or held: the check is put off by the same delay, and the backoff does not grow.
        armCheck();
    } else {
        check();
    }
}

void SyncScheduler::check() {
    const std::int64_t generation = _generation;
    _checking = true;
    try {
        // Without checkNews the task stays invalid, and the check ends below as failed.
        if (_deps.checkNews) _checkTask = _deps.checkNews();
    } catch (const std::exception&) {
        finishCheck(generation, SyncNewsResult::failed);
        return;
    }
    if (!_checkTask.valid()) {
        finishCheck(generation, SyncNewsResult::failed);
        return;
    }
    // Kept by the scheduler as the round's task is.
    _checkTask.onDone([this, alive = std::weak_ptr<bool>(_alive), generation] {
        if (auto live = alive.lock(); !live || !*live) return;
        const Task<SyncNewsResult> task = std::exchange(_checkTask, {});
        finishCheck(generation, task.failed() ? SyncNewsResult::failed : task.result());
    });
}

void SyncScheduler::finishCheck(std::int64_t generation, SyncNewsResult result) {
    _checking = false;
    if (generation != _generation || !_started) return;
    _backoffStep = result == SyncNewsResult::failed ? std::min(_backoffStep + 1, kMaxBackoffStep) : 0;
    // The run starts before the check timer is armed. If it is still going when that timer fires,
    // onCheckTimer only waits another turn.
    if (result == SyncNewsResult::news) trigger(SyncAutoReason::news);
    armCheck();
    emit();
}

void SyncScheduler::armWaits() {
    _waitsTimer.reset();
    if (!_started || !_foreground || _stopCause) return;
    // Asked anew at each arming, so the timer ends by itself once no file is awaited. Its interval
    // is fixed and ignores the backoff.
    if (_deps.hasWaits && _deps.hasWaits()) {
        _waitsTimer = _deps.timers.startOneShot(kWaitsInterval, guarded(&SyncScheduler::onWaitsTimer));
    }
}

void SyncScheduler::onWaitsTimer() {
    _waitsTimer.reset();
    if (!_started || !_foreground || _stopCause) return;
    trigger(SyncAutoReason::pendingFiles);
    armWaits();
}

void SyncScheduler::onHoldsChanged() {
    if (!_started) return;
    // The reason is passed by value, so round may clear the stored one. In the background it stays
    // stored until onResumed.
    if (!anyHold() && _deferredReason && _foreground) trigger(*_deferredReason);
    emit();
}

void SyncScheduler::onPaused() {
    if (!_started || !_foreground) return;
    _foreground = false;
    cancelTimers();
    // The debounce timer has just been cancelled, so a pending change must go now. Under a hold it
    // is deferred, and during a run finishRound follows it up.
    if (_localPending) trigger(SyncAutoReason::leaving);
    emit();
}

void SyncScheduler::onResumed() {
    if (!_started || _foreground) return;
    _foreground = true;
    _backoffStep = 0;
    // One reason at most is chosen: local changes, then a deferred reason, then a last run more
    // than kResumeAfter ago. With no known run or no clock, the run counts as due.
    std::optional<SyncAutoReason> reason;
    if (_localPending) {
        reason = SyncAutoReason::localChange;
    } else if (_deferredReason) {
        reason = _deferredReason;
    } else if (!_lastRunAt || !_deps.now ||
               _deps.now().instant() - _lastRunAt->instant() > std::chrono::microseconds(kResumeAfter)) {
        reason = SyncAutoReason::foreground;
    }
    if (reason) trigger(*reason);
    armCheck();
    armWaits();
    emit();
}

void SyncScheduler::onConnectivityRestored() {
    if (!_started || !_foreground) return;
    _backoffStep = 0;
    if (!_stopCause) {
        if (!anyHold()) {
            if (_localPending) {
                trigger(SyncAutoReason::localChange);
            } else if (!_running && !_checking) {
                // With nothing to send, the light check is enough; it starts a run only if it
                // finds news.
                check();
            }
            armCheck();
        } else if (!_deferredReason) {
            // Under a hold nothing runs now, but a reason is kept for the release. One deferred
            // earlier is not replaced.
            _deferredReason = _localPending ? SyncAutoReason::localChange : SyncAutoReason::news;
        }
    }
    emit();
}

void SyncScheduler::observeRound(const SyncRoundOutcome& outcome) {
    // Takes in a run started elsewhere. During an own run it is ignored, because finishRound will
    // apply that run's outcome and arm the timers.
    if (!_started || _running) return;
    apply(outcome);
    armCheck();
    armWaits();
    emit();
}

}  // namespace bramet
