// The sync controller over a fake engine whose runs the test finishes by
// hand: one operation at a time in the slot, the load, how runs fold into
// the state, the device list, the switch-on with its permission steps and
// the switch-off that waits for a run in flight.

#include "features/sync/presentation/sync_controller.hpp"

#include <gtest/gtest.h>

#include <glib.h>
#include <sigc++/connection.h>

#include <chrono>
#include <deque>
#include <memory>

#include "features/sync/data/key_value_sync_ui_memory_store.hpp"
#include "features/sync/domain/sync_storage.hpp"
#include "support/fake_sync_engine.hpp"
#include "support/log_capture.hpp"
#include "support/memory_preferences_store.hpp"

namespace bramet {
namespace {

using namespace std::chrono;

// Taken from the fake engine, so stored times, the controller's clock and the expected values all
// count from one instant.
constexpr std::int64_t kNowMillis = test::FakeSyncEngine::kNowMillis;
// A day is 86,400,000 ms; ninety of them are 7,776,000,000, past a 32-bit int, so the sums below
// need this 64-bit type.
constexpr std::int64_t kDayMillis = 24LL * 3600 * 1000;

// Turns the main loop until the task is done (the memory store answers from a worker).
template <typename T>
bool settle(const Task<T>& task) {
    // The bound turns a task that never ends into a false answer instead of a hang: 4000 rounds
    // with naps of 500 microseconds are about two seconds of sleep.
    for (int i = 0; i < 4000 && !task.done(); ++i) {
        // FALSE keeps the iteration from blocking, so this drains what is ready now and the nap
        // below gives the worker time to answer.
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        if (!task.done()) g_usleep(500);
    }
    return task.done();
}

// One controller with its fake engine and in-memory preferences. A test first arranges the engine
// and the stored values, then calls build(), since load() reads them there; later changes to the
// engine act on the operations that follow. The clock callback keeps a pointer to this object, so
// it must not be moved or copied once built.
struct ControllerWorld {
    std::shared_ptr<test::FakeSyncEngine> engine = std::make_shared<test::FakeSyncEngine>();
    std::shared_ptr<test::MemoryPreferencesStore> preferences = std::make_shared<test::MemoryPreferencesStore>();
    // The callback holds its own copy of the shared pointer. Members are initialised in the order
    // they are declared, so preferences must stay above this one.
    std::shared_ptr<KeyValueSyncUiMemoryStore> memory =
        std::make_shared<KeyValueSyncUiMemoryStore>([p = preferences] { return p; });
    // Read again at each call of the clock, so a test moves the controller's time by assigning
    // here, without building it anew.
    std::int64_t nowMillis = kNowMillis;
    std::shared_ptr<SyncController> controller;

    void build() {
        controller = std::make_shared<SyncController>(SyncController::Services{
            .engine = engine,
            .memory = memory,
            .clock = [this] { return DateTime::fromMillisecondsSinceEpoch(nowMillis); },
            .isForeground = [] { return true; }});
        auto loading = controller->load();
        EXPECT_TRUE(settle(loading));
    }
    const SyncUiState& state() const { return controller->value(); }
    // Starts a run and turns the loop until it ends. It suits only runs that finish by themselves:
    // with holdRuns set nobody would complete the run, and the result would be read from an
    // unfinished task.
    SyncRunResult run(std::optional<SyncAutoReason> reason = std::nullopt) {
        auto running = controller->syncNow(reason);
        EXPECT_TRUE(settle(running));
        return running.result();
    }
};

// A controller made without services counts as loaded from the start. Both operations must still
// complete, a run with the status disabled, so callers need no special case for a missing engine.
TEST(SyncControllerTest, WithoutAnEngineSyncStaysOff) {
    auto controller = std::make_shared<SyncController>();
    EXPECT_TRUE(controller->value().loaded);
    EXPECT_FALSE(controller->value().enabled);
    auto running = controller->syncNow();
    ASSERT_TRUE(settle(running));
    EXPECT_EQ(running.result().status, SyncRunStatus::disabled);
    EXPECT_FALSE(controller->value().running);
    auto disabling = controller->disable();
    EXPECT_TRUE(settle(disabling));
}

TEST(SyncControllerTest, LoadReadsTheStoredStateTheIdentityAndTheMemories) {
    ControllerWorld w;
    w.engine->local.enabled = true;
    w.preferences->setInt("sync_last_ok_at", kNowMillis - 60000);
    // The same note is stored in this world and in the next one; only the switch decides whether
    // it reaches the state.
    w.preferences->setString("sync_disconnected_note", R"({"by":"Tablet","at":5})");
    w.build();
    EXPECT_TRUE(w.state().loaded);
    EXPECT_TRUE(w.state().enabled);
    EXPECT_EQ(w.state().hasPermission, true);
    EXPECT_EQ(w.state().deviceId, "self-1");
    // Stops the test here if the time is absent, because the next line dereferences it.
    ASSERT_TRUE(w.state().lastOkAt);
    EXPECT_EQ(w.state().lastOkAt->millisecondsSinceEpoch(), kNowMillis - 60000);
    EXPECT_EQ(w.state().disconnected, std::nullopt) << "a remembered note is not shown while sync is on";
    ASSERT_EQ(w.state().devices.size(), 1u);
    EXPECT_TRUE(w.state().devices[0].isSelf);
    EXPECT_EQ(w.state().devices[0].kind, SyncDeviceKind::computer);

    ControllerWorld off;
    off.preferences->setString("sync_disconnected_note", R"({"by":"Tablet","at":5})");
    off.build();
    ASSERT_TRUE(off.state().disconnected);
    EXPECT_EQ(off.state().disconnected->by, "Tablet");

    // Has to exist before build(), since the line it looks for is logged during load().
    test::LogCapture log;
    ControllerWorld broken;
    broken.engine->localFails = true;
    // The stored flag says on, but reading it fails, and the expected state is off. loaded still
    // becomes true, so a failed read is told apart from a load that has not finished.
    broken.engine->local.enabled = true;
    broken.build();
    EXPECT_TRUE(broken.state().loaded);
    EXPECT_FALSE(broken.state().enabled);
    EXPECT_EQ(broken.state().error, "Lettura dello stato non riuscita: database locked");
    EXPECT_TRUE(log.any("[Sync] Sync: load non riuscito"));
}

TEST(SyncControllerTest, OneOperationAtATimeAndWaitIdleWaitsForIt) {
    ControllerWorld w;
    w.engine->local.enabled = true;
    w.build();
    w.engine->holdRuns = true;
    auto first = w.controller->syncNow();
    // This settles while the first run is still held, so loading does not queue behind the
    // operation in the slot.
    ASSERT_TRUE(settle(w.controller->load()));
    // The run may start a few loop turns after syncNow() returns. Fifty turns at most are allowed,
    // and the assertion below reports a run that never came.
    for (int i = 0; i < 50 && w.engine->runs == 0; ++i) g_main_context_iteration(nullptr, FALSE);
    ASSERT_EQ(w.engine->runs, 1);
    EXPECT_TRUE(w.state().running);
    // The test plays the engine's progress callback; the phase becomes the activity's step and
    // both numbers pass through unchanged.
    w.engine->onProgress(SyncProgress{SyncProgressPhase::downloading, 3, 12});
    EXPECT_EQ(w.state().activity, (SyncActivity{SyncActivityStep::downloading, 3, 12}));

    // Three more callers arrive while the slot is taken: an automatic run, a switch-on and a plain
    // wait. None may start work of its own, so the engine's count has to stay at one.
    auto second = w.controller->syncNow(SyncAutoReason::news);
    auto enabling = w.controller->enable();
    auto idle = w.controller->waitIdle();
    EXPECT_FALSE(idle.done());
    EXPECT_EQ(w.engine->runs, 1) << "callers while one is in flight get its result";

    // Completing the one held run answers everybody. The switch-on gets that run's result too,
    // because it joined the operation in flight instead of going through its own steps.
    w.engine->heldRuns[0].complete(SyncReport{.uploadedBlobs = 2});
    ASSERT_TRUE(settle(first));
    ASSERT_TRUE(settle(second));
    ASSERT_TRUE(settle(enabling));
    // Not settled on its own: the wait must already be over by the time the other callers have
    // their results.
    EXPECT_TRUE(idle.done());
    EXPECT_EQ(first.result(), second.result());
    EXPECT_EQ(first.result(), enabling.result());
    EXPECT_EQ(first.result().status, SyncRunStatus::done);
    EXPECT_FALSE(w.state().running);
    EXPECT_EQ(w.state().activity, std::nullopt);
    // Several callers shared one run, so there is one event and not one for each caller.
    ASSERT_EQ(w.state().events.size(), 1u);
    EXPECT_EQ(w.state().events[0].blobsUp, 2);

    // A run that throws becomes a failed result with the error kept for the report.
    w.engine->holdRuns = true;
    auto failing = w.controller->syncNow();
    // The finished first run keeps its place in heldRuns, so the new one is at index 1 and the
    // loop waits for a size of two.
    for (int i = 0; i < 50 && w.engine->heldRuns.size() < 2; ++i) g_main_context_iteration(nullptr, FALSE);
    ASSERT_EQ(w.engine->heldRuns.size(), 2u);
    w.engine->heldRuns[1].fail(std::make_exception_ptr(SyncStorageException("lista: rete assente")));
    ASSERT_TRUE(settle(failing));
    EXPECT_EQ(failing.result().status, SyncRunStatus::failed);
    // The state shows the same text the caller receives, so the screen and the result cannot
    // disagree about why the run failed.
    EXPECT_EQ(w.state().error, failing.result().message);
    EXPECT_EQ(w.engine->invalidations, 1) << "the engine chain is built again at the next use";
    EXPECT_FALSE(w.state().running);
}

TEST(SyncControllerTest, OffAndUnauthorizedRunsStillPassThroughTheSlot) {
    ControllerWorld w;
    w.build();
    std::vector<bool> running;
    sigc::connection c = w.controller->state().signalChanged().connect([&](const SyncUiState& s) {
        // Records only changes of the flag, so several signals with the same value count once. The
        // expected true, false shows that a refused run still takes the slot and gives it back.
        if (running.empty() || running.back() != s.running) running.push_back(s.running);
    });
    EXPECT_EQ(w.run().status, SyncRunStatus::disabled);
    EXPECT_EQ(running, (std::vector<bool>{true, false}));

    ControllerWorld u;
    u.engine->local.enabled = true;
    u.engine->authorized = false;
    u.build();
    const SyncRunResult result = u.run();
    EXPECT_EQ(result.status, SyncRunStatus::notAuthorized);
    EXPECT_EQ(result.message, SyncController::kMissingPermissionText);
    EXPECT_EQ(u.state().hasPermission, false);
    // The missing permission is found before the engine is asked to run, so the count stays at
    // zero.
    EXPECT_EQ(u.engine->runs, 0);
    // The handler refers to the local vector, which is destroyed before w and its controller;
    // disconnecting keeps a late signal from reaching it.
    c.disconnect();
}

// The steps share one world and each builds on the state left by the one before, so their order is
// part of the test.
TEST(SyncControllerTest, RunsFoldIntoTheLastGoodRunAndTheFailingTime) {
    ControllerWorld w;
    w.engine->local.enabled = true;
    w.build();
    const SyncReport failing{.failures = {"[stato] rete assente"}};

    // One run: the report it gets, the clock while it runs, and the two times expected in the
    // state afterwards.
    struct Step {
        SyncReport report;
        std::int64_t atMillis;
        std::optional<std::int64_t> lastOk;
        std::optional<std::int64_t> failingSince;
    };
    // Failures at +0 and +1000 keep failingSince at +0, the start of the streak. The report at
    // +2000 has no failures, so it counts as good even with formatTooNew set and clears the
    // streak. The failure at +3000 opens a new one, and the stopped run at +4000 moves neither
    // time although it carries a failure.
    const Step steps[] = {
        {failing, kNowMillis, std::nullopt, kNowMillis},
        {failing, kNowMillis + 1000, std::nullopt, kNowMillis},
        {SyncReport{.formatTooNew = true}, kNowMillis + 2000, kNowMillis + 2000, std::nullopt},
        {failing, kNowMillis + 3000, kNowMillis + 2000, kNowMillis + 3000},
        {SyncReport{.stopped = true, .failures = {"x"}}, kNowMillis + 4000, kNowMillis + 2000, kNowMillis + 3000},
    };
    for (const auto& step : steps) {
        w.nowMillis = step.atMillis;
        // Queued just before the run that consumes it, so each run gets its own step's report.
        w.engine->reports.push_back(step.report);
        w.run(SyncAutoReason::localChange);
        auto millis = [](const std::optional<DateTime>& t) {
            return t ? std::optional<std::int64_t>(t->millisecondsSinceEpoch()) : std::nullopt;
        };
        EXPECT_EQ(millis(w.state().lastOkAt), step.lastOk) << step.atMillis;
        EXPECT_EQ(millis(w.state().failingSince), step.failingSince) << step.atMillis;
    }
    // The last report is therefore still the one of the fourth step, at +3000.
    EXPECT_FALSE(w.state().lastReport->stopped) << "a stopped run leaves the last report";
    EXPECT_EQ(w.state().lastReason, SyncAutoReason::localChange);
    EXPECT_EQ(w.state().events.size(), 5u) << "a stopped run is still an event";
    // The stored time is that of the last good run, not that of the latest one at +4000.
    EXPECT_EQ(w.preferences->getInt("sync_last_ok_at"), kNowMillis + 2000);

    // A failure naming the permission drops the token and the permission.
    w.engine->reports.push_back(SyncReport{.failures = {"lista: permesso su Drive mancante o revocato (403)"}});
    w.run();
    EXPECT_EQ(w.state().hasPermission, false);
    EXPECT_EQ(w.engine->forgets, 1);
    // A revoked permission is a failure like the others here: it leaves the last good time at
    // +2000.
    EXPECT_EQ(w.state().lastOkAt->millisecondsSinceEpoch(), kNowMillis + 2000);
}

TEST(SyncControllerTest, TheDeviceListKeepsNinetyDaysAndThisDeviceFirst) {
    ControllerWorld w;
    w.engine->local.enabled = true;
    // Ages around the limit: "edge" is exactly ninety days old and stays, "old" is one millisecond
    // older and goes. "gone" was heard of a second ago but is in the forgotten list below, which
    // wins over its fresh contact.
    w.engine->local.lastContacts = {
        {"self-1", kNowMillis - 1000},
        {"old", kNowMillis - 90 * kDayMillis - 1},
        {"edge", kNowMillis - 90 * kDayMillis},
        {"gone", kNowMillis - 1000},
        {"nameless", kNowMillis - 5 * kDayMillis},
    };
    w.engine->local.forgotten = {"gone"};
    w.build();
    // "phone-2" has no local contact and enters the list through its remote head alone. "edge" has
    // both: its head is a hundred days old and would drop it, but the contact of ninety days
    // counts.
    w.engine->reports.push_back(SyncReport{
        .devices = {{"phone-2", SyncDeviceInfo("Pixel", SyncDeviceKind::phone)},
                    {"edge", SyncDeviceInfo("iPad", SyncDeviceKind::tablet)}},
        .remoteHeads = {{"phone-2", kNowMillis - 60000}, {"edge", kNowMillis - 100 * kDayMillis}},
    });
    w.run();
    std::vector<std::string> ids;
    for (const auto& d : w.state().devices) ids.push_back(d.id);
    // This device leads whatever its age; the others follow from the latest contact to the oldest:
    // one minute, five days, ninety days.
    EXPECT_EQ(ids, (std::vector<std::string>{"self-1", "phone-2", "nameless", "edge"}));
    const auto& devices = w.state().devices;
    // This device carries no last contact in its entry, even though the engine's list has one for
    // it.
    EXPECT_EQ(devices[0], (SyncDeviceEntry{"self-1", "Desk", SyncDeviceKind::computer, std::nullopt, true}));
    EXPECT_EQ(devices[1].name, "Pixel");
    // No report described this device, so its name is empty and its kind falls back to phone.
    EXPECT_EQ(devices[2], (SyncDeviceEntry{"nameless", std::nullopt, SyncDeviceKind::phone,
                                           DateTime::fromMillisecondsSinceEpoch(kNowMillis - 5 * kDayMillis), false}));
    EXPECT_EQ(devices[3].kind, SyncDeviceKind::tablet) << "an older head never replaces a newer contact";
    // The names learnt from a report are also written to the preferences, not just kept in the
    // state.
    EXPECT_TRUE(w.preferences->getString("sync_device_names")->find("Pixel") != std::string::npos);
}

TEST(SyncControllerTest, NewVersionsGoInFrontOnceAndADisconnectionTurnsSyncOff) {
    ControllerWorld w;
    w.engine->local.enabled = true;
    w.build();
    // Both names come from the real name builder, so they parse as versions; they are a day apart.
    const std::string older = SyncVersion::fileName(DateTime::fromMillisecondsSinceEpoch(kNowMillis - kDayMillis),
                                                    "self-1", "aaaaaaaaaaaa", 3, 1);
    const std::string newer =
        SyncVersion::fileName(DateTime::fromMillisecondsSinceEpoch(kNowMillis), "self-1", "bbbbbbbbbbbb", 4, 1);
    // Four runs, two entries: the repeated name adds no second entry, the text that is no version
    // is left out, and the newer one ends in front although the older was reported after it.
    for (const auto& name : {newer, older, newer, std::string("not-a-version")}) {
        w.engine->reports.push_back(SyncReport{.version = name});
        w.run();
    }
    ASSERT_EQ(w.state().versions.size(), 2u);
    EXPECT_EQ(w.state().versions[0].name(), newer);

    // The entry names "ghost", which no report has described, so the note can give the time but
    // not a name. That time is the one inside the entry's Hlc.
    w.engine->reports.push_back(SyncReport{.forgottenBy = ForgottenEntry(true, Hlc(kNowMillis, 0, "x"), "ghost")});
    w.run();
    EXPECT_FALSE(w.state().enabled);
    EXPECT_TRUE(w.state().versions.empty());
    ASSERT_TRUE(w.state().disconnected);
    EXPECT_EQ(w.state().disconnected->by, std::nullopt) << "no report or memory names the device";
    EXPECT_EQ(w.state().disconnected->at.millisecondsSinceEpoch(), kNowMillis);
    // The note is stored as well, and load() shows a stored note while sync is off, so it outlives
    // this controller.
    EXPECT_TRUE(w.preferences->containsKey("sync_disconnected_note"));
}

TEST(SyncControllerTest, SwitchOnPaths) {
    // setUp arranges the fake before build(). The two counts tell how far the switch-on got:
    // authorizes counts the requests for consent, backups the safety backups that were tried.
    struct Case {
        const char* name;
        std::function<void(test::FakeSyncEngine&)> setUp;
        SyncRunStatus status;
        std::optional<std::string> message;
        bool enabled;
        int authorizes;
        int backups;
    };
    // The rows follow the steps in order: check the permission, ask for consent if it is missing
    // or revoked, back up, make the first run, store the flag. A failing check stops with counts 0
    // and 0, a failing backup with 0 and 1. Failures marked "[file]" do not block the switch-on;
    // with "stato: 500" beside one, the message quotes only that other failure.
    const Case cases[] = {
        {"stored grant, probe clear", [](test::FakeSyncEngine&) {}, SyncRunStatus::done, std::nullopt, true, 0, 1},
        {"stored grant revoked", [](test::FakeSyncEngine& e) { e.accessAnswers = {"permesso su Drive mancante o revocato"}; },
         SyncRunStatus::done, std::nullopt, true, 1, 1},
        {"no grant, declined",
         [](test::FakeSyncEngine& e) {
             // Saying no is a choice and ends as cancelled, before any backup is made.
             e.authorized = false;
             e.authorizeAnswer = false;
         },
         SyncRunStatus::cancelled, "Permesso su Google Drive non concesso.", false, 1, 0},
        {"sign-in error", [](test::FakeSyncEngine& e) {
             // An error while asking for consent is a failure, unlike a refusal, and its text goes
             // into the message.
             e.authorized = false;
             e.authorizeThrows = "keyring locked";
         },
         SyncRunStatus::failed, "Permesso su Google Drive non concesso: keyring locked [keyring]", false, 1, 0},
        {"still revoked after consent",
         [](test::FakeSyncEngine& e) {
             // Without a stored grant this answer is met after the consent, so it is final. In the
             // second row the same answer comes before it and leads to one request and a
             // successful switch-on.
             e.authorized = false;
             e.accessAnswers = {"permesso su Drive mancante o revocato"};
         },
         SyncRunStatus::failed, "Il permesso su Google Drive non risulta valido anche dopo il consenso.", false, 1, 0},
        {"probe fails", [](test::FakeSyncEngine& e) { e.accessAnswers = {"rete assente"}; }, SyncRunStatus::failed,
         "Non riesco a controllare il permesso su Drive: rete assente", false, 0, 0},
        {"safety backup fails", [](test::FakeSyncEngine& e) { e.backupFails = "disco pieno"; }, SyncRunStatus::failed,
         "Backup di sicurezza non riuscito: disco pieno", false, 0, 1},
        {"only file downloads failed",
         [](test::FakeSyncEngine& e) { e.reports = {SyncReport{.failures = {"[file] abc: 404"}}}; }, SyncRunStatus::done,
         std::nullopt, true, 0, 1},
        {"a file download then another failure",
         [](test::FakeSyncEngine& e) { e.reports = {SyncReport{.failures = {"[file] abc: 404", "stato: 500"}}}; },
         SyncRunStatus::failed, "Primo giro non riuscito: stato: 500", false, 0, 1},
        {"disconnected in the first run",
         [](test::FakeSyncEngine& e) {
             // The run itself reports no failure, but another device has disconnected this one, so
             // sync must not be left on.
             e.reports = {SyncReport{.forgottenBy = ForgottenEntry(true, Hlc(kNowMillis, 0, "x"), "other")}};
         },
         SyncRunStatus::failed, "Primo giro non riuscito: scollegato da un altro dispositivo", false, 0, 1},
        {"storing the flag fails", [](test::FakeSyncEngine& e) { e.setEnabledFails = "sola lettura"; },
         SyncRunStatus::failed, "Non sono riuscito ad accendere il sync: sola lettura", false, 0, 1},
    };
    for (const auto& c : cases) {
        ControllerWorld w;
        c.setUp(*w.engine);
        w.build();
        auto enabling = w.controller->enable();
        // Stops at the first row that hangs, since the result of an unfinished task cannot be
        // read.
        ASSERT_TRUE(settle(enabling)) << c.name;
        const SyncRunResult result = enabling.result();
        EXPECT_EQ(result.status, c.status) << c.name;
        EXPECT_EQ(result.message, c.message) << c.name;
        EXPECT_EQ(w.state().enabled, c.enabled) << c.name;
        EXPECT_EQ(w.engine->authorizes, c.authorizes) << c.name;
        EXPECT_EQ(w.engine->backups, c.backups) << c.name;
        // The flag is stored once, and only on success; the path whose write fails also leaves
        // this list empty.
        EXPECT_EQ(w.engine->enabledWrites, c.enabled ? std::vector<bool>{true} : std::vector<bool>{}) << c.name;
        EXPECT_EQ(w.engine->enabledEvents, c.enabled ? 1 : 0) << c.name;
        // An empty message must come with an empty error, so a successful switch-on leaves no text
        // behind.
        EXPECT_EQ(w.state().error, c.message) << c.name;
        if (c.status == SyncRunStatus::cancelled) {
            EXPECT_EQ(w.state().hasPermission, false) << c.name;
        }
        if (c.enabled) {
            // A switch-on that succeeds asks the engine to reconnect this device's own id, exactly
            // once.
            EXPECT_EQ(w.engine->reconnects, std::vector<std::string>{"self-1"}) << c.name;
        }
        EXPECT_FALSE(w.state().running) << c.name;
    }
}

// The engine's counts tell the paths apart: a plain run adds one to runs and leaves backups and
// authorizes at zero, where a switch-on would have made a backup.
TEST(SyncControllerTest, EnableWhileOnIsAPlainRunAndReauthorizeFollowsTheSwitch) {
    ControllerWorld on;
    on.engine->local.enabled = true;
    on.build();
    auto enabling = on.controller->enable();
    ASSERT_TRUE(settle(enabling));
    EXPECT_EQ(enabling.result().status, SyncRunStatus::done);
    EXPECT_EQ(on.engine->runs, 1);
    EXPECT_EQ(on.engine->backups, 0);
    EXPECT_EQ(on.engine->authorizes, 0);

    auto again = on.controller->reauthorize();
    ASSERT_TRUE(settle(again));
    EXPECT_EQ(again.result().status, SyncRunStatus::done);
    EXPECT_TRUE(again.result().report.has_value()) << "while on it ends with a run";
    EXPECT_EQ(on.engine->runs, 2);

    ControllerWorld off;
    off.build();
    auto offAgain = off.controller->reauthorize();
    ASSERT_TRUE(settle(offAgain));
    // Compares the whole result, so while off there must be neither a report nor a message, just
    // the status.
    EXPECT_EQ(offAgain.result(), SyncRunResult{.status = SyncRunStatus::done});
    EXPECT_FALSE(off.state().enabled);
    EXPECT_EQ(off.engine->runs, 0);
}

TEST(SyncControllerTest, DisableStopsTheRunWaitsForItAndThenStoresTheFlag) {
    ControllerWorld w;
    w.engine->local.enabled = true;
    w.build();
    w.engine->reports.push_back(SyncReport{.version = SyncVersion::fileName(
                                               DateTime::fromMillisecondsSinceEpoch(kNowMillis), "self-1",
                                               "aaaaaaaaaaaa", 1, 0)});
    // Puts a version in the list, so that the switch-off has something to clear.
    w.run();
    ASSERT_EQ(w.state().versions.size(), 1u);

    w.engine->holdRuns = true;
    auto running = w.controller->syncNow();
    for (int i = 0; i < 50 && w.engine->heldRuns.empty(); ++i) g_main_context_iteration(nullptr, FALSE);
    // Only held runs are kept here, so the size is one even though this is the engine's second
    // run.
    ASSERT_EQ(w.engine->heldRuns.size(), 1u);
    auto disabling = w.controller->disable();
    EXPECT_TRUE(w.engine->isCancelled()) << "the run is asked to stop";
    EXPECT_TRUE(w.engine->enabledWrites.empty()) << "nothing is stored while the run is in flight";
    // Asked while the switch-off waits for the slot; it must be answered without a new run, which
    // the unchanged number of held runs shows.
    auto late = w.controller->syncNow();
    EXPECT_EQ(w.engine->heldRuns.size(), 1u);

    // The run ends as stopped and frees the slot; only now may the switch-off write the flag.
    w.engine->heldRuns[0].complete(SyncReport{.stopped = true});
    ASSERT_TRUE(settle(disabling));
    ASSERT_TRUE(settle(late));
    EXPECT_EQ(w.engine->enabledWrites, std::vector<bool>{false});
    EXPECT_FALSE(w.state().enabled);
    EXPECT_TRUE(w.state().versions.empty());
    EXPECT_EQ(w.state().error, std::nullopt);
    auto after = w.controller->syncNow();
    ASSERT_TRUE(settle(after));
    EXPECT_EQ(after.result().status, SyncRunStatus::disabled);
    // The two are the run that brought the version and the held one; neither the late request nor
    // the one after the switch-off reached the engine.
    EXPECT_EQ(w.engine->runs, 2) << "no run after the switch-off";

    test::LogCapture log;
    ControllerWorld failing;
    failing.engine->local.enabled = true;
    failing.build();
    // Set after build(), so the load succeeds and only the write of the flag is refused. Sync then
    // stays on in the state, in step with what is stored.
    failing.engine->setEnabledFails = "sola lettura";
    auto refused = failing.controller->disable();
    ASSERT_TRUE(settle(refused));
    EXPECT_TRUE(failing.state().enabled);
    EXPECT_EQ(failing.state().error, "Non sono riuscito a spegnere il sync: sola lettura");
}

TEST(SyncControllerTest, UpdatesAfterDetachingAreDropped) {
    ControllerWorld w;
    w.engine->local.enabled = true;
    w.build();
    w.engine->holdRuns = true;
    auto running = w.controller->syncNow();
    for (int i = 0; i < 50 && w.engine->heldRuns.empty(); ++i) g_main_context_iteration(nullptr, FALSE);
    ASSERT_EQ(w.engine->heldRuns.size(), 1u);
    w.controller->detach();
    // The run ends well, but after detach(). Its caller still gets an answer, while the state
    // keeps running as true and gains no event.
    w.engine->heldRuns[0].complete(SyncReport{});
    ASSERT_TRUE(settle(running));
    EXPECT_TRUE(w.state().running) << "the detached holder keeps its last state";
    EXPECT_TRUE(w.state().events.empty());
}

}  // namespace
}  // namespace bramet
