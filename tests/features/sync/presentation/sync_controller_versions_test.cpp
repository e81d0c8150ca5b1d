// The controller's restore points, restore, forgetting and renaming devices
// and the diagnostic report, over a fake engine on a fixed clock: the hold
// and the waiting step of a restore, its problems, the undo's version at
// the front of the list, the forgotten device leaving the list and coming
// back, renames that change nothing, and a report that still comes offline.

#include "features/sync/presentation/sync_controller.hpp"

#include <gtest/gtest.h>

#include <glib.h>

#include <memory>

#include "core/providers/sync_holds.hpp"
#include "features/sync/data/key_value_sync_ui_memory_store.hpp"
#include "features/sync/domain/sync_storage.hpp"
#include "support/fake_sync_screens_engine.hpp"
#include "support/log_capture.hpp"
#include "support/memory_preferences_store.hpp"

namespace bramet {
namespace {

// Both the clock callback and the contacts below use this instant, so each expected age is an
// exact offset from it.
constexpr std::int64_t kVersionsNowMillis = test::FakeSyncEngine::kNowMillis;
constexpr std::int64_t kVersionsDayMillis = 24LL * 3600 * 1000;
// These names must parse as versions, because versionNamed() dereferences the result without a
// check.
const char* const kMorning = "2026-06-10-0905~self-1~a1b2c3d4e5f6~12-3.json.gz";
const char* const kBefore = "2026-06-10-1201~self-1~0a0b0c0d0e0f~9-3~r.json.gz";
const char* const kLastWeek = "2026-06-03-1830~other-1~ffeeddccbbaa~11-3.json.gz";

template <typename T>
bool versionsSettle(const Task<T>& task) {
    // Gives up after 4000 rounds, about two seconds of naps, and answers false, so a stuck task
    // fails its assertion instead of blocking the whole test program.
    for (int i = 0; i < 4000 && !task.done(); ++i) {
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        if (!task.done()) g_usleep(500);
    }
    return task.done();
}

// For runs that follow an operation without a task the test could wait on. Twenty rounds with
// short naps let such a run happen, or show that none comes; call it before counting the engine's
// runs.
void versionsPump() {
    for (int i = 0; i < 20; ++i) {
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        g_usleep(200);
    }
}

// The name has to be a valid version name: an empty parse result is not handled here.
SyncVersion versionNamed(const char* name) { return *SyncVersion::tryParse(name); }

// A controller with every service a restore or a report needs: engine, stored memory, fixed clock,
// holds and automatic status. The constructor sets the switch, the test arranges the engine, and
// build() then loads. The controller keeps the address of holds and a callback on this object, so
// the world must stay where it was built.
struct VersionsWorld {
    std::shared_ptr<test::FakeSyncScreensEngine> engine = std::make_shared<test::FakeSyncScreensEngine>();
    std::shared_ptr<test::MemoryPreferencesStore> preferences = std::make_shared<test::MemoryPreferencesStore>();
    std::shared_ptr<KeyValueSyncUiMemoryStore> memory =
        std::make_shared<KeyValueSyncUiMemoryStore>([p = preferences] { return p; });
    // Declared above the controller so that it is destroyed after it; the controller keeps a
    // pointer to it.
    SyncHolds holds;
    // Returned afresh at each call of the callback. It starts with a default status, not empty, so
    // a report has an automatic status to show.
    std::optional<SyncAutoStatus> autoStatus = SyncAutoStatus{};
    std::shared_ptr<SyncController> controller;

    explicit VersionsWorld(bool enabled = true) { engine->local.enabled = enabled; }
    void build() {
        controller = std::make_shared<SyncController>(SyncController::Services{
            .engine = engine,
            .memory = memory,
            .clock = [] { return DateTime::fromMillisecondsSinceEpoch(kVersionsNowMillis); },
            .isForeground = [] { return true; },
            .holds = &holds,
            .autoStatus = [this] { return autoStatus; }});
        auto loading = controller->load();
        EXPECT_TRUE(versionsSettle(loading));
    }
    const SyncUiState& state() const { return controller->value(); }
    // Puts one known version in the list through replace(), changing nothing else, so a test can
    // see whether a failed restore touches the list.
    void versionsBefore() {
        SyncUiState s = state();
        s.versions = {versionNamed(kLastWeek)};
        controller->replace(s);
    }
    // One run that tells the controller about another device, "Tablet", heard of a day ago.
    void meetTablet() {
        // The contact gives the time and the report gives the name and kind; the entry needs both.
        // The run below then brings them into the state.
        engine->local.lastContacts["other-1"] = kVersionsNowMillis - kVersionsDayMillis;
        engine->reports.push_back(SyncReport{.devices = {{"other-1", SyncDeviceInfo("Tablet", SyncDeviceKind::tablet)}}});
        auto running = controller->syncNow();
        // A fatal assertion inside a helper leaves only the helper, so callers that depend on the
        // tablet check the list themselves or compare against it.
        ASSERT_TRUE(versionsSettle(running));
    }
    // Keeps the order of the list, so comparing the ids also checks that this device comes first.
    std::vector<std::string> deviceIds() const {
        std::vector<std::string> ids;
        for (const auto& d : state().devices) ids.push_back(d.id);
        return ids;
    }
};

// Beyond the refusal, the test looks at what is left behind: no restore reached the engine, and
// neither the hold nor the slot stays taken, which would block later runs.
TEST(SyncControllerVersionsTest, RestoreWhileSyncIsOffIsNotReadyAndLetsTheHoldGo) {
    VersionsWorld w(false);
    w.build();
    auto restoring = w.controller->restoreVersion(versionNamed(kMorning));
    ASSERT_TRUE(versionsSettle(restoring));
    EXPECT_EQ(restoring.result(), SyncRestoreOutcome::notReady());
    EXPECT_TRUE(w.engine->restores.empty());
    EXPECT_FALSE(w.holds.isHeld());
    EXPECT_FALSE(w.state().running);
}

TEST(SyncControllerVersionsTest, ARestoreDuringARunWaitsAsksItToStopThenRestoresUnderTheHold) {
    VersionsWorld w;
    w.build();
    w.engine->beforeName = kBefore;
    w.engine->holdRuns = true;
    auto running = w.controller->syncNow(SyncAutoReason::localChange);
    // No loop turn is needed here: the run is in flight as soon as syncNow() returns, so the
    // restore below is sure to find the slot taken.
    ASSERT_EQ(w.engine->runs, 1);

    std::vector<std::optional<SyncRestoreStep>> steps;
    sigc::connection watch = w.controller->state().signalChanged().connect([&](const SyncUiState& s) {
        // Stores a step only when it differs from the last, so the list reads as the sequence of
        // steps however many signals carry each one.
        if (steps.empty() || steps.back() != s.restoreStep) steps.push_back(s.restoreStep);
    });
    auto restoring = w.controller->restoreVersion(versionNamed(kMorning), std::set<std::string>{"song-a", "song-b"});
    // Nothing has turned the loop since the call, so the waiting step, the request to stop and the
    // hold are all set before restoreVersion() returns. That leaves no gap in which an automatic
    // run could slip in.
    EXPECT_EQ(w.state().restoreStep, SyncRestoreStep::waiting);
    EXPECT_TRUE(w.engine->isCancelled()) << "the run in flight is asked to stop";
    EXPECT_EQ(w.holds.reason(), std::optional<std::string>("ritorno a una versione"));
    EXPECT_TRUE(w.engine->restores.empty()) << "nothing is restored while the run is in the slot";

    // The run stops at its checkpoint; the restore's own runs finish at once.
    w.engine->holdRuns = false;
    // holdRuns has to be off before this line. Completing the run lets the restore go on, and its
    // own runs would otherwise be held too and never finish.
    w.engine->heldRuns[0].complete(SyncReport{.stopped = true});
    ASSERT_TRUE(versionsSettle(restoring));
    watch.disconnect();
    EXPECT_TRUE(running.done());

    const SyncRestoreOutcome outcome = restoring.result();
    EXPECT_TRUE(outcome.ok);
    EXPECT_EQ(outcome.beforeName, std::optional<std::string>(kBefore));
    ASSERT_EQ(w.engine->restores.size(), 1u);
    EXPECT_EQ(w.engine->restores[0].version, kMorning);
    // The chosen songs reach the engine as given, after the wait, so they must be kept while the
    // run is stopping.
    EXPECT_EQ(w.engine->restores[0].onlySongs, (std::set<std::string>{"song-a", "song-b"}));
    EXPECT_EQ(w.engine->runs, 3) << "the stopped run, then the restore's first and closing runs";
    ASSERT_FALSE(w.state().versions.empty());
    EXPECT_EQ(w.state().versions.front().name(), kBefore) << "the undo's version leads the list";
    EXPECT_FALSE(w.state().restoreStep);
    EXPECT_FALSE(w.holds.isHeld());
    EXPECT_FALSE(w.state().running);
    // The first empty value is the gap between the end of the wait and the restore's first step;
    // the last one clears the step at the end. Between them, syncing belongs to the first run and
    // publishing to the closing one.
    const std::vector<std::optional<SyncRestoreStep>> expected{
        SyncRestoreStep::waiting, std::nullopt,          SyncRestoreStep::syncing,  SyncRestoreStep::downloading,
        SyncRestoreStep::savingBefore, SyncRestoreStep::writing, SyncRestoreStep::publishing, std::nullopt};
    EXPECT_EQ(steps, expected);
}

TEST(SyncControllerVersionsTest, ARestoreWithoutAWaitNeverShowsTheWaitingStep) {
    VersionsWorld w;
    w.build();
    w.engine->beforeName = kBefore;
    bool sawWaiting = false;
    bool heldWhileRunning = false;
    sigc::connection watch = w.controller->state().signalChanged().connect([&](const SyncUiState& s) {
        // Stays true once set, so a waiting step seen in even one signal fails the test.
        sawWaiting = sawWaiting || s.restoreStep == SyncRestoreStep::waiting;
        // Overwritten by each signal that has the slot taken, so the final value tells whether the
        // hold was still there at the last of them.
        if (s.running) heldWhileRunning = w.holds.isHeld();
    });
    auto restoring = w.controller->restoreVersion(versionNamed(kMorning));
    ASSERT_TRUE(versionsSettle(restoring));
    watch.disconnect();
    EXPECT_TRUE(restoring.result().ok);
    EXPECT_FALSE(sawWaiting);
    EXPECT_TRUE(heldWhileRunning);
    EXPECT_EQ(w.engine->restores[0].onlySongs, std::nullopt) << "the whole library";
}

TEST(SyncControllerVersionsTest, FailedRestoresEndWithTheirProblemAndTheirDetail) {
    // What to break in the engine, the outcome the caller must get and the text left in the state.
    struct Case {
        const char* name;
        std::function<void(test::FakeSyncScreensEngine&)> arrange;
        SyncRestoreOutcome outcome;
        std::string error;
    };
    // A problem the engine names is passed on as it is, with its detail as the error. The last row
    // throws instead: the outcome is then the general "not ready", and the text of the exception
    // is what tells the user more.
    const std::vector<Case> cases{
        {"the inner run finds the permission missing",
         [](auto& e) { e.authorized = false; },
         {.problem = SyncRestoreProblem::permission},
         SyncController::kMissingPermissionText},
        {"the version's files are missing",
         [](auto& e) { e.restoreProblem = SyncRestoreProblem::missingFiles; },
         {.problem = SyncRestoreProblem::missingFiles},
         "versione: missingFiles"},
        {"the cloud cannot be reached",
         [](auto& e) { e.restoreProblem = SyncRestoreProblem::network; },
         {.problem = SyncRestoreProblem::network},
         "versione: network"},
        {"an unexpected failure inside the restore",
         [](auto& e) { e.restoreThrows = true; },
         SyncRestoreOutcome::notReady(),
         "disco pieno"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VersionsWorld w;
        w.build();
        w.versionsBefore();
        // Comes after build() and after the list is seeded, so the load works normally and only
        // the restore meets the trouble.
        c.arrange(*w.engine);
        test::LogCapture log;
        auto restoring = w.controller->restoreVersion(versionNamed(kMorning));
        ASSERT_TRUE(versionsSettle(restoring));
        EXPECT_EQ(restoring.result(), c.outcome);
        EXPECT_EQ(w.state().error, std::optional<std::string>(c.error));
        // A failure must clear the step and the hold just as a success does; a hold left behind
        // would keep automatic runs waiting.
        EXPECT_FALSE(w.state().restoreStep);
        EXPECT_FALSE(w.holds.isHeld());
        EXPECT_EQ(w.state().versions.size(), 1u) << "nothing is put in front of the list";
    }
}

// The restore has succeeded by the time the name is looked at, so a name that does not parse
// cannot turn it into a failure. The caller gets the raw text, and the list gets no entry it could
// not show.
TEST(SyncControllerVersionsTest, ABeforeNameThatIsNoVersionIsReturnedButNotListed) {
    VersionsWorld w;
    w.build();
    w.engine->beforeName = "not-a-version.txt";
    auto restoring = w.controller->restoreVersion(versionNamed(kMorning));
    ASSERT_TRUE(versionsSettle(restoring));
    EXPECT_TRUE(restoring.result().ok);
    EXPECT_EQ(restoring.result().beforeName, std::optional<std::string>("not-a-version.txt"));
    EXPECT_TRUE(w.state().versions.empty());
}

TEST(SyncControllerVersionsTest, RefreshVersionsFollowsTheSwitchAndKeepsTheListOnAStorageFailure) {
    VersionsWorld w;
    w.build();
    w.engine->versions = std::vector<SyncVersion>{versionNamed(kMorning), versionNamed(kLastWeek)};
    auto first = w.controller->refreshVersions();
    ASSERT_TRUE(versionsSettle(first));
    ASSERT_EQ(w.state().versions.size(), 2u);

    // An empty optional is how the fake plays a storage that cannot be read, as opposed to an
    // empty list of versions.
    w.engine->versions.reset();
    auto failing = w.controller->refreshVersions();
    ASSERT_TRUE(versionsSettle(failing));
    EXPECT_EQ(w.state().versions.size(), 2u) << "a storage failure keeps the old list";

    auto off = w.controller->disable();
    ASSERT_TRUE(versionsSettle(off));
    // The switch-off has already emptied the list, so a version is put back by hand; otherwise the
    // refresh would have nothing to clear and the check would prove nothing.
    SyncUiState stale = w.state();
    stale.versions = {versionNamed(kMorning)};
    w.controller->replace(stale);
    // Taken just before the refresh, so an equal count afterwards shows the list was cleared
    // without asking the engine.
    const int listings = w.engine->versionListings;
    auto whileOff = w.controller->refreshVersions();
    ASSERT_TRUE(versionsSettle(whileOff));
    EXPECT_TRUE(w.state().versions.empty());
    EXPECT_EQ(w.engine->versionListings, listings) << "nothing is asked while sync is off";
}

// An answer should have either songs or a problem. The three parts go through songs alone, a
// problem alone and neither, which the controller must turn into a problem so that callers always
// have one of the two.
TEST(SyncControllerVersionsTest, VersionSongsGivesTheSongsOrAProblem) {
    VersionsWorld w;
    w.build();
    w.engine->songs = SyncVersionSongs{.songs = std::vector<RestoreSongChoice>{{.uuid = "s1", .title = "Sera"}}};
    auto reading = w.controller->versionSongs(versionNamed(kMorning));
    ASSERT_TRUE(versionsSettle(reading));
    // Stops here if there are no songs, since the first of them is read next.
    ASSERT_TRUE(reading.result().songs);
    EXPECT_EQ(reading.result().songs->at(0).title, "Sera");
    EXPECT_FALSE(reading.result().problem);

    w.engine->songs = SyncVersionSongs{.problem = SyncRestoreProblem::network};
    auto offline = w.controller->versionSongs(versionNamed(kMorning));
    ASSERT_TRUE(versionsSettle(offline));
    EXPECT_EQ(offline.result().problem, SyncRestoreProblem::network);
    EXPECT_FALSE(offline.result().songs);

    w.engine->songs = SyncVersionSongs{};
    test::LogCapture log;
    auto empty = w.controller->versionSongs(versionNamed(kMorning));
    ASSERT_TRUE(versionsSettle(empty));
    EXPECT_EQ(empty.result().problem, SyncRestoreProblem::unreadable) << "an answer with neither is unreadable";
    EXPECT_TRUE(log.any("[Sync] Sync: canzoni della versione non riuscito"));
}

TEST(SyncControllerVersionsTest, ForgettingAnotherDeviceDropsItAndUndoBringsItBack) {
    VersionsWorld w;
    w.build();
    w.meetTablet();
    ASSERT_EQ(w.deviceIds(), (std::vector<std::string>{"self-1", "other-1"}));
    // Counted after the tablet's own run, so the differences below are only the runs that follow
    // the forget and the undo.
    const int runs = w.engine->runs;

    auto forgetting = w.controller->forgetDevice("other-1");
    ASSERT_TRUE(versionsSettle(forgetting));
    ASSERT_EQ(w.engine->forgotten.size(), 1u);
    EXPECT_EQ(w.engine->forgotten[0].second, std::optional<std::string>("Tablet")) << "its remembered name goes along";
    // Checked before the pump: the device has to leave the list as part of the forget itself, not
    // as an effect of the run that follows.
    EXPECT_EQ(w.deviceIds(), std::vector<std::string>{"self-1"});
    versionsPump();
    EXPECT_EQ(w.engine->runs, runs + 1) << "a run takes the entry to the cloud";

    auto undoing = w.controller->undoForgetDevice("other-1");
    ASSERT_TRUE(versionsSettle(undoing));
    // The undo reaches the engine as a reconnection of that id, the same call a switch-on makes
    // for this device.
    EXPECT_EQ(w.engine->reconnects.back(), "other-1");
    EXPECT_EQ(w.deviceIds(), (std::vector<std::string>{"self-1", "other-1"}));
    versionsPump();
    EXPECT_EQ(w.engine->runs, runs + 2);
}

// The run after a forget drops the device from this one's contacts (the real
// cycle does): an undo still lists it at once, with its last contact, until
// its own next state file brings one again.
TEST(SyncControllerVersionsTest, AnUndoListsTheDeviceAgainAfterTheRunDroppedItsContact) {
    VersionsWorld w;
    w.build();
    w.meetTablet();
    // Read before the contact is erased below; it is the only record of the time the undone entry
    // must show again, a day before the fixed clock.
    const std::int64_t lastContact = w.engine->local.lastContacts.at("other-1");
    auto forgetting = w.controller->forgetDevice("other-1");
    ASSERT_TRUE(versionsSettle(forgetting));
    versionsPump();
    // From here the engine no longer knows when the tablet was heard of, so the time and the name
    // shown after the undo can come only from what the controller kept.
    w.engine->local.lastContacts.erase("other-1");
    auto running = w.controller->syncNow();
    ASSERT_TRUE(versionsSettle(running));
    EXPECT_EQ(w.deviceIds(), std::vector<std::string>{"self-1"});

    auto undoing = w.controller->undoForgetDevice("other-1");
    ASSERT_TRUE(versionsSettle(undoing));
    // Also lets the run after the undo go by. That run brings no contact either, and it must not
    // take the device off the list again.
    versionsPump();
    ASSERT_EQ(w.deviceIds(), (std::vector<std::string>{"self-1", "other-1"})) << "Undo left the device out";
    EXPECT_EQ(w.state().devices[1].lastSeen->millisecondsSinceEpoch(), lastContact);
    EXPECT_EQ(w.state().devices[1].name, std::optional<std::string>("Tablet"));

    // Its own state file again: listed once, by its new contact.
    w.engine->local.lastContacts["other-1"] = kVersionsNowMillis - 1000;
    auto again = w.controller->syncNow();
    ASSERT_TRUE(versionsSettle(again));
    ASSERT_EQ(w.deviceIds(), (std::vector<std::string>{"self-1", "other-1"}));
    // The new contact, one second before the fixed clock, replaces the kept one of a day before;
    // the ids above show that the two do not become two entries.
    EXPECT_EQ(w.state().devices[1].lastSeen->millisecondsSinceEpoch(), kVersionsNowMillis - 1000);

    // Forgotten again for good: the kept contact does not bring it back.
    auto forgettingAgain = w.controller->forgetDevice("other-1");
    ASSERT_TRUE(versionsSettle(forgettingAgain));
    versionsPump();
    w.engine->local.lastContacts.erase("other-1");
    // With the device forgotten and its contact gone, this run rebuilds the list. The contact kept
    // for the earlier undo must not be used now.
    auto after = w.controller->syncNow();
    ASSERT_TRUE(versionsSettle(after));
    EXPECT_EQ(w.deviceIds(), std::vector<std::string>{"self-1"});
}

TEST(SyncControllerVersionsTest, ForgettingChangesNothingForThisDeviceWhileOffOrWhenTheWriteFails) {
    // fails is the error of the engine's local write, if any, and error is what the state must
    // show afterwards.
    struct Case {
        const char* name;
        bool enabled;
        std::string id;
        std::optional<std::string> fails;
        std::optional<std::string> error;
    };
    const std::vector<Case> cases{
        {"this device's own id", true, "self-1", std::nullopt, std::nullopt},
        {"sync is off", false, "other-1", std::nullopt, std::nullopt},
        {"the local write fails", true, "other-1", "database locked", "database locked"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Sync starts on in every row, because meetTablet() needs a run to learn the device; the
        // row that wants it off switches it off afterwards.
        VersionsWorld w(true);
        w.build();
        w.meetTablet();
        if (!c.enabled) {
            auto off = w.controller->disable();
            ASSERT_TRUE(versionsSettle(off));
        }
        w.engine->forgetFails = c.fails;
        const int runs = w.engine->runs;
        // Compared with itself after the call, so each row checks that the list did not move,
        // whatever it holds at that point.
        const auto devices = w.deviceIds();
        test::LogCapture log;
        auto forgetting = w.controller->forgetDevice(c.id);
        ASSERT_TRUE(versionsSettle(forgetting));
        // Without these turns the check for no further run could pass simply because the run had
        // not started yet.
        versionsPump();
        EXPECT_TRUE(w.engine->forgotten.empty());
        EXPECT_EQ(w.deviceIds(), devices);
        EXPECT_EQ(w.engine->runs, runs) << "no run follows";
        // The first two rows are refused silently; only the failed write leaves an error for the
        // user.
        EXPECT_EQ(w.state().error, c.error);
        EXPECT_FALSE(w.state().running);
    }
}

TEST(SyncControllerVersionsTest, RenamesThatAreBlankOrTheSameChangeNothing) {
    struct Case {
        const char* name;
        std::string typed;
        std::vector<std::string> renames;
        std::string deviceName;
        int extraRuns;
    };
    // The typed text is trimmed before it is compared: " \t  " becomes empty and "  Desk " becomes
    // the current name, so both stop there. "  Studio laptop  " reaches the engine as "Studio
    // laptop" and brings one more run.
    const std::vector<Case> cases{
        {"blanks", " \t  ", {}, "Desk", 0},
        {"the current name with blanks around it", "  Desk ", {}, "Desk", 0},
        {"a new name, trimmed", "  Studio laptop  ", {"Studio laptop"}, "Studio laptop", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VersionsWorld w;
        w.build();
        const int runs = w.engine->runs;
        auto renaming = w.controller->renameDevice(c.typed);
        ASSERT_TRUE(versionsSettle(renaming));
        versionsPump();
        EXPECT_EQ(w.engine->renames, c.renames);
        EXPECT_EQ(w.state().deviceName, std::optional<std::string>(c.deviceName));
        ASSERT_FALSE(w.state().devices.empty());
        // The name is held twice, on its own and in this device's entry in the list, and a rename
        // has to change both.
        EXPECT_EQ(w.state().devices.front().name, std::optional<std::string>(c.deviceName)) << "this device's chip";
        EXPECT_EQ(w.engine->runs, runs + c.extraRuns);
    }
}

// The engine's write comes first: when it fails, the state keeps the old name, and the failure is
// found in the log.
TEST(SyncControllerVersionsTest, AFailedRenameIsLoggedAndKeepsTheName) {
    VersionsWorld w;
    w.build();
    w.engine->renameFails = "keyring locked";
    test::LogCapture log;
    auto renaming = w.controller->renameDevice("Studio");
    ASSERT_TRUE(versionsSettle(renaming));
    EXPECT_EQ(w.state().deviceName, std::optional<std::string>("Desk"));
    EXPECT_TRUE(log.any("[Sync] Sync: rinomina non riuscito"));
}

TEST(SyncControllerVersionsTest, TheReportListsTheStateFilesOrSaysWhyItCannot) {
    VersionsWorld w;
    w.build();
    w.meetTablet();
    SyncUiState s = w.state();
    // One wait serves both items, since the report should show only how many there are.
    const PendingWait wait("score", "v1", "content", "k1", "2026-06-10T10:00:00.000Z");
    // Both labels contain titles. The report must reduce them to the line with the count, 2,
    // because it is text meant to leave the app.
    s.pending = {PendingItem{.wait = wait, .label = "Versione «B» di «Segreta»"},
                 PendingItem{.wait = wait, .label = "Copertina di «Altra»"}};
    w.controller->replace(s);
    // Given out of order on purpose: the expected end of the report has them sorted, both files of
    // other-1 before that of self-1.
    w.engine->stateFiles = {"other-1~0002.json.gz", "self-1~0001.json.gz", "other-1~0001.json.gz"};
    auto listing = w.controller->clipboardReport();
    ASSERT_TRUE(versionsSettle(listing));
    const std::string report = listing.result();
    EXPECT_NE(report.find("Dispositivo: Desk (self-1)\nSync acceso: sì\nPermesso su Drive: presente\n"), std::string::npos)
        << report;
    EXPECT_NE(report.find("In attesa di un file:\n  2 (titoli omessi)\n"), std::string::npos) << report;
    EXPECT_EQ(report.find("Segreta"), std::string::npos) << "titles stay out of the report";
    EXPECT_NE(report.find("Automatico: attivo"), std::string::npos) << report;
    // Fixes the end of the text too: the files come last, and no line break follows the final
    // name.
    EXPECT_TRUE(report.ends_with(
        "File di stato visti:\n  other-1~0001.json.gz\n  other-1~0002.json.gz\n  self-1~0001.json.gz"))
        << report;

    // Only the listing fails, so its reason takes the place of the file names while the other
    // sections, such as the last run, are still written.
    w.engine->listingFails = "elenco state: rete assente";
    auto offline = w.controller->clipboardReport();
    ASSERT_TRUE(versionsSettle(offline));
    EXPECT_TRUE(offline.result().ends_with("File di stato visti:\n  elenco non disponibile: elenco state: rete assente"))
        << offline.result();
    EXPECT_NE(offline.result().find("Ultimo giro: "), std::string::npos);

    auto off = w.controller->disable();
    ASSERT_TRUE(versionsSettle(off));
    auto whileOff = w.controller->clipboardReport();
    ASSERT_TRUE(versionsSettle(whileOff));
    // The world's automatic status is still set at this point, so it is the switch, and not a
    // missing status, that leaves this line out.
    EXPECT_EQ(whileOff.result().find("Automatico:"), std::string::npos) << "no automation line while off";
    EXPECT_NE(whileOff.result().find("Sync acceso: no\n"), std::string::npos);
}

}  // namespace
}  // namespace bramet
