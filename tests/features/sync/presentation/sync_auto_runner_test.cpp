// The automatic sync runner in virtual time, over the real sync controller
// and a fake engine: when the scheduler exists (loaded and on, a new one at
// each switch-on), the opening run only when sync is on as the app opens,
// local changes debounced into one run, holds deferring it, the window's
// lifecycle and the network as events and scheduler calls, runs started
// elsewhere reaching the scheduler, the published status, and a disposal
// that leaves no listener behind.

#include "features/sync/presentation/sync_auto_runner.hpp"

#include <gtest/gtest.h>

#include <glib.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "features/sync/data/key_value_sync_ui_memory_store.hpp"
#include "support/fake_sync_engine.hpp"
#include "support/fake_timer_source.hpp"
#include "support/memory_preferences_store.hpp"

namespace bramet {
namespace {

using namespace std::chrono;
using std::chrono::milliseconds;

// A source of events the runner subscribes to, counting live subscribers.
template <typename... Args>
struct RunnerTestSource {
    // Each listener sits behind a shared pointer because two std::function objects can't be
    // compared; the pointer's address is what identifies a subscription when it is removed.
    std::vector<std::shared_ptr<std::function<void(Args...)>>> listeners;

    SyncUnsubscribe subscribe(std::function<void(Args...)> listener) {
        auto held = std::make_shared<std::function<void(Args...)>>(std::move(listener));
        listeners.push_back(held);
        // The closure keeps a plain pointer to this source, so the source must outlive its
        // subscribers. Calling it twice does no harm: the second erase finds nothing.
        return [this, held] { std::erase(listeners, held); };
    }
    void fire(Args... args) {
        // The loop walks a copy, since a listener may subscribe or unsubscribe while it is called,
        // which would invalidate iterators of the live vector. A listener removed during the round
        // is still called in that round.
        auto copy = listeners;
        for (auto& l : copy) (*l)(args...);
    }
    std::size_t live() const { return listeners.size(); }
};

// One test's whole world. A test sets the engine's answers, then calls startRunner() and load(),
// in either order, and from there moves time only through advance(). The runner gets plain
// pointers to timers, holds and status, so these are declared before it and outlive it.
struct RunnerWorld {
    std::shared_ptr<test::FakeSyncEngine> engine = std::make_shared<test::FakeSyncEngine>();
    std::shared_ptr<test::MemoryPreferencesStore> preferences = std::make_shared<test::MemoryPreferencesStore>();
    std::shared_ptr<KeyValueSyncUiMemoryStore> memory =
        std::make_shared<KeyValueSyncUiMemoryStore>([p = preferences] { return p; });
    test::FakeTimerSource timers;
    SyncHolds holds;
    SyncAutoStatusNotifier status;
    RunnerTestSource<> changes;
    RunnerTestSource<SyncLifecycleState> lifecycle;
    RunnerTestSource<bool> network;
    // No test fills this in, so the runner gets no window state at its start and hears of changes
    // only through lifecycle.fire().
    std::optional<SyncLifecycleState> reported;
    std::shared_ptr<SyncController> controller;
    std::unique_ptr<SyncAutoRunner> runner;
    std::vector<std::optional<SyncAutoReason>> reasons;

    RunnerWorld() {
        // Light checks find nothing new, so they should start no run of their own and the tests
        // can expect exact run counts.
        engine->newsAnswer = SyncNewsCheck::none;
        controller = std::make_shared<SyncController>(SyncController::Services{
            .engine = engine,
            // No memory store: its answers come from a worker thread, and a
            // busy machine let them miss the virtual clock's steps.
            .clock = [this] { return now(); },
            .isForeground = [] { return true; }});
    }
    // A fixed start plus the virtual time passed so far: the clock stands still between calls of
    // advance(), however long the machine takes.
    DateTime now() const {
        return DateTime::fromMillisecondsSinceEpoch(test::FakeSyncEngine::kNowMillis + elapsed.count());
    }
    void startRunner() {
        runner = std::make_unique<SyncAutoRunner>(SyncAutoRunner::Deps{
            .controller = controller,
            .holds = &holds,
            .localChanges = [this](std::function<void()> l) { return changes.subscribe(std::move(l)); },
            .clock = [this] { return now(); },
            .status = &status,
            .timers = &timers,
            .lifecycleNow = [this] { return reported; },
            .listenLifecycle = [this](SyncAutoRunner::LifecycleListener l) { return lifecycle.subscribe(std::move(l)); },
            .listenConnectivity = [this](SyncAutoRunner::OnlineListener l) { return network.subscribe(std::move(l)); },
        });
        // The signal comes for every change of the state, so a run is noted only when lastReportAt
        // moves. Two reports with the same time would count as one.
        reasonsSeen = controller->state().signalChanged().connect([this](const SyncUiState& s) {
            if (s.lastReportAt && s.lastReportAt != lastSeenAt) {
                lastSeenAt = s.lastReportAt;
                reasons.push_back(s.lastReason);
            }
        });
    }
    // Loading finishes in real time while the virtual clock stands still. The closing advance of 0
    // ms then runs what the load set off at that same moment. A failed assertion leaves only this
    // helper, not the test that called it.
    void load() {
        auto loading = controller->load();
        for (int i = 0; i < 4000 && !loading.done(); ++i) turn();
        ASSERT_TRUE(loading.done());
        advance(milliseconds(0));
    }
    // Lets the memory store's worker answer.
    void turn() {
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        // This sleep is real time, a chance for other threads to post their results; the second
        // loop then handles what arrived meanwhile.
        g_usleep(200);
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
    }
    // Moves virtual time in steps of at most 100 ms: 250 ms becomes 100, 100 and 50. The do-while
    // makes one pass even for 0 ms, which the tests use to let pending work finish without time
    // passing. Long spans cost real time: 200 s is 2000 steps with three sleeps of 200 µs each, at
    // least 1.2 s.
    void advance(milliseconds by) {
        // Step by step so that work the timers start finishes in its own time.
        const milliseconds step = by > milliseconds(100) ? milliseconds(100) : by;
        milliseconds done{0};
        do {
            const milliseconds next = std::min(step, by - done);
            // The timers move before elapsed does, so a callback run inside this call still reads
            // the time at which the step began, up to 100 ms earlier. The tests therefore look a
            // little before and a little after a deadline.
            timers.advance(next);
            elapsed += next;
            done += next;
            // Finished work may set a timer of 0 ms whose callback starts more work. Three rounds
            // follow such a chain within the same step.
            for (int i = 0; i < 3; ++i) {
                turn();
                timers.advance(milliseconds(0));  // what the finished work set off at once
            }
        } while (done < by);
    }
    // Events without a text are skipped, so the runs themselves don't have to appear in the
    // expected lists. The order is the controller's own, newest first.
    std::vector<std::string> eventTexts() const {
        std::vector<std::string> texts;
        for (const auto& e : controller->value().events) {
            if (e.text) texts.push_back(*e.text);
        }
        return texts;
    }

    milliseconds elapsed{0};
    std::optional<DateTime> lastSeenAt;
    sigc::connection reasonsSeen;
    // The slot writes to members of this world, so it is disconnected first. The runner goes next,
    // while the sources it unsubscribes from and the timers it cancels are still alive.
    ~RunnerWorld() {
        reasonsSeen.disconnect();
        runner.reset();
    }
};

TEST(SyncOutcomeOfResultTest, EachStatusGivesItsOutcome) {
    SyncReport tooNew{.formatTooNew = true};
    // Here the run's status is done and the lost permission shows only in the failure's text, yet
    // the outcome must be the permission stop and not a storage failure.
    SyncReport permission{.failures = {"Drive: permesso su Drive mancante o revocato (403)"}};
    const struct {
        const char* name;
        SyncRunResult result;
        // The cancelled and off cases expect the default outcome, with nothing set, so neither
        // passes for a failure or a reason to stop.
        SyncRoundOutcome outcome;
    } cases[] = {
        {"done without a report", {.status = SyncRunStatus::done}, {.ran = true}},
        {"done with a clean report", {.status = SyncRunStatus::done, .report = SyncReport{}}, {.ran = true}},
        {"done, format too new",
         {.status = SyncRunStatus::done, .report = tooNew},
         {.ran = true, .stop = SyncStopCause::formatTooNew}},
        {"done, only a lost permission",
         {.status = SyncRunStatus::done, .report = permission},
         {.ran = true, .stop = SyncStopCause::permission, .storageFailed = false}},
        {"not authorised", {.status = SyncRunStatus::notAuthorized}, {.ran = true, .stop = SyncStopCause::permission}},
        {"thrown", {.status = SyncRunStatus::failed, .message = "boom"}, {.ran = true, .storageFailed = true}},
        {"cancelled", {.status = SyncRunStatus::cancelled}, {}},
        {"off", {.status = SyncRunStatus::disabled}, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(syncOutcomeOfResult(c.result), c.outcome) << c.name << ": " << syncOutcomeOfResult(c.result).toString();
    }
}

TEST(SyncAutoRunnerTest, TheOpeningRunComesOnlyWhenSyncIsOnAsTheAppOpens) {
    const struct {
        const char* name;
        bool onAtStart;
        bool loadedBeforeTheRunner;
    } cases[] = {
        {"on, loaded after the runner started", true, false},
        {"on, already loaded at the first build", true, true},
        {"off, turned on later", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RunnerWorld w;
        w.engine->local.enabled = c.onAtStart;
        if (c.loadedBeforeTheRunner) {
            w.load();
            w.startRunner();
            EXPECT_EQ(w.runner->scheduler(), nullptr) << "the switch comes after the current step";
            // When the state is already loaded, the runner puts off creating the scheduler; a pass
            // of 0 ms is enough for it.
            w.advance(milliseconds(0));
        } else {
            w.startRunner();
            EXPECT_EQ(w.runner->scheduler(), nullptr) << "nothing before the state is loaded";
            w.load();
        }
        if (!c.onAtStart) {
            EXPECT_EQ(w.runner->scheduler(), nullptr);
            // Replacing the controller's state stands for the user's switch. The scheduler must
            // exist as soon as replace() returns: no time is advanced before the check below.
            auto next = w.controller->value();
            next.enabled = true;
            w.controller->replace(next);
        }
        ASSERT_NE(w.runner->scheduler(), nullptr);
        // 2.9 s and then 3.1 s bracket the opening delay of 3 s.
        w.advance(milliseconds(2900));
        EXPECT_EQ(w.engine->runs, 0);
        w.advance(milliseconds(200));
        if (c.onAtStart) {
            EXPECT_EQ(w.engine->runs, 1) << "the opening run, 3 s after the state loaded";
            EXPECT_EQ(w.reasons, (std::vector<std::optional<SyncAutoReason>>{SyncAutoReason::opening}));
        } else {
            EXPECT_EQ(w.engine->runs, 0) << "switched on later: no opening run";
            EXPECT_EQ(w.engine->newsChecks, 0);
            // 3.1 s plus 12 s is 15.1 s after the switch-on, just past the first light check and
            // well before a second.
            w.advance(milliseconds(12000));
            EXPECT_EQ(w.engine->newsChecks, 1) << "the light checks start 15 s after the switch-on";
        }
    }
}

TEST(SyncAutoRunnerTest, TenChangesGiveOneRunAfterTheLastAndAHoldDefersIt) {
    RunnerWorld w;
    w.engine->local.enabled = true;
    w.startRunner();
    w.load();
    // Gets the opening run out of the way, so the counts below start from 1.
    w.advance(milliseconds(3100));
    ASSERT_EQ(w.engine->runs, 1);
    ASSERT_EQ(w.changes.live(), 1u) << "the scheduler listens to the library's changes";

    // Each change restarts the wait of 500 ms. Without the restart, the first change's wait would
    // end inside this loop and give a second run too early. After the loop the last change is 100
    // ms old, then 400 ms with no run yet, then 500 ms, when the run comes.
    for (int i = 0; i < 10; ++i) {
        w.changes.fire();
        w.advance(milliseconds(100));
    }
    EXPECT_EQ(w.engine->runs, 1);
    w.advance(milliseconds(300));
    EXPECT_EQ(w.engine->runs, 1) << "499 ms after the last change";
    w.advance(milliseconds(100));
    EXPECT_EQ(w.engine->runs, 2);
    EXPECT_EQ(w.reasons.back(), SyncAutoReason::localChange);

    {
        SyncHold editor = w.holds.hold("editor aperto");
        w.changes.fire();
        // Four times the debounce, so only the hold can be what keeps the run back.
        w.advance(milliseconds(2000));
        EXPECT_EQ(w.engine->runs, 2) << "a hold defers the run";
        EXPECT_EQ(w.runner->scheduler()->deferredReason(), SyncAutoReason::localChange);
        ASSERT_TRUE(w.status.value());
        EXPECT_EQ(w.status.value()->held, "editor aperto");
    }  // the editor closes: its hold goes with it
    // The released hold doesn't start a new wait of 500 ms: the deferred run comes within 100 ms
    // and keeps its first reason.
    w.advance(milliseconds(100));
    EXPECT_EQ(w.engine->runs, 3) << "the released hold runs what it deferred";
    EXPECT_EQ(w.reasons.back(), SyncAutoReason::localChange);
    ASSERT_TRUE(w.status.value());
    EXPECT_EQ(w.status.value()->held, std::nullopt);
}

TEST(SyncAutoRunnerTest, TheLifecycleRecordsForegroundChangesAndHiddenPauses) {
    const struct {
        const char* name;
        std::vector<SyncLifecycleState> states;
        std::vector<std::string> events;  // newest first
        bool foreground;
    } cases[] = {
        {"inactive neither records nor pauses", {SyncLifecycleState::inactive}, {}, true},
        {"inactive then hidden pauses once",
         {SyncLifecycleState::inactive, SyncLifecycleState::hidden},
         {"app in pausa"},
         false},
        {"hidden and back",
         {SyncLifecycleState::hidden, SyncLifecycleState::inactive, SyncLifecycleState::resumed},
         {"app in primo piano", "app in pausa"},
         true},
        {"closing", {SyncLifecycleState::detached}, {"app in pausa"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RunnerWorld w;
        w.engine->local.enabled = true;
        w.startRunner();
        w.load();
        w.advance(milliseconds(3100));
        ASSERT_EQ(w.engine->runs, 1);
        // The states arrive with no time between them. In the third case three states give two
        // events: the inactive on the way back records nothing.
        for (auto state : c.states) w.lifecycle.fire(state);
        w.advance(milliseconds(0));
        EXPECT_EQ(w.eventTexts(), c.events);
        EXPECT_EQ(w.runner->foreground(), c.foreground);
        ASSERT_TRUE(w.status.value());
        EXPECT_EQ(w.status.value()->foreground, c.foreground) << "the scheduler was told";
        // In the background no light check runs.
        const int checks = w.engine->newsChecks;
        // 16 s is longer than the 15 s between light checks, so an app in the foreground must make
        // one, and the comparison fails if a hidden app does.
        w.advance(milliseconds(16000));
        EXPECT_EQ(w.engine->newsChecks > checks, c.foreground);
    }
}

TEST(SyncAutoRunnerTest, AHiddenAppSyncsOnResumeAfterAChangeOrAfterAWhile) {
    RunnerWorld w;
    w.engine->local.enabled = true;
    w.startRunner();
    w.load();
    w.advance(milliseconds(3100));
    ASSERT_EQ(w.engine->runs, 1);

    w.lifecycle.fire(SyncLifecycleState::hidden);
    // The opening run came at 3 s and the app is away from 3.1 s to 8.1 s, well under the 30 s
    // that would call for a run on resume.
    w.advance(milliseconds(5000));
    w.lifecycle.fire(SyncLifecycleState::resumed);
    w.advance(milliseconds(0));
    EXPECT_EQ(w.engine->runs, 1) << "8 s after the last run, nothing changed: no run on resume";

    w.lifecycle.fire(SyncLifecycleState::hidden);
    w.changes.fire();  // a change made meanwhile (a restore, an import in the background)
    w.advance(milliseconds(10000));
    EXPECT_EQ(w.engine->runs, 1) << "hidden: the change waits";
    // The change has waited far beyond its debounce, so it runs at the moment of resume. The
    // absence was only 10 s, and the reason stays the local change.
    w.lifecycle.fire(SyncLifecycleState::resumed);
    w.advance(milliseconds(0));
    EXPECT_EQ(w.engine->runs, 2);
    EXPECT_EQ(w.reasons.back(), SyncAutoReason::localChange);

    w.lifecycle.fire(SyncLifecycleState::hidden);
    // No change this time: the 40 s away are the only cause, so the reason is the return to the
    // foreground.
    w.advance(milliseconds(40000));
    w.lifecycle.fire(SyncLifecycleState::resumed);
    w.advance(milliseconds(0));
    EXPECT_EQ(w.engine->runs, 3) << "away for more than 30 s";
    EXPECT_EQ(w.reasons.back(), SyncAutoReason::foreground);
}

TEST(SyncAutoRunnerTest, TheNetworkGoingAndComingBackIsRecordedOnceEach) {
    RunnerWorld w;
    w.engine->local.enabled = true;
    w.startRunner();
    w.load();
    w.advance(milliseconds(3100));
    ASSERT_EQ(w.engine->runs, 1);
    const int checks = w.engine->newsChecks;
    // The runner starts as online, so the first two signals change nothing. The first false
    // records the loss, the second repeats it, and the last true records the return: two events
    // from five signals.
    for (bool online : {true, true, false, false, true}) w.network.fire(online);
    w.advance(milliseconds(0));
    EXPECT_EQ(w.eventTexts(), (std::vector<std::string>{"rete tornata", "rete persa"}));
    // No time has passed, so this check comes from the network's return and not from the 15 s
    // interval.
    EXPECT_EQ(w.engine->newsChecks, checks + 1) << "the scheduler heard the network come back once";
    EXPECT_TRUE(w.runner->online());
}

TEST(SyncAutoRunnerTest, RunsStartedElsewhereReachTheScheduler) {
    RunnerWorld w;
    w.engine->local.enabled = true;
    w.startRunner();
    w.load();
    w.advance(milliseconds(3100));
    ASSERT_EQ(w.engine->runs, 1);

    // A run by hand whose report says another device writes a newer format.
    w.engine->reports.push_back(SyncReport{.formatTooNew = true});
    // This run goes straight to the controller, past the runner, so the scheduler can learn its
    // result only by way of the controller.
    auto manual = w.controller->syncNow();
    w.advance(milliseconds(0));
    ASSERT_TRUE(manual.done());
    EXPECT_EQ(w.runner->scheduler()->stopCause(), SyncStopCause::formatTooNew);
    ASSERT_TRUE(w.status.value());
    EXPECT_EQ(w.status.value()->stopped, SyncStopCause::formatTooNew);
    const int checks = w.engine->newsChecks;
    // A minute would hold about four light checks if they were still on.
    w.advance(milliseconds(60000));
    EXPECT_EQ(w.engine->newsChecks, checks) << "light checks stop";

    // A pull that succeeds clears the stop and the checks come back.
    auto pull = w.controller->syncNow(SyncAutoReason::libraryPull);
    w.advance(milliseconds(0));
    ASSERT_TRUE(pull.done());
    EXPECT_EQ(w.runner->scheduler()->stopCause(), std::nullopt);
    // Just over one interval after the pull, so exactly one check is due. The count still starts
    // from checks, as none ran during the stop.
    w.advance(milliseconds(15100));
    EXPECT_EQ(w.engine->newsChecks, checks + 1);
}

TEST(SyncAutoRunnerTest, SwitchingOffDropsTheSchedulerAndARunInFlightIsIgnored) {
    RunnerWorld w;
    w.engine->local.enabled = true;
    w.startRunner();
    w.load();
    // Set before the 3 s are over, so the opening run starts and then stays in flight until the
    // test completes it.
    w.engine->holdRuns = true;
    w.advance(milliseconds(3100));
    ASSERT_EQ(w.engine->runs, 1);
    ASSERT_TRUE(w.status.value());

    auto next = w.controller->value();
    next.enabled = false;
    w.controller->replace(next);
    w.advance(milliseconds(0));
    EXPECT_EQ(w.runner->scheduler(), nullptr);
    EXPECT_EQ(w.status.value(), std::nullopt) << "no automation: no status";
    EXPECT_EQ(w.changes.live(), 0u);
    // The late report carries a stop on purpose: if it reached the scheduler created below, that
    // one would start out stopped.
    w.engine->heldRuns[0].complete(SyncReport{.formatTooNew = true});
    w.advance(milliseconds(0));

    next = w.controller->value();
    next.enabled = true;
    w.controller->replace(next);
    w.advance(milliseconds(0));
    ASSERT_NE(w.runner->scheduler(), nullptr);
    EXPECT_EQ(w.runner->scheduler()->stopCause(), std::nullopt) << "a new scheduler carries nothing over";
    EXPECT_EQ(w.runner->scheduler()->backoffStep(), 0);
    // 5 s is past the opening delay of 3 s, so an opening run would have shown. The one run
    // counted is the held one from before.
    w.advance(milliseconds(5000));
    EXPECT_EQ(w.engine->runs, 1) << "no opening run on a later switch-on";
}

TEST(SyncAutoRunnerTest, DisposalLeavesNoListenerAndNoTimerBehind) {
    RunnerWorld w;
    w.engine->local.enabled = true;
    w.startRunner();
    w.load();
    w.advance(milliseconds(3100));
    // These counts must be above zero first, or the zeros after the disposal would prove nothing.
    ASSERT_EQ(w.changes.live(), 1u);
    ASSERT_EQ(w.lifecycle.live(), 1u);
    ASSERT_EQ(w.network.live(), 1u);
    ASSERT_GT(w.timers.pending(), 0u);
    w.runner.reset();
    EXPECT_EQ(w.changes.live(), 0u);
    EXPECT_EQ(w.lifecycle.live(), 0u);
    EXPECT_EQ(w.network.live(), 0u);
    EXPECT_EQ(w.timers.pending(), 0u);
    const int runs = w.engine->runs;
    // The holds outlive the runner. Taking and releasing one would call any listener the runner
    // had left there, and so would the network signal below.
    auto hold = w.holds.hold("import");
    hold.release();
    w.network.fire(false);
    // More than thirteen light-check intervals: a timer left behind would have fired by then.
    w.advance(milliseconds(200000));
    EXPECT_EQ(w.engine->runs, runs);
    EXPECT_TRUE(w.eventTexts().empty()) << "no network event after disposal";
}

}  // namespace
}  // namespace bramet
