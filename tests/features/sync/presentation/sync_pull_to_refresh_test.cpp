// Pulling a list to sync: which run results are worth a snack bar and in
// which words, and the pull itself in virtual time: nothing while sync is
// off, one run however many events one pull sends, none while its run is
// still going, and a new pull once the first has ended.

#include "features/sync/presentation/sync_pull_to_refresh.hpp"

#include <gtest/gtest.h>

#include <glib.h>

#include "features/sync/data/key_value_sync_ui_memory_store.hpp"
#include "support/fake_sync_engine.hpp"
#include "support/fake_timer_source.hpp"
#include "support/gtk_test_support.hpp"
#include "support/memory_preferences_store.hpp"

namespace bramet {
namespace {

// Two table tests pin how a finished run's result maps to a problem kind and how a kind maps to
// its text. The widget tests go through PullWorld, which puts a SyncController over a fake engine
// that holds its runs open, so that the test decides when a run ends. They call pull(), move the
// fake timers on and turn the main loop by hand, then read the effects from the engine's run
// count, refreshing() and the indicator.
TEST(SyncPullProblemTest, OnlyProblemsTheUserShouldKnowOfAreTold) {
    // In the permission and storage failure cases the status is left at its default and the report
    // holds one failure line, so only the words of that line tell them apart: this one must give
    // permission, while "Drive: 503" must give failed.
    const std::string permissionText = "Drive: permesso su Drive mancante o revocato (403)";
    const struct {
        const char* name;
        // Each case names only the fields it is about and the rest keep their defaults, so an
        // empty result must also count as a run with nothing to tell.
        SyncRunResult result;
        std::optional<SyncPullProblem> problem;
    } cases[] = {
        {"clean run", {.report = SyncReport{}}, std::nullopt},
        {"done without a report", {}, std::nullopt},
        {"sync off", {.status = SyncRunStatus::disabled}, std::nullopt},
        {"cancelled", {.status = SyncRunStatus::cancelled}, std::nullopt},
        {"only files awaited",
         {.report = SyncReport{.pending = {PendingWait("version", "v1", "content", "sha256:aa", "2026-06-10T11:00:00Z")}}},
         std::nullopt},
        {"permission inside the report",
         {.report = SyncReport{.failures = {permissionText}}},
         SyncPullProblem::permission},
        {"not authorised", {.status = SyncRunStatus::notAuthorized}, SyncPullProblem::permission},
        {"format too new", {.report = SyncReport{.formatTooNew = true}}, SyncPullProblem::formatTooNew},
        {"device id collision", {.report = SyncReport{.deviceIdCollision = true}}, SyncPullProblem::stopped},
        {"unsupported value", {.report = SyncReport{.unsupported = "colonna x"}}, SyncPullProblem::stopped},
        {"thrown", {.status = SyncRunStatus::failed, .message = "boom"}, SyncPullProblem::failed},
        {"storage failure", {.report = SyncReport{.failures = {"Drive: 503"}}}, SyncPullProblem::failed},
        {"safety backup failed", {.report = SyncReport{.bigDeletionBackupError = "disk full"}}, SyncPullProblem::failed},
    };
    // All cases share this one line, so the case name is what tells a failing row from the others.
    for (const auto& c : cases) EXPECT_EQ(syncPullProblemOf(c.result), c.problem) << c.name;
}

TEST(SyncPullProblemTest, EachProblemHasItsWordsInTheThreeLanguages) {
    const struct {
        SyncPullProblem problem;
        const char* en;
        const char* es;
        const char* it;
    } cases[] = {
        {SyncPullProblem::permission, "Sync is missing the permission for Google Drive.",
         "Falta el permiso de Google Drive para la sincronización.", "Al sync manca il permesso su Google Drive."},
        {SyncPullProblem::formatTooNew, "Sync is paused: update Bramet to keep syncing.",
         "Sincronización detenida: actualiza Bramet para continuar.", "Sync fermo: aggiorna Bramet per continuare."},
        {SyncPullProblem::stopped, "Sync is paused: something needs a look.",
         "Sincronización detenida: hay algo que revisar.", "Sync fermo: c'è qualcosa da controllare."},
        {SyncPullProblem::failed, "Sync did not work. Try again in a moment.",
         "La sincronización no funcionó. Inténtalo de nuevo en un momento.", "Sync non riuscito. Riprova fra poco."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(syncPullProblemText(c.problem, "en"), c.en);
        EXPECT_EQ(syncPullProblemText(c.problem, "es"), c.es);
        EXPECT_EQ(syncPullProblemText(c.problem, "it"), c.it);
        EXPECT_EQ(syncPullProblemText(c.problem, "de"), c.en) << "English for any other language";
    }
    // The label depends on the language alone and not on the problem, so it is checked once,
    // outside the loop.
    EXPECT_EQ(syncPullDetailsLabel("en"), "Details");
    EXPECT_EQ(syncPullDetailsLabel("es"), "Detalles");
    EXPECT_EQ(syncPullDetailsLabel("it"), "Dettagli");
}

// GTK must be initialised before one of these is built, because the scroller is created by a
// member initialiser. The pull is declared last and so destroyed first, while the controller and
// the timers it was given still exist.
struct PullWorld {
    std::shared_ptr<test::FakeSyncEngine> engine = std::make_shared<test::FakeSyncEngine>();
    std::shared_ptr<test::MemoryPreferencesStore> preferences = std::make_shared<test::MemoryPreferencesStore>();
    // The pull gets a plain pointer to this, and its time moves only through after().
    test::FakeTimerSource timers;
    std::shared_ptr<SyncController> controller;
    Gtk::ScrolledWindow* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    std::unique_ptr<SyncPullToRefresh> pull;

    explicit PullWorld(bool enabled) {
        engine->local.enabled = enabled;
        // A started run stays open until the test completes its entry in heldRuns, which makes
        // "while the run is going" a state that can be tested without racing it.
        engine->holdRuns = true;
        controller = std::make_shared<SyncController>(SyncController::Services{
            .engine = engine,
            .memory = std::make_shared<KeyValueSyncUiMemoryStore>([p = preferences] { return p; }),
            .clock = [] { return DateTime::fromMillisecondsSinceEpoch(test::FakeSyncEngine::kNowMillis); },
            .isForeground = [] { return true; }});
        auto loading = controller->load();
        // Loading finishes through the main loop. The limit is 4000 turns of at least 200
        // microseconds, about 0.8 seconds, so a load that never ends cannot hang the test.
        for (int i = 0; i < 4000 && !loading.done(); ++i) turn();
        // Built once loading is over, so the pull starts from the loaded enabled value.
        pull = std::make_unique<SyncPullToRefresh>(
            SyncPullToRefresh::Services{.controller = controller, .timers = &timers}, *scroller);
    }
    // Runs whatever is ready without blocking, then sleeps briefly so that the loops calling it do
    // not spin while they wait.
    static void turn() {
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        g_usleep(200);
    }
    // Advancing the fake timers only fires what is due; the few turns afterwards let work that was
    // posted to the main loop reach the engine.
    void after(std::chrono::milliseconds time) {
        timers.advance(time);
        for (int i = 0; i < 5; ++i) turn();
    }
    // Runs are numbered from 0 in the order they started, and at() throws if that run never began.
    // It reads pull while waiting, so it cannot be used once the pull is destroyed.
    void finishRun(std::size_t index) {
        engine->heldRuns.at(index).complete(SyncReport{});
        for (int i = 0; i < 50 && pull->refreshing(); ++i) turn();
    }
};

TEST(SyncPullToRefreshTest, OnePullIsOneRunAndTheIndicatorStaysUntilItEnds) {
    if (!test::initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    using std::chrono::milliseconds;
    PullWorld w(true);
    ASSERT_TRUE(w.pull->active());
    EXPECT_EQ(w.pull->get_name(), "sync-pull-refresh");

    // One pull sends a burst of events.
    for (int i = 0; i < 8; ++i) {
        w.pull->pull();
        w.after(milliseconds(50));
    }
    // The eight events cover 400 ms of virtual time, and the held run cannot end by itself, so the
    // indicator must still be showing.
    EXPECT_EQ(w.engine->runs, 1);
    EXPECT_TRUE(w.pull->refreshing());
    EXPECT_TRUE(w.pull->indicator().get_reveal_child());
    EXPECT_EQ(w.controller->value().running, true);

    // A second pull while the run goes on starts nothing.
    w.after(milliseconds(1000));
    w.pull->pull();
    w.after(milliseconds(10));
    EXPECT_EQ(w.engine->runs, 1);

    w.finishRun(0);
    EXPECT_FALSE(w.pull->refreshing());
    EXPECT_FALSE(w.pull->indicator().get_reveal_child());
    // The run must be recorded as asked for by a pull, not by another automatic trigger.
    EXPECT_EQ(w.controller->value().lastReason, SyncAutoReason::libraryPull);

    // Events still coming from the same pull after its run ended start nothing;
    // a pull after a pause is a new one.
    w.pull->pull();
    w.after(milliseconds(10));
    EXPECT_EQ(w.engine->runs, 1);
    // The last event was 10 ms earlier, so the next pull comes kPullGap plus 10 ms after it.
    w.after(SyncPullToRefresh::kPullGap);
    w.pull->pull();
    w.after(milliseconds(10));
    EXPECT_EQ(w.engine->runs, 2);
    w.finishRun(1);
}

TEST(SyncPullToRefreshTest, WithSyncOffAPullDoesNothing) {
    if (!test::initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    PullWorld w(false);
    EXPECT_FALSE(w.pull->active());
    w.pull->pull();
    w.after(std::chrono::milliseconds(10));
    EXPECT_EQ(w.engine->runs, 0);
    EXPECT_FALSE(w.pull->indicator().get_reveal_child());

    // Turned on: the same list pulls.
    auto next = w.controller->value();
    next.enabled = true;
    // The pull object is not rebuilt: it has to follow the controller's current state.
    w.controller->replace(next);
    EXPECT_TRUE(w.pull->active());
    w.pull->pull();
    w.after(std::chrono::milliseconds(10));
    EXPECT_EQ(w.engine->runs, 1);
    w.finishRun(0);
}

TEST(SyncPullToRefreshTest, AListGoneBeforeItsRunEndsIsLeftAlone) {
    if (!test::initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    PullWorld w(true);
    w.pull->pull();
    w.after(std::chrono::milliseconds(10));
    ASSERT_EQ(w.engine->runs, 1);
    // The run is still held here, so its completion arrives after the widget is gone. It ends with
    // a failure because that is a result which would otherwise call for a snack bar.
    w.pull.reset();
    w.engine->heldRuns[0].complete(SyncReport{.failures = {"Drive: 503"}});
    for (int i = 0; i < 20; ++i) PullWorld::turn();
    // The controller must close the run by itself, with no list left to wait for it.
    EXPECT_FALSE(w.controller->value().running);
}

}  // namespace
}  // namespace bramet
