// Sync from the running app, over a sync engine the test answers for:
// wheel steps upwards at the top of the home list, sent through the X
// server, show the pull indicator and start exactly one run; a run that
// ends without the Drive permission says so in a snack bar whose
// "Details", pressed through the X server, opens the backup page; and that
// page lists a file still on its way from another device in its incoming
// tile and sheet. No sync hold outlives the screens. Each state is drawn
// for a person to look at, narrow and wide, light and dark, in Spanish and
// Italian once.

#include "support/settings_test_fixture.hpp"

#include <gtkmm/revealer.h>
#include <chrono>
#include <gtkmm/scrolledwindow.h>

#include "core/data/database/app_database.hpp"
#include "core/presentation/widgets/snack_bar_host.hpp"
#include "core/providers/sync_holds_provider.hpp"
#include "core/theme/theme_providers.hpp"
#include "features/library/presentation/score_library_list.hpp"
#include "features/songs/data/score_library_fixture.hpp"
#include "features/sync/data/key_value_sync_ui_memory_store.hpp"
#include "features/sync/presentation/sync_automation_providers.hpp"
#include "features/sync/presentation/sync_controller.hpp"
#include "features/sync/presentation/sync_pull_to_refresh.hpp"
#include "features/sync/presentation/sync_ui_memory_store_provider.hpp"
#include "l10n/app_messages_provider.hpp"
#include "support/fake_sync_engine.hpp"
#include "support/x_input.hpp"

namespace bramet::settings_test {
namespace {

// Runs the app's screens over the real SyncController with a fake engine behind it, so a wheel
// step or a click takes the app's own way down to a run. A pull test first sets the engine up,
// then calls startWithEngine, addSongs, homeList and finishAutomaticRuns, in that order, and only
// then pulls. With holdRuns set a run stays open until the test completes or fails its entry in
// heldRuns, found by the number of runs counted before it. The tests of the incoming files pull
// nothing: they put pending files into the engine or replace the controller's state.
class SyncPullRootTest : public SettingsScreensTest {
protected:
    // One pull of wheel steps upwards, once the list can take it: sync on, no
    // earlier pull still going or running, the list laid out and still (the
    // step helper waits for that). The steps then start exactly one run, which
    // the engine counts as the `runs`th.
    bool pullOnce(Gtk::Widget& scrollerWidget, int steps, int runs) {
        // Steps sent during a pull or a run would belong to that one and start nothing new, so the
        // wait comes before the first step. The puller is looked up again at each turn, as it may
        // not be there yet.
        if (!waitFor([&] {
                auto* puller = findNamed<SyncPullToRefresh>(root(), "sync-pull-refresh");
                return puller && puller->active() && !puller->pulling() && !puller->refreshing() &&
                       scrollerWidget.get_mapped();
            })) {
            ADD_FAILURE() << "the list never became ready to pull";
            return false;
        }
        if (!test::scrollAt(scrollerWidget, steps)) return false;
        if (!waitFor([&] { return engine->runs >= runs; })) {
            ADD_FAILURE() << "the pull started no run (" << engine->runs << " runs)";
            return false;
        }
        // The wait above ends at `runs` or more, this asks for exactly that many: with 3 wanted, a
        // count of 4 ends the wait but still returns false, since one pull then started two runs.
        return engine->runs == runs;
    }
    void startWithEngine() {
        // A local copy of the pointer for the lambda to capture by value: the override then holds
        // its own share of the engine and does not reach it through the fixture.
        auto engine = this->engine;
        start({
            syncControllerProvider.overrideWith([engine](ProviderScope& scope) {
                // Time and foreground are fixed answers here, so neither the machine's clock nor
                // the window's focus reaches the controller through these services.
                auto controller = std::make_shared<SyncController>(SyncController::Services{
                    .engine = engine,
                    .memory = scope.share(syncUiMemoryStoreProvider),
                    .clock = [] { return DateTime::fromMillisecondsSinceEpoch(test::FakeSyncEngine::kNowMillis); },
                    .isForeground = [] { return true; }});
                controller->load();
                return controller;
            }),
        });
        *scope().share(syncClockProvider) = [] {
            // The same fixed moment as the controller's clock, so that the two agree on how long
            // ago something was.
            return DateTime::fromMillisecondsSinceEpoch(test::FakeSyncEngine::kNowMillis);
        };
        // A test must not read the state before it is loaded. A failed ASSERT in a helper like
        // this one leaves only the helper; the test itself goes on.
        ASSERT_TRUE(waitFor([&] { return scope().get(syncControllerProvider).value().loaded; }));
    }
    void TearDown() override {
        if (startUp) {
            settle();
            // Asked before the base class's TearDown, while the scope is still there to answer,
            // and after settling, so that a screen just closing has had its turns of the loop to
            // release its hold.
            EXPECT_EQ(scope().get(syncHoldsProvider).openReasons(), std::vector<std::string>{})
                << "a sync hold outlived its screen";
        }
        SettingsScreensTest::TearDown();
    }
    // A few songs in the current collection, written as another writer would.
    void addSongs(int count) {
        auto& database = scope().get(appDatabaseProvider);
        // The get() at the end waits for the write, so the rows are stored when addSongs returns.
        // The list hears of them later, which is why homeList waits for the number of songs.
        database
            .run([count](DatabaseSession& s) {
                for (int i = 0; i < count; ++i) {
                    const std::string n = std::to_string(i);
                    // The title's letter is 'A' + i, so twenty songs run from Song A to Song T;
                    // more than 26 would leave the alphabet.
                    s.execute("INSERT INTO songs (uuid, title, artist, collection_id, created_at, updated_at) "
                              "VALUES (?, ?, ?, 1, ?, ?)",
                              {"song-" + n, "Song " + std::string(1, char('A' + i)), "Band", test::stamp(1000),
                               test::stamp(1000)});
                    // Read before the next insert, which would put the score's own row id in its
                    // place; the score needs the song's.
                    const std::int64_t id = s.lastInsertRowId();
                    s.execute("INSERT INTO scores (uuid, song_id, content_type, text_raw_chord_pro, created_at, "
                              "updated_at, has_tab) VALUES (?, ?, 'text', '[G]la', ?, ?, 0)",
                              {"ver-" + n, id, test::stamp(1000), test::stamp(1000)});
                }
                return 0;
            })
            .get();
    }
    ScoreLibraryList& homeList(std::size_t songs) {
        ScoreLibraryList* list = nullptr;
        EXPECT_TRUE(waitFor([&] {
            list = findNamed<ScoreLibraryList>(root(), "library_list");
            return list && list->get_mapped() && list->view().sorted.size() == songs;
        }));
        // ASSERT cannot be used in a function that returns a reference, so a missing list ends the
        // test by throwing. A list that is there with the wrong number of songs is returned, with
        // the failure already recorded above.
        if (!list) throw std::runtime_error("no home list");
        return *list;
    }
    SyncPullToRefresh& pull() { return named<SyncPullToRefresh>("sync-pull-refresh"); }
    Gtk::ScrolledWindow& scroller(ScoreLibraryList& list) {
        // Holds while the inner list is the scrolled window's direct child. GTK puts a viewport
        // around a child that cannot scroll by itself, and the parent would then be the viewport
        // and the cast null.
        return *dynamic_cast<Gtk::ScrolledWindow*>(list.list().get_parent());
    }
    // The automatic runs of the start (the songs just written, the opening
    // run) finished clean, until 3.5 s pass without a new one, so that the
    // runs counted after it are the pull's.
    void finishAutomaticRuns() {
        ASSERT_TRUE(waitFor([&] { return engine->runs >= 1; })) << "the songs written start a run";
        std::size_t finished = 0;
        int seen = -1;
        // Starting at -1 makes the loop turn at least once. Each turn completes the runs held so
        // far and waits: if one run was seen and a second starts meanwhile, 1 differs from 2 and
        // another turn follows. `finished` carries on from turn to turn, so this loop completes
        // each held run once.
        while (seen != engine->runs) {
            seen = engine->runs;
            for (; finished < engine->heldRuns.size(); ++finished) engine->heldRuns[finished].complete(SyncReport{});
            pumpFor(3500);
        }
        ASSERT_EQ(finished, engine->heldRuns.size());
        ASSERT_TRUE(waitFor([&] { return !scope().get(syncControllerProvider).value().running; }));
        settle();
    }
    void look(AppThemeMode mode, const std::string& locale) {
        AppearanceInputs inputs;
        inputs.mode = mode;
        scope().get(themeControllerProvider).apply(inputs);
        scope().get(appMessagesProvider).setLocale(locale);
        settle();
    }
    void press(Gtk::Widget& widget) {
        // The click is aimed at the widget's place on the screen, so the layout has to be still
        // first; the settling at the end lets what the click set off take effect.
        settle();
        ASSERT_TRUE(test::clickAt(widget));
        test::flushInput();
        settle();
    }
    // Turns the loop for this long; a timeout wakes it when nothing else does.
    void pumpFor(int milliseconds) {
        bool over = false;
        // The timeout writes to a local of this call, so the call must not return before it has
        // fired; the predicate waits for just that, and G_SOURCE_REMOVE keeps it from firing
        // again. The maximum with 1 keeps a negative number from becoming a huge guint.
        g_timeout_add(static_cast<guint>(std::max(milliseconds, 1)), [](gpointer flag) -> gboolean {
            *static_cast<bool*>(flag) = true;
            return G_SOURCE_REMOVE;
        }, &over);
        test::pumpMainContextUntil(nullptr, [&] { return over; });
        settle();
    }
    std::string snackText() {
        auto* label = findNamed<Gtk::Label>(root(), "snack_bar_text");
        // A label that is not mapped counts as no bar, so the empty string means that no message
        // is on the screen, even if the widget is still in the tree.
        return label && label->get_mapped() ? std::string(label->get_text()) : std::string();
    }

    std::shared_ptr<test::FakeSyncEngine> engine = std::make_shared<test::FakeSyncEngine>();
};

TEST_F(SyncPullRootTest, PullingTheHomeListAtItsTopShowsTheIndicatorAndRunsOnce) {
    engine->local.enabled = true;
    // Held runs keep the refreshing state in place for as long as the test needs to look at it; a
    // run that ended at once would take the indicator away again.
    engine->holdRuns = true;
    startWithEngine();
    addSongs(4);
    ScoreLibraryList& list = homeList(4);
    ASSERT_TRUE(waitFor([&] { return engine->runs >= 1; }));
    EXPECT_EQ(engine->runs, 1);
    engine->heldRuns[0].complete(SyncReport{});
    ASSERT_TRUE(waitFor([&] { return !scope().get(syncControllerProvider).value().running; }));
    EXPECT_EQ(scope().get(syncControllerProvider).value().lastReason, SyncAutoReason::localChange)
        << "the songs written are a local change";
    finishAutomaticRuns();
    // The number of runs so far is also the index of the next one: after two automatic runs
    // `before` is 2, the pull is the third run, and its entry is heldRuns[2].
    const int before = engine->runs;
    ASSERT_TRUE(pull().active());
    EXPECT_FALSE(pull().indicator().get_reveal_child());

    // A list shorter than the window: wheel steps upwards at its top pull it.
    ASSERT_TRUE(pullOnce(scroller(list), -4, before + 1));
    EXPECT_TRUE(pull().indicator().get_reveal_child());
    EXPECT_TRUE(pull().refreshing());
    ASSERT_TRUE(test::scrollAt(scroller(list), -3));  // the same pull, still going
    pumpFor(600);
    // The three extra steps came while the run was still held, so they had every chance to start a
    // second one.
    EXPECT_EQ(engine->runs, before + 1) << "one pull, one run";
    EXPECT_EQ(scope().get(syncControllerProvider).value().running, true);
    shoot("sync_pull_indicator_en_light");

    engine->heldRuns[before].complete(SyncReport{});
    ASSERT_TRUE(waitFor([&] { return !pull().refreshing(); }));
    EXPECT_FALSE(pull().indicator().get_reveal_child());
    // It was localChange after the songs were written, so the new reason shows that this run came
    // from the pull and not from automation.
    EXPECT_EQ(scope().get(syncControllerProvider).value().lastReason, SyncAutoReason::libraryPull);
    EXPECT_EQ(snackText(), "") << "a clean run says nothing";

    // A new pull later is a new run, drawn wide and dark in Italian.
    wide();
    look(AppThemeMode::dark, "it");
    // Looked up again after the change of width, since the wide layout may have a list of its own;
    // the earlier reference is not used from here on.
    ScoreLibraryList& wideList = homeList(4);
    pumpFor(500);
    ASSERT_TRUE(pullOnce(scroller(wideList), -3, before + 2));
    EXPECT_TRUE(pull().indicator().get_reveal_child());
    shoot("sync_pull_indicator_it_dark_wide");
    engine->heldRuns[before + 1].complete(SyncReport{});
    ASSERT_TRUE(waitFor([&] { return !pull().refreshing(); }));
}

TEST_F(SyncPullRootTest, AListLongerThanTheWindowPullsOnlyOnceBackAtItsTop) {
    engine->local.enabled = true;
    engine->holdRuns = true;
    startWithEngine();
    addSongs(20);
    ScoreLibraryList& list = homeList(20);
    finishAutomaticRuns();
    const int before = engine->runs;

    ASSERT_TRUE(test::scrollAt(scroller(list), 12));
    ASSERT_TRUE(waitFor([&] { return list.list().offset() > 200; })) << "the header folded, the list moved";
    // Positive steps go down, negative ones up. One step back after twelve leaves the list well
    // away from its top.
    ASSERT_TRUE(test::scrollAt(scroller(list), -1));
    pumpFor(600);
    EXPECT_EQ(engine->runs, before) << "upwards in the middle of the list is no pull";
    // Far more steps than the way back needs: the first ones only bring the list up and open the
    // header, and those left over at the top do the pulling.
    ASSERT_TRUE(pullOnce(scroller(list), -40, before + 1)) << "back at the top, with the header open";
    pumpFor(600);
    EXPECT_EQ(engine->runs, before + 1);
    EXPECT_EQ(list.list().offset(), 0);
    engine->heldRuns[before].complete(SyncReport{});
    ASSERT_TRUE(waitFor([&] { return !pull().refreshing(); }));
}

TEST_F(SyncPullRootTest, WithSyncOffPullingDoesNothing) {
    engine->local.enabled = false;
    startWithEngine();
    addSongs(3);
    ScoreLibraryList& list = homeList(3);
    EXPECT_FALSE(pull().active());
    // Sent directly, because pullOnce waits for an active puller and would report a failure here.
    ASSERT_TRUE(test::scrollAt(scroller(list), -4));
    pumpFor(500);
    // This covers the songs written as well: with sync off a local change starts no run either.
    // That is also why finishAutomaticRuns, which waits for a first run, is not called.
    EXPECT_EQ(engine->runs, 0);
    EXPECT_FALSE(pull().indicator().get_reveal_child());
}

TEST_F(SyncPullRootTest, APermissionProblemSaysSoAndDetailsOpensTheBackupPage) {
    engine->local.enabled = true;
    engine->holdRuns = true;
    startWithEngine();
    look(AppThemeMode::light, "es");
    addSongs(4);
    ScoreLibraryList& list = homeList(4);
    finishAutomaticRuns();
    const int before = engine->runs;

    ASSERT_TRUE(pullOnce(scroller(list), -3, before + 1));
    // The run ends normally and carries its failure as a line of the report. That line is in
    // Italian and the bar in Spanish, so the bar's text is the app's own message for this kind of
    // failure and not the engine's line.
    engine->heldRuns[before].complete(
        SyncReport{.failures = {"Drive: permesso su Drive mancante o revocato (403 insufficientPermissions)"}});
    ASSERT_TRUE(waitFor([&] { return !snackText().empty(); }));
    EXPECT_EQ(snackText(), "Falta el permiso de Google Drive para la sincronización.")
        << "the permission, not a failed run";
    auto& action = named<Gtk::Button>("snack_bar_action");
    EXPECT_EQ(action.get_label(), "Detalles");
    shoot("sync_pull_problem_es_light");

    press(action);
    ASSERT_TRUE(waitFor([&] { return router().location() == "/settings/backup"; }));
    EXPECT_TRUE(waitFor([&] { return snackText().empty(); })) << "the action closes the bar";
}

TEST_F(SyncPullRootTest, ARunThatFailsShowsTheFailureForFiveSeconds) {
    engine->local.enabled = true;
    engine->holdRuns = true;
    startWithEngine();
    look(AppThemeMode::dark, "en");
    addSongs(4);
    ScoreLibraryList& list = homeList(4);
    finishAutomaticRuns();
    const int before = engine->runs;
    ASSERT_TRUE(pullOnce(scroller(list), -3, before + 1));
    // The same way as the permission problem, but a 503 says nothing of permissions, so the
    // general message is expected.
    engine->heldRuns[before].complete(SyncReport{.failures = {"Drive: 503 backendError"}});
    ASSERT_TRUE(waitFor([&] { return !snackText().empty(); }));
    EXPECT_EQ(snackText(), "Sync did not work. Try again in a moment.");
    EXPECT_EQ(named<Gtk::Button>("snack_bar_action").get_label(), "Details");
    shoot("sync_pull_problem_en_dark");
    ASSERT_TRUE(waitFor([&] { return snackText().empty(); })) << "the bar goes by itself, action or not";

    // Timed on a second pull, with nothing drawn meanwhile.
    pumpFor(500);
    ASSERT_TRUE(pullOnce(scroller(list), -3, before + 2));
    // The other way to fail: the run throws and gives no report at all, and the bar must say the
    // same. It is the second pull after `before`, hence the index before + 1.
    engine->heldRuns[before + 1].fail(std::make_exception_ptr(std::runtime_error("socket closed")));
    ASSERT_TRUE(waitFor([&] { return !snackText().empty(); }));
    // Taken when the test notices the bar, slightly after it came, so five full seconds can
    // measure a little less. The lower bound below is therefore 4900 ms, and the upper one of 7000
    // leaves room for a slow machine.
    const auto shown = std::chrono::steady_clock::now();
    EXPECT_EQ(snackText(), "Sync did not work. Try again in a moment.") << "a thrown run is a failed one";
    const auto since = [&] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - shown).count();
    };
    pumpFor(4300);
    // pumpFor may take longer than asked on a busy machine. A bar already gone is a failure only
    // if no more than 4900 ms have passed: gone at 4400 fails, gone at 5100 does not.
    EXPECT_TRUE(!snackText().empty() || since() > 4900) << "still there 4.3 s after it came (" << since() << " ms)";
    EXPECT_TRUE(waitFor([&] { return snackText().empty(); }));
    EXPECT_GT(since(), 4900) << "shown for five seconds";
    EXPECT_LT(since(), 7000);
}

TEST_F(SyncPullRootTest, TheWindowTakenOffTheScreenPausesAutomationAndItsReturnResumesIt) {
    engine->local.enabled = true;
    startWithEngine();
    test::focusWindowOf(root());
    auto& status = scope().get(syncAutoStatusProvider);
    // The status may have no value yet just after the start, so it is tested before its foreground
    // flag is read.
    ASSERT_TRUE(waitFor([&] { return status.value() && status.value()->foreground; }))
        << "automation runs while sync is on";
    // Reads the events anew at each call and leaves out those without a text, so that only what
    // the log says in words is compared.
    const auto texts = [&] {
        std::vector<std::string> lines;
        for (const auto& e : scope().get(syncControllerProvider).value().events) {
            if (e.text) lines.push_back(*e.text);
        }
        return lines;
    };

    EXPECT_EQ(texts(), std::vector<std::string>{}) << "focus moving within the shown window says nothing";
    window->hide();
    // The controller's own isForeground still answers true here, so the pause can only have come
    // from the window being hidden.
    ASSERT_TRUE(waitFor([&] { return status.value() && !status.value()->foreground; }));
    ASSERT_FALSE(texts().empty());
    EXPECT_EQ(texts().front(), "app in pausa");

    // Back on the screen; the focus may come and go while it settles.
    window->show();
    test::focusWindowOf(root());
    ASSERT_TRUE(waitFor([&] { return status.value() && status.value()->foreground; }));
    // The front is now the return, where it was the pause before: the newest event stands first.
    EXPECT_EQ(texts().front(), "app in primo piano");
}

TEST_F(SyncPullRootTest, TheBackupPageListsAFileStillOnItsWay) {
    engine->local.enabled = true;
    engine->local.pending = {PendingWait("version", "ver-9", "content", "sha256:aa", "2026-06-10T11:00:00Z")};
    startWithEngine();
    // The file is known from loading the engine's local state; no run is needed for it to be
    // listed.
    ASSERT_TRUE(waitFor([&] { return scope().get(syncControllerProvider).value().pending.size() == 1; }));
    router().push("/settings/backup");
    ASSERT_TRUE(waitFor([&] { return has("sync-pending-tile"); }));
    EXPECT_EQ(rowText("sync-pending-tile", "tile_title"), "1 file incoming");
    EXPECT_EQ(rowText("sync-pending-tile", "tile_subtitle"), "1 from another device");

    // Files from three places, as the engine describes them after a run.
    auto state = scope().get(syncControllerProvider).value();
    const auto item = [](std::string uuid, std::string label, std::optional<std::string> node,
                         std::optional<std::string> device) {
        return PendingItem{.wait = PendingWait("version", uuid, "content", "sha256:" + uuid, "2026-06-10T11:00:00Z"),
                           .label = std::move(label),
                           .node = std::move(node),
                           .deviceName = std::move(device)};
    };
    // Laptop has v2 and v4, a device without a name v3, and v1 has no device at all. The subtitle
    // must therefore read 2, 1, 1, with the file that comes first here counted last.
    state.pending = {item("v1", "Versione «B» di «Sera» (nuova)", std::nullopt, std::nullopt),
                     item("v2", "Versione «Live» di «Alba»", "dev-lap", "Laptop"),
                     item("v3", "Versione di «Mare»", "dev-old", std::nullopt),
                     item("v4", "Versione «Capo 2» di «Sera»", "dev-lap", "Laptop")};
    // `state` is the test's own copy, so the page sees nothing of the change until it is handed
    // back here.
    scope().get(syncControllerProvider).replace(state);
    ASSERT_TRUE(waitFor([&] { return rowText("sync-pending-tile", "tile_title") == "4 files incoming"; }));
    EXPECT_EQ(rowText("sync-pending-tile", "tile_subtitle"),
              "2 from «Laptop», 1 from a device that's no longer connected, 1 from another device");
    shoot("sync_incoming_tile_en_light");

    // The button is looked for inside this one tile, because its name does not say which tile it
    // belongs to.
    press(*findNamed<Gtk::Button>(named<GroupedTile>("sync-pending-tile"), "tile"));
    ASSERT_TRUE(waitFor([&] { return has("sync-pending-sheet"); }));
    EXPECT_TRUE(has("sync-pending-version/v2/content"));
    EXPECT_EQ(named<Gtk::Label>("sync-pending-version/v3/content").get_text(), "Versione di «Mare»");
    shoot("sync_incoming_sheet_en_light");

    // The sheet follows the state while open: a file arrives.
    state.pending.erase(state.pending.begin() + 1);
    // The entry taken out was v2, at index 1, which leaves v1, v3 and v4. Laptop still has v4, so
    // the sheet must drop a single line and not the device's whole group.
    scope().get(syncControllerProvider).replace(state);
    ASSERT_TRUE(waitFor([&] { return !has("sync-pending-version/v2/content"); }));
    EXPECT_EQ(named<Gtk::Label>("sheet_title").get_text(), "3 files incoming");
    EXPECT_TRUE(has("sync-pending-version/v4/content"));
}

TEST_F(SyncPullRootTest, TheIncomingTileAndSheetInItalianDarkAndWide) {
    engine->local.enabled = true;
    startWithEngine();
    wide();
    look(AppThemeMode::dark, "it");
    auto state = scope().get(syncControllerProvider).value();
    state.pending = {PendingItem{.wait = PendingWait("cover", "setl-1", "cover", "sha256:bb", "2026-06-10T11:00:00Z"),
                                 .label = "Copertina della scaletta «Sabato»",
                                 .node = "dev-tab",
                                 .deviceName = "Tablet"}};
    // Put in place before the page opens, the other way round from the test above, so the tile has
    // to show a file that was already pending when the page was built.
    scope().get(syncControllerProvider).replace(state);
    router().push("/settings/backup");
    ASSERT_TRUE(waitFor([&] { return has("sync-pending-tile"); }));
    EXPECT_EQ(rowText("sync-pending-tile", "tile_title"), "1 file in arrivo");
    EXPECT_EQ(rowText("sync-pending-tile", "tile_subtitle"), "1 da «Tablet»");
    shoot("sync_incoming_tile_it_dark_wide");
    press(*findNamed<Gtk::Button>(named<GroupedTile>("sync-pending-tile"), "tile"));
    // The line's name comes from the wait's "cover", "setl-1" and "cover"; the device has no part
    // in it.
    ASSERT_TRUE(waitFor([&] { return has("sync-pending-cover/setl-1/cover"); }));
    shoot("sync_incoming_sheet_it_dark_wide");
}

}  // namespace
}  // namespace bramet::settings_test
