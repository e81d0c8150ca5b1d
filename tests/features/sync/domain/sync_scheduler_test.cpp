// The automatic sync scheduler in virtual time: debounced local changes,
// holds that defer, light checks that back off, resume thresholds, stop
// causes, and late completions after a stop.

#include "features/sync/domain/sync_scheduler.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <vector>

#include "support/fake_timer_source.hpp"

namespace bramet {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// Holds as the scheduler sees them: reasons in opening order, listeners
// told of every change.
struct FakeHolds {
    // The front entry is the reason shown to the scheduler; later holds stay behind it.
    std::vector<std::string> open;
    std::vector<std::function<void()>> listeners;
    // Live subscriptions, lowered again by the unsubscribe callback, so a test can see that a stop
    // let go of the holds.
    int listening = 0;

    // Both callbacks capture `this`, so the struct must stay in place and outlive whoever keeps
    // the view.
    SyncHoldsView view() {
        return {[this]() -> std::optional<std::string> {
                    if (open.empty()) return std::nullopt;
                    return open.front();
                },
                [this](std::function<void()> listener) {
                    listeners.push_back(std::move(listener));
                    // An index rather than a reference, since a later `push_back` may move the
                    // vector's storage.
                    const std::size_t index = listeners.size() - 1;
                    ++listening;
                    return SyncUnsubscribe([this, index] {
                        // The slot is emptied, not erased: erasing would shift later listeners and
                        // make their captured indices point at the wrong entry.
                        listeners[index] = nullptr;
                        --listening;
                    });
                }};
    }
    // The reason is stored before listeners are told, so one that asks back at once already sees
    // the hold.
    void take(std::string reason) {
        open.push_back(std::move(reason));
        tell();
    }
    // Clears first and tells afterwards. In the other order a listener would still read the old
    // hold and have no cause to start the deferred run.
    void releaseAll() {
        open.clear();
        tell();
    }
    void tell() {
        // Iterates over a copy because a listener may subscribe or unsubscribe while being called,
        // which would change the vector under the loop. Emptied slots are skipped below.
        const auto copy = listeners;
        for (const auto& l : copy)
            if (l) l();
    }
};

// A scheduler on a fake clock. Runs finish at once with `nextOutcome`
// unless `holdRuns` is set; then they wait in `openRuns` until finished.
struct SchedulerRig {
    test::FakeTimerSource timers;
    // Virtual time since the rig was built. `now`, `runTimes` and `checkTimes` all read it, so
    // their values can be compared directly.
    milliseconds elapsed{0};
    FakeHolds holds;
    std::vector<std::function<void()>> changeListeners;
    std::vector<SyncAutoReason> runs;
    // Filled together with `runs`: entry i is the time at which run i began.
    std::vector<milliseconds> runTimes;
    bool holdRuns = false;
    // One completer for each held run, oldest first; `finishRun` takes from the front.
    std::deque<Completer<SyncRoundOutcome>> openRuns;
    SyncRoundOutcome nextOutcome{.ran = true};
    std::vector<milliseconds> checkTimes;
    SyncNewsResult nextNews = SyncNewsResult::none;
    bool holdChecks = false;
    std::deque<Completer<SyncNewsResult>> openChecks;
    bool waits = false;
    std::vector<SyncAutoStatus> published;
    // Declared last, so it is destroyed first, while the timers, holds and listener lists its
    // callbacks refer to still exist.
    std::unique_ptr<SyncScheduler> scheduler;

    SchedulerRig() {
        // Designated initializers must follow the declaration order of the fields in `Deps`; a new
        // dependency has to be put in its place, not simply at the end.
        scheduler = std::make_unique<SyncScheduler>(SyncScheduler::Deps{
            .checkNews =
                [this] {
                    // Recorded when the check begins, so a check held open already counts in
                    // `checkTimes`.
                    checkTimes.push_back(elapsed);
                    if (!holdChecks) return readyTask(nextNews);
                    openChecks.emplace_back();
                    return openChecks.back().task();
                },
            .hasWaits = [this] { return waits; },
            .holds = holds.view(),
            .localChanges =
                [this](std::function<void()> listener) {
                    changeListeners.push_back(std::move(listener));
                    const std::size_t index = changeListeners.size() - 1;
                    // Emptied in place for the same reason as in `FakeHolds`: captured indices
                    // must stay valid.
                    return SyncUnsubscribe([this, index] { changeListeners[index] = nullptr; });
                },
            .now = [this] { return DateTime::fromMillisecondsSinceEpoch(1'700'000'000'000 + elapsed.count()); },
            .publish = [this](const SyncAutoStatus& s) { published.push_back(s); },
            .runRound =
                [this](SyncAutoReason reason) {
                    runs.push_back(reason);
                    runTimes.push_back(elapsed);
                    if (!holdRuns) return readyTask(nextOutcome);
                    openRuns.emplace_back();
                    return openRuns.back().task();
                },
            .timers = timers,
        });
    }

    // Moves in steps of at most 100 ms: 250 ms becomes 100, 100 and 50. A callback reads the time
    // at the end of its step, so recorded times are exact only for timers due on a step's end.
    // Tests that need a finer edge split the advance themselves.
    void advance(milliseconds by) {
        // Step by step, so the clock the scheduler reads moves with the timers.
        const milliseconds end = elapsed + by;
        while (elapsed < end) {
            const milliseconds step = std::min(milliseconds(100), end - elapsed);
            // The clock moves before the timers fire; otherwise a callback would read the time of
            // the previous step and `runTimes` would lag by up to 100 ms.
            elapsed += step;
            timers.advance(step);
        }
    }
    void change() {
        const auto copy = changeListeners;
        for (const auto& l : copy)
            if (l) l();
    }
    // Needs an open run, since `front()` on an empty deque is undefined. The completer is taken
    // out of the queue before it completes, because completion can start the next run at once and
    // that run appends to the same queue.
    void finishRun(SyncRoundOutcome outcome = {.ran = true}) {
        auto completer = std::move(openRuns.front());
        openRuns.pop_front();
        completer.complete(outcome);
    }
};

// Each change restarts the 500 ms wait. Changes come at 0, 100, ... 900 ms, so the single run is
// due at 900 + 500 = 1400 ms.
TEST(SyncScheduler, TenChangesOneHundredMillisecondsApartGiveOneRunHalfASecondAfterTheLast) {
    SchedulerRig rig;
    rig.scheduler->start(true, false);
    for (int i = 0; i < 10; ++i) {
        rig.change();
        rig.advance(milliseconds(100));
    }
    // The last change came at 900 ms.
    rig.advance(milliseconds(499 - 100));
    EXPECT_TRUE(rig.runs.empty());
    // The loop ended at 1000 ms and 399 more gave 1399; this last millisecond reaches the due
    // time.
    rig.advance(milliseconds(1));
    ASSERT_EQ(rig.runs, std::vector<SyncAutoReason>{SyncAutoReason::localChange});
    EXPECT_EQ(rig.runTimes.front(), milliseconds(1400));
    // Long enough for a stray second debounce to show, yet short of the first light check at 15 s.
    rig.advance(seconds(2));
    EXPECT_EQ(rig.runs.size(), 1u);
}

// Changes made during a run are remembered, not run in parallel, and two of them still give a
// single follow-up. The app's state when the run ends decides how it starts: debounced in the
// foreground, at once as `leaving` in the background.
TEST(SyncScheduler, AChangeDuringARunGivesOneMoreRun) {
    struct Case {
        const char* name;
        bool pauseDuringRun;
        SyncAutoReason followUp;
        milliseconds after;
    };
    for (const Case& c :
         {Case{"foreground: debounced after the run", false, SyncAutoReason::localChange, milliseconds(500)},
          Case{"background: at once", true, SyncAutoReason::leaving, milliseconds(0)}}) {
        SCOPED_TRACE(c.name);
        SchedulerRig rig;
        rig.holdRuns = true;
        rig.scheduler->start(true, false);
        rig.change();
        rig.advance(milliseconds(500));
        ASSERT_EQ(rig.runs.size(), 1u);
        rig.change();
        rig.change();
        if (c.pauseDuringRun) rig.scheduler->onPaused();
        // Triggers during the run start nothing.
        rig.advance(seconds(1));
        ASSERT_EQ(rig.runs.size(), 1u);
        rig.finishRun();
        // Splits the wait to check both sides of the edge: for 500 ms it advances 400, expects no
        // new run, then advances the last 100. For 0 ms both advances are empty, so the follow-up
        // must have started inside `finishRun`.
        rig.advance(c.after - milliseconds(std::min<long>(c.after.count(), 100)));
        if (c.after.count() > 0) EXPECT_EQ(rig.runs.size(), 1u);
        rig.advance(milliseconds(std::min<long>(c.after.count(), 100)));
        ASSERT_EQ(rig.runs.size(), 2u);
        EXPECT_EQ(rig.runs[1], c.followUp);
        // The first run began at 500 ms and was held for one second, so it finished at 1500 ms.
        EXPECT_EQ(rig.runTimes[1] - milliseconds(1500), c.after);
    }
}

// The debounce still elapses under a hold; only the run is put off, and its reason kept. The first
// reason stays, so later triggers cannot overwrite it.
TEST(SyncScheduler, HoldsDeferTheFirstTriggerAndReleaseStartsIt) {
    SchedulerRig rig;
    rig.scheduler->start(true, false);
    rig.holds.take("editor aperto");
    rig.change();
    rig.advance(milliseconds(500));
    EXPECT_EQ(rig.scheduler->deferredReason(), SyncAutoReason::localChange);
    // A light check is postponed under holds; news from the network return
    // comes later and does not replace the first reason.
    rig.scheduler->onConnectivityRestored();
    EXPECT_EQ(rig.scheduler->deferredReason(), SyncAutoReason::localChange);
    // Passes the 15 s mark at which a light check would be due without the hold.
    rig.advance(seconds(20));
    EXPECT_TRUE(rig.checkTimes.empty());
    EXPECT_TRUE(rig.runs.empty());
    EXPECT_EQ(rig.scheduler->status().held, "editor aperto");

    rig.holds.releaseAll();
    // No time passes after the release: the run starts from the hold listener itself, without
    // another debounce.
    EXPECT_EQ(rig.runs, std::vector<SyncAutoReason>{SyncAutoReason::localChange});
    EXPECT_FALSE(rig.scheduler->deferredReason());
    EXPECT_FALSE(rig.scheduler->status().held);
}

// A hold does not cancel a check already under way. Its result is still taken and ends the
// checking state, but the run it asks for is held, and the local change deferred before it keeps
// its place.
TEST(SyncScheduler, ANewsTriggerUnderAHoldLeavesTheLocalChangeDeferred) {
    SchedulerRig rig;
    rig.holdChecks = true;
    rig.scheduler->start(true, false);
    rig.advance(seconds(15));
    ASSERT_EQ(rig.openChecks.size(), 1u);
    rig.holds.take("import");
    rig.change();
    rig.advance(milliseconds(500));
    ASSERT_EQ(rig.scheduler->deferredReason(), SyncAutoReason::localChange);
    // The check that was under way when the hold came finds news.
    rig.openChecks.front().complete(SyncNewsResult::news);
    EXPECT_EQ(rig.scheduler->deferredReason(), SyncAutoReason::localChange);
    EXPECT_FALSE(rig.scheduler->checking());
    EXPECT_TRUE(rig.runs.empty());
    rig.holds.releaseAll();
    EXPECT_EQ(rig.runs, std::vector<SyncAutoReason>{SyncAutoReason::localChange});
}

// Releasing a hold starts a deferred run only in the foreground. In the background the reason is
// kept, and the resume uses it instead of `foreground`, giving one run and not two.
TEST(SyncScheduler, AHoldReleasedInTheBackgroundWaitsForTheResume) {
    SchedulerRig rig;
    rig.scheduler->start(true, false);
    rig.holds.take("editor aperto");
    rig.change();
    rig.advance(milliseconds(500));
    ASSERT_EQ(rig.scheduler->deferredReason(), SyncAutoReason::localChange);
    rig.scheduler->onPaused();  // pending changes: `leaving`, but held, and a reason is already kept
    EXPECT_EQ(rig.scheduler->deferredReason(), SyncAutoReason::localChange);
    rig.holds.releaseAll();
    rig.advance(seconds(60));
    EXPECT_TRUE(rig.runs.empty());
    rig.scheduler->onResumed();
    EXPECT_EQ(rig.runs, std::vector<SyncAutoReason>{SyncAutoReason::localChange});
}

// The limit is strict: at exactly 30 s the last run is still recent enough, at 31 s it is not.
// With no run at all there is nothing recent, so even a short pause ends in a run.
TEST(SyncScheduler, AResumeRunsOnlyWhenTheLastRunIsOlderThanThirtySeconds) {
    struct Case {
        const char* name;
        std::optional<milliseconds> sinceLastRun;  // none: no run yet
        bool runs;
    };
    for (const Case& c :
         {Case{"30 s", seconds(30), false}, Case{"31 s", seconds(31), true}, Case{"no run yet", std::nullopt, true}}) {
        SCOPED_TRACE(c.name);
        SchedulerRig rig;
        rig.scheduler->start(true, false);
        if (c.sinceLastRun) {
            // Reports a run made elsewhere: it sets the time of the last run without going through
            // `runRound`, so `runs` stays empty until the resume.
            rig.scheduler->observeRound({.ran = true});
            rig.scheduler->onPaused();
            rig.advance(*c.sinceLastRun);
        } else {
            rig.scheduler->onPaused();
            rig.advance(seconds(5));
        }
        rig.scheduler->onResumed();
        if (c.runs) {
            EXPECT_EQ(rig.runs, std::vector<SyncAutoReason>{SyncAutoReason::foreground});
        } else {
            EXPECT_TRUE(rig.runs.empty());
        }
    }
}

// Shows the whole backoff ladder. Checks fall at 15, 45, 105, 225, 525 and 825 s, so the gaps grow
// from 30 s to 300 s and then stay there.
TEST(SyncScheduler, FailedLightChecksStretchTheGapAndASuccessBringsItBack) {
    SchedulerRig rig;
    rig.nextNews = SyncNewsResult::failed;
    rig.scheduler->start(true, false);
    rig.advance(seconds(15));
    ASSERT_EQ(rig.checkTimes.size(), 1u);
    EXPECT_EQ(rig.scheduler->status().backoff, seconds(30));
    // Adds up to 810 s, which brings the clock from 15 s to 825 s, exactly when the sixth check is
    // due.
    rig.advance(seconds(30 + 60 + 120 + 300 + 300));
    ASSERT_EQ(rig.checkTimes.size(), 6u);
    std::vector<milliseconds> gaps;
    for (std::size_t i = 1; i < rig.checkTimes.size(); ++i) gaps.push_back(rig.checkTimes[i] - rig.checkTimes[i - 1]);
    EXPECT_EQ(gaps, (std::vector<milliseconds>{seconds(30), seconds(60), seconds(120), seconds(300), seconds(300)}));
    // Six failures but step 4: the step stops rising once the gap has reached 300 s.
    EXPECT_EQ(rig.scheduler->backoffStep(), 4);

    // The gap already armed is not shortened. The seventh check still comes 300 s later, and only
    // its success brings back the 15 s gap for the eighth.
    rig.nextNews = SyncNewsResult::none;
    rig.advance(seconds(300));
    ASSERT_EQ(rig.checkTimes.size(), 7u);
    EXPECT_FALSE(rig.scheduler->status().backoff);
    rig.advance(seconds(15));
    EXPECT_EQ(rig.checkTimes.size(), 8u);
    // The backoff's end must also have been published, not just be readable from the scheduler.
    EXPECT_EQ(rig.published.back(), rig.scheduler->status());
}

TEST(SyncScheduler, ALightCheckWithNewsStartsANewsRun) {
    SchedulerRig rig;
    rig.nextNews = SyncNewsResult::news;
    rig.scheduler->start(true, false);
    rig.advance(seconds(15));
    EXPECT_EQ(rig.runs, std::vector<SyncAutoReason>{SyncAutoReason::news});
}

// Three ways to fail must end alike: `runRound` throws before giving a task, gives a task that
// fails, or finishes with `storageFailed` set. The dependencies are built by hand because the
// rig's `runRound` cannot throw.
TEST(SyncScheduler, FailingRunsCountAsStorageFailures) {
    struct Case {
        const char* name;
        std::function<Task<SyncRoundOutcome>(SyncAutoReason)> runRound;
    };
    const std::vector<Case> cases = {
        {"throws", [](SyncAutoReason) -> Task<SyncRoundOutcome> { throw std::runtime_error("boom"); }},
        {"its task fails",
         [](SyncAutoReason) {
             Completer<SyncRoundOutcome> c;
             c.fail(std::make_exception_ptr(std::runtime_error("boom")));
             return c.task();
         }},
        {"reports a storage failure",
         [](SyncAutoReason) { return readyTask(SyncRoundOutcome{.ran = true, .storageFailed = true}); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::FakeTimerSource timers;
        SyncScheduler scheduler({.checkNews = [] { return readyTask(SyncNewsResult::none); },
                                 .hasWaits = [] { return false; },
                                 .localChanges = nullptr,
                                 .now = [] { return DateTime::fromMillisecondsSinceEpoch(0); },
                                 .publish = nullptr,
                                 .runRound = c.runRound,
                                 .timers = timers});
        scheduler.start(false, false);
        scheduler.onResumed();  // no run yet: a foreground run
        // Must be false after a throw too; a flag left set would block later runs.
        EXPECT_FALSE(scheduler.running());
        EXPECT_EQ(scheduler.backoffStep(), 1);
        // Failed runs stretch the gap of the light checks: the next one is due after 30 s, not 15.
        EXPECT_TRUE(timers.pendingDueIn(seconds(30)));
    }
}

// A permission stop removes both periodic timers, and neither time nor the network brings them
// back. A successful run reported through `observeRound` lifts the stop and arms them again.
TEST(SyncScheduler, APermissionStopEndsChecksAndWaitsUntilAnOutsideRunSucceeds) {
    SchedulerRig rig;
    // With files awaited the two-minute timer would be armed as well, so an empty timer list shows
    // that the stop ended both kinds.
    rig.waits = true;
    rig.nextOutcome = {.ran = true, .stop = SyncStopCause::permission};
    rig.scheduler->start(true, false);
    rig.change();
    rig.advance(milliseconds(500));
    ASSERT_EQ(rig.runs.size(), 1u);
    EXPECT_EQ(rig.scheduler->status().stopped, SyncStopCause::permission);
    EXPECT_EQ(rig.timers.pending(), 0u);
    rig.advance(seconds(600));
    EXPECT_TRUE(rig.checkTimes.empty());
    EXPECT_EQ(rig.runs.size(), 1u);
    // The network coming back only resets the backoff.
    rig.scheduler->onConnectivityRestored();
    EXPECT_TRUE(rig.checkTimes.empty());

    // A pull that went well, reported from outside.
    rig.scheduler->observeRound({.ran = true});
    EXPECT_FALSE(rig.scheduler->status().stopped);
    EXPECT_TRUE(rig.timers.pendingDueIn(seconds(15)));
    EXPECT_TRUE(rig.timers.pendingDueIn(seconds(120)));
    rig.advance(seconds(15));
    EXPECT_EQ(rig.checkTimes.size(), 1u);
    // Must change before the two-minute run: `nextOutcome` still holds the permission stop from
    // above, and that run would stop the scheduler again.
    rig.nextOutcome = {.ran = true};
    // With the 15 s already passed this makes 120 s, when the run for awaited files is due.
    rig.advance(seconds(105));
    EXPECT_EQ(rig.runs.back(), SyncAutoReason::pendingFiles);
}

// Runs fall at 120, 240 and 360 s. Clearing `waits` does not cancel the timer armed at 360 s, so a
// fourth run still comes at 480 s; after it none follow up to 840 s.
TEST(SyncScheduler, WaitsRunEveryTwoMinutesWhileFilesAreAwaited) {
    SchedulerRig rig;
    rig.waits = true;
    rig.scheduler->start(true, false);
    rig.advance(seconds(360));
    EXPECT_EQ(std::count(rig.runs.begin(), rig.runs.end(), SyncAutoReason::pendingFiles), 3);
    rig.waits = false;
    rig.advance(seconds(480));
    EXPECT_EQ(std::count(rig.runs.begin(), rig.runs.end(), SyncAutoReason::pendingFiles), 4);
}

// The run is left open across a stop and a restart, then finishes with a bad outcome. That outcome
// belongs to the generation before the stop and must not touch the new one.
TEST(SyncScheduler, StopDuringARunIgnoresItsOutcomeAndARestartBeginsAfresh) {
    SchedulerRig rig;
    rig.holdRuns = true;
    rig.scheduler->start(true, false);
    rig.nextNews = SyncNewsResult::failed;
    // One failed check first, so there is a backoff step that the restart has to clear.
    rig.advance(seconds(15));
    ASSERT_EQ(rig.scheduler->backoffStep(), 1);
    rig.change();
    rig.advance(milliseconds(500));
    ASSERT_EQ(rig.openRuns.size(), 1u);
    const auto generation = rig.scheduler->generation();
    rig.scheduler->stop();
    EXPECT_EQ(rig.scheduler->generation(), generation + 1);
    EXPECT_EQ(rig.holds.listening, 0);
    EXPECT_EQ(rig.timers.pending(), 0u);
    rig.scheduler->start(true, false);
    rig.finishRun({.ran = true, .stop = SyncStopCause::formatTooNew, .storageFailed = true});
    // Zero proves two things: the restart dropped the earlier step, and the old run's storage
    // failure added none.
    EXPECT_EQ(rig.scheduler->backoffStep(), 0);
    EXPECT_FALSE(rig.scheduler->stopCause());
    // The unfinished old run does not count as running after the restart; otherwise it would hold
    // back new ones.
    EXPECT_FALSE(rig.scheduler->running());
    EXPECT_TRUE(rig.timers.pendingDueIn(milliseconds(15000)));
}

// After a stop, neither the change and hold streams nor the scheduler's own entry points may start
// a run or a check, or publish a status.
TEST(SyncScheduler, AStoppedSchedulerIgnoresEverything) {
    SchedulerRig rig;
    rig.scheduler->start(true, true);
    rig.scheduler->stop();
    // Counted after `stop()`, so anything published by starting or stopping is left out of the
    // comparison.
    const auto published = rig.published.size();
    rig.change();
    rig.holds.take("x");
    rig.holds.releaseAll();
    rig.scheduler->onPaused();
    rig.scheduler->onResumed();
    rig.scheduler->onConnectivityRestored();
    rig.scheduler->observeRound({.ran = true, .stop = SyncStopCause::permission});
    rig.advance(seconds(600));
    EXPECT_TRUE(rig.runs.empty());
    EXPECT_TRUE(rig.checkTimes.empty());
    EXPECT_EQ(rig.published.size(), published);
}

// The second argument of `start` asks for this run; tests that pass false get none at 3 s.
TEST(SyncScheduler, TheOpeningRunComesThreeSecondsAfterStart) {
    SchedulerRig rig;
    rig.scheduler->start(true, true);
    rig.advance(milliseconds(2900));
    EXPECT_TRUE(rig.runs.empty());
    rig.advance(milliseconds(100));
    EXPECT_EQ(rig.runs, std::vector<SyncAutoReason>{SyncAutoReason::opening});
}

// The pause at 2 s drops the opening run for good: the clock passes 3 s in the background and
// nothing starts. As no run has happened yet, the resume starts one with reason `foreground`, not
// `opening`.
TEST(SyncScheduler, APauseWithinTheOpeningDelayLosesTheOpeningRunAndTheResumeRuns) {
    SchedulerRig rig;
    rig.scheduler->start(true, true);
    rig.advance(seconds(2));
    rig.scheduler->onPaused();
    rig.advance(seconds(10));
    EXPECT_TRUE(rig.runs.empty());
    EXPECT_FALSE(rig.scheduler->status().foreground);
    rig.scheduler->onResumed();
    EXPECT_EQ(rig.runs, std::vector<SyncAutoReason>{SyncAutoReason::foreground});
}

// Without a hold the network's return would start a light check. Under one `news` is deferred
// instead, and the release goes straight to a run.
TEST(SyncScheduler, TheNetworkComingBackUnderAHoldRemembersNews) {
    SchedulerRig rig;
    rig.scheduler->start(true, false);
    rig.holds.take("ripristino");
    rig.scheduler->onConnectivityRestored();
    EXPECT_EQ(rig.scheduler->deferredReason(), SyncAutoReason::news);
    rig.holds.releaseAll();
    EXPECT_EQ(rig.runs, std::vector<SyncAutoReason>{SyncAutoReason::news});
}

TEST(SyncScheduler, TheNetworkComingBackChecksAtOnceOrRunsPendingChanges) {
    SchedulerRig rig;
    rig.nextNews = SyncNewsResult::failed;
    rig.scheduler->start(true, false);
    rig.advance(seconds(15));
    ASSERT_EQ(rig.scheduler->backoffStep(), 1);
    rig.nextNews = SyncNewsResult::none;
    // Checks at once instead of waiting out the 30 s gap. The check succeeds, so the step is 0 and
    // the next one is due after the normal 15 s.
    rig.scheduler->onConnectivityRestored();
    EXPECT_EQ(rig.checkTimes.size(), 2u);
    EXPECT_EQ(rig.scheduler->backoffStep(), 0);
    EXPECT_TRUE(rig.timers.pendingDueIn(seconds(15)));

    rig.scheduler->onPaused();
    rig.holds.take("x");
    rig.change();  // background: pending only
    // Released in the background, so nothing starts here; the pending change waits for the resume.
    rig.holds.releaseAll();
    rig.scheduler->onResumed();  // runs localChange
    ASSERT_EQ(rig.runs.back(), SyncAutoReason::localChange);
    rig.change();
    // No time passes between the change and this call, so the second run shows that the network's
    // return skips the 500 ms debounce.
    rig.scheduler->onConnectivityRestored();
    EXPECT_EQ(rig.runs.size(), 2u);
    EXPECT_EQ(rig.runs.back(), SyncAutoReason::localChange);
}

// Going to the background does not wait for the debounce: the pending change runs inside
// `onPaused`, and no timer is left behind. Changes made after that stay pending, without a run,
// until something else picks them up.
TEST(SyncScheduler, PausingWithPendingChangesRunsLeavingAtOnce) {
    SchedulerRig rig;
    rig.scheduler->start(true, false);
    rig.change();
    rig.scheduler->onPaused();
    EXPECT_EQ(rig.runs, std::vector<SyncAutoReason>{SyncAutoReason::leaving});
    EXPECT_EQ(rig.timers.pending(), 0u);
    // In the background a change only marks itself.
    rig.change();
    rig.advance(seconds(600));
    EXPECT_EQ(rig.runs.size(), 1u);
    EXPECT_TRUE(rig.scheduler->localPending());
}

// Empty optionals print as `null`, causes by their enumerator name and the backoff in whole
// seconds with its unit.
TEST(SyncScheduler, TextForms) {
    EXPECT_EQ(SyncRoundOutcome{}.toString(), "SyncRoundOutcome(ran: false, stop: null, storageFailed: false)");
    EXPECT_EQ(
        (SyncRoundOutcome{.ran = true, .stop = SyncStopCause::deviceIdCollision, .storageFailed = true}.toString()),
        "SyncRoundOutcome(ran: true, stop: deviceIdCollision, storageFailed: true)");
    EXPECT_EQ(SyncAutoStatus{}.toString(),
              "SyncAutoStatus(foreground: true, stopped: null, held: null, backoff: null)");
    EXPECT_EQ((SyncAutoStatus{
                  .foreground = false, .stopped = SyncStopCause::permission, .held = "import", .backoff = seconds(60)}
                   .toString()),
              "SyncAutoStatus(foreground: false, stopped: permission, held: import, backoff: 60 s)");
}

}  // namespace
}  // namespace bramet

namespace bramet {
namespace {

// The sync's own writes fire the change stream during its run: that echo
// gives one more run after the debounce, and a run that writes nothing ends it.
TEST(SyncScheduler, TheEchoOfARunsOwnWritesGivesOneMoreRunNeverALoop) {
    test::FakeTimerSource timers;
    // Set while the scheduler is subscribed and emptied when it unsubscribes, so it may be called
    // only between the two. It is declared before the scheduler, as are `timers` and `runs`, so
    // that all three outlive the callbacks that refer to them.
    std::function<void()> change;
    std::vector<SyncAutoReason> runs;
    SyncScheduler scheduler({.checkNews = [] { return readyTask(SyncNewsResult::none); },
                             .hasWaits = [] { return false; },
                             .localChanges =
                                 [&](std::function<void()> l) {
                                     change = std::move(l);
                                     return SyncUnsubscribe([&] { change = nullptr; });
                                 },
                             .now = [] { return DateTime::fromMillisecondsSinceEpoch(0); },
                             .publish = nullptr,
                             .runRound =
                                 [&](SyncAutoReason r) {
                                     runs.push_back(r);
                                     // The first run merges and writes; the next finds nothing to write.
                                     if (runs.size() == 1) change();
                                     return readyTask(SyncRoundOutcome{.ran = true});
                                 },
                             .timers = timers});
    scheduler.start(true, false);
    change();
    // The first run starts at 500 ms and its echo arrives in the same moment, so the second is due
    // at 1000 ms.
    timers.advance(std::chrono::milliseconds(500));
    EXPECT_EQ(runs.size(), 1u);
    timers.advance(std::chrono::milliseconds(500));
    EXPECT_EQ(runs, (std::vector<SyncAutoReason>{SyncAutoReason::localChange, SyncAutoReason::localChange}));
    // Ends at 11 s, before the first light check at 15 s, so a third run here could come only from
    // another echo.
    timers.advance(std::chrono::seconds(10));
    EXPECT_EQ(runs.size(), 2u);
}

}  // namespace
}  // namespace bramet
