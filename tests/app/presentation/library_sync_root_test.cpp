// The library online through the running app against the fake Google, from
// the first window and through the X server: Settings, "Backup and devices",
// the card off, "Sync your library", the services sheet, Google Drive; the
// test's browser finishes the sync grant's consent, the safety backup is
// written, the first run uploads the library and the card goes online; the
// settings hub's subtitle follows. A declined consent says so and stays off.
// A second library on a second data folder turns on as well and both hold
// the same library. Each state is drawn for a person to look at.

#include "support/second_library.hpp"
#include "support/settings_test_fixture.hpp"

#include "app/providers/sync_providers.hpp"
#include "core/data/database/app_database.hpp"
#include "core/presentation/widgets/snack_bar_host.hpp"
#include "core/theme/theme_providers.hpp"
#include "core/utils/app_data_directory.hpp"
#include "features/backup/application/cloud/cloud_providers.hpp"
#include "features/backup/application/cloud/google_settings.hpp"
#include "features/backup/cloud_test_support.hpp"
#include "features/backup/presentation/cloud/cloud_backup_controller.hpp"
#include "core/providers/app_providers.hpp"
#include "features/songs/data/score_repository.hpp"
#include "support/memory_blob_store.hpp"
#include "features/sync/data/library_snapshot_reader.hpp"
#include "features/sync/data/sync_database_task.hpp"
#include "features/sync/domain/sync_version.hpp"
#include "features/library/presentation/home/homepage.hpp"
#include "features/sync/presentation/library_online_card.hpp"
#include "features/sync/presentation/library_syncing_placeholder.hpp"
#include "features/sync/presentation/sync_ui_memory_store_provider.hpp"
#include "features/sync/presentation/sync_invite_sheet.hpp"
#include "features/sync/data/key_value_sync_ui_memory_store.hpp"
#include "core/presentation/widgets/overlay_hosts.hpp"
#include "core/presentation/widgets/sheet_host.hpp"
#include "support/fake_sync_engine.hpp"
#include "core/utils/outside_links.hpp"
#include "features/app_updates/presentation/app_updates_providers.hpp"
#include "features/listening/presentation/open_media_link.hpp"
#include "features/sync/presentation/sync_controller.hpp"
#include "l10n/app_messages_provider.hpp"
#include "support/x_input.hpp"
#include "sync_fake_google_overrides.hpp"

namespace bramet::settings_test {
namespace {

using fake::FakeGoogle;

// Joins the settings fixture to a fake Google, a fake browser for the consent and a keyring in
// memory. Tests act on the app through real clicks and then check three places: the widgets, the
// sync controller's state and the files held by the fake or on disk. Nearly everything finishes
// later on the main loop, so each step waits for its visible result before the next one begins.
class LibrarySyncRootTest : public SettingsScreensTest {
protected:
    // Set in the constructor, which GoogleTest runs before SetUp and the test body, so the value
    // is in place before any start.
    LibrarySyncRootTest() { boundSync = true; }
    FakeGoogle google;
    test::FakeBrowser browser;
    // Shared with the app, so a test can look at the stored grant after handing the keyring over.
    std::shared_ptr<test::MemoryRefreshTokenStore> keyring = std::make_shared<test::MemoryRefreshTokenStore>();

    // The base fixture goes down first and the folder override is lifted last, so the teardown
    // still sees the test's folder. Left in place, the override would reach the tests that follow
    // in the same process.
    void TearDown() override {
        SettingsScreensTest::TearDown();
        setAppDataDirectoryOverride(std::nullopt);
    }
    // The keyring and browser are parameters while the Google is the fixture's own: a second
    // library can bring its own pair and still meet the same account.
    ProviderScope::Overrides googleOverrides(std::shared_ptr<test::MemoryRefreshTokenStore> tokens,
                                             test::FakeBrowser& through) {
        return test::overridesThroughFakeGoogle(google, std::move(tokens), through);
    }
    // The folder is redirected before the start, so nothing the app opens while starting lands in
    // the real data folder.
    void startWithGoogle() {
        setAppDataDirectoryOverride(dir.path());
        start(googleOverrides(keyring, browser));
    }
    // The first settle lets the layout finish, because the click goes to the place the widget has
    // on screen. The flush pushes the input out and the second settle lets the app react, so
    // callers can look at the result straight away.
    void press(Gtk::Widget& widget) {
        settle();
        ASSERT_TRUE(test::clickAt(widget));
        test::flushInput();
        settle();
    }
    // Existing is not enough for a click: GTK gives a widget a width of 1 until its first layout,
    // so the tile must be mapped and wider than that. It is looked up again for the press, not
    // kept from the wait.
    void pressTile(const std::string& key) {
        ASSERT_TRUE(waitFor([&] {
            if (!has(key)) return false;
            auto* tile = findNamed<Gtk::Button>(named<GroupedTile>(key), "tile");
            return tile && tile->get_mapped() && tile->get_allocated_width() > 1;
        })) << key;
        press(*findNamed<Gtk::Button>(named<GroupedTile>(key), "tile"));
    }
    // Has to be called from the home, since the first press is on its settings button. Waiting for
    // the loaded state first means the card is not looked at while sync is still reading its
    // memory.
    void openBackupPage() {
        ASSERT_TRUE(waitFor([&] { return sync().value().loaded; }));
        press(named<Gtk::Button>("home_settings"));
        pressTile("settings-backup");
        ASSERT_TRUE(waitFor([&] { return router().location() == "/settings/backup"; }));
        ASSERT_TRUE(waitFor([&] { return has("library_online_card"); }));
        settle();
    }
    SyncController& sync() { return scope().get(syncControllerProvider); }
    LibraryOnlineCard& card() { return named<LibraryOnlineCard>("library_online_card"); }
    Gtk::Button& cardButton() { return *findNamed<Gtk::Button>(card(), "library-card-button"); }
    // A card without a title gives an empty string, so a comparison fails with a readable message
    // and no null is followed.
    std::string cardTitle() {
        auto* label = findNamed<Gtk::Label>(card(), "library-card-title");
        return label ? std::string(label->get_text()) : std::string();
    }
    // Applies theme and language directly to their providers while the app runs, so the screen
    // already open has to follow without being reopened.
    void look(AppThemeMode mode, const std::string& locale) {
        AppearanceInputs inputs;
        inputs.mode = mode;
        scope().get(themeControllerProvider).apply(inputs);
        scope().get(appMessagesProvider).setLocale(locale);
        settle();
    }
    // Counts the files that sync put in the account's app data: not trashed, and tagged with a
    // "brametSync" property equal to the folder asked for. A file tagged "blobs" does not count
    // for "state".
    int appDataFiles(const std::string& folder) {
        int count = 0;
        for (const auto& f : google.files()) {
            auto it = f.appProperties.find("brametSync");
            if (f.appData && !f.trashed && it != f.appProperties.end() && it->second == folder) ++count;
        }
        return count;
    }
    // With an error code the iterator does not throw when the folder is missing but starts at its
    // end. No backups folder therefore counts as 0, which the declined consent test relies on.
    int archives(const std::filesystem::path& folder) {
        int count = 0;
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(folder / "backups", ignored)) {
            if (entry.path().extension() == ".bramet") ++count;
        }
        return count;
    }
    // Takes the scope as a parameter, so it can fill either library. The title is also written
    // into the song's text: "Blackbird" gives "{title: Blackbird}" above the chord line. It
    // returns once the save has called back, so the next step finds the song.
    void addSong(ProviderScope& in, const std::string& uuid, const std::string& title) {
        const auto t = std::chrono::system_clock::now();
        Score song({.uuid = uuid, .title = title, .artist = "The Beatles",
                    .content = TextContent{"{title: " + title + "}\n[C]La la\n"}, .createdAt = t, .updatedAt = t});
        bool saved = false;
        in.get(scoreRepositoryProvider).saveScore(song, [&](auto) { saved = true; });
        ASSERT_TRUE(waitFor([&] { return saved; }));
    }
    // Boils a whole library down to one string, so two libraries can be compared without listing
    // their songs. The snapshot is read inside a database task, with a blob store that lives only
    // as long as the task. A reading that failed gives "failed", a value two libraries could
    // share, so callers comparing hashes must rule it out.
    std::string hashOf(ProviderScope& in) {
        auto reading = syncDatabaseTask(in.get(appDatabaseProvider), [](DatabaseSession& session) {
            test::MemoryBlobStore blobs;
            return SyncVersion::hashOfView(LibrarySnapshotReader(session, blobs).read());
        });
        EXPECT_TRUE(waitFor([&] { return reading.done(); }));
        return reading.failed() ? std::string("failed") : reading.result();
    }
};

TEST_F(LibrarySyncRootTest, TurningOnFromTheCardTakesTheLibraryOnlineThroughDrive) {
    startWithGoogle();
    addSong(scope(), "11111111-1111-4111-8111-111111111111", "Blackbird");
    openBackupPage();
    ASSERT_TRUE(has("library-card-off"));
    EXPECT_EQ(cardTitle(), "Sync your library");
    shoot("library_sync_off_en_light");

    press(cardButton());
    ASSERT_TRUE(waitFor([&] { return has("library-service-drive"); }));
    shoot("library_sync_services_en_light");
    // The first upload waits at the fake until the card has been looked at.
    google.failNext(fake::FakeFaultScript{.kind = fake::FakeRequestKind::uploadContent, .fault = fake::FakeFault::hold});
    pressTile("library-service-drive");
    ASSERT_TRUE(waitFor([&] { return browser.opened == 1; })) << "no grant stored: the consent page opens";
    // From here the run is stopped at a known point, with its upload held, so the checks and the
    // picture below cannot race against its end.
    ASSERT_TRUE(waitFor([&] { return google.heldCount() >= 1; })) << sync().value().error.value_or("");
    settle();
    EXPECT_TRUE(has("library-card-off")) << "off until the first run ends";
    EXPECT_TRUE(sync().value().running);
    shoot("library_sync_turning_on_en_light");
    // Only now can the upload finish and the first run come to its end.
    google.releaseHolds();
    ASSERT_TRUE(waitFor([&] { return has("library-card-online"); })) << sync().value().error.value_or("");
    EXPECT_TRUE(keyring->value.has_value()) << "the grant is kept in the keyring";
    EXPECT_EQ(archives(dir.path()), 1) << "the safety backup came first";
    EXPECT_GE(appDataFiles("state"), 1) << "the first run uploaded this device's state";
    EXPECT_GE(appDataFiles("blobs"), 1) << "and the song's text";
    EXPECT_EQ(cardTitle(), "Synced · just now");
    shoot("library_sync_online_en_light");

    // The settings hub's row says so too.
    ASSERT_TRUE(router().back());
    ASSERT_TRUE(waitFor([&] { return router().location() == "/settings"; })) << router().location();
    ASSERT_TRUE(waitFor([&] { return has("settings-backup"); }));
    settle();
    auto* subtitle = findNamed<Gtk::Label>(named<GroupedTile>("settings-backup"), "tile_subtitle");
    ASSERT_NE(subtitle, nullptr);
    EXPECT_EQ(std::string(subtitle->get_text()), "Synced · just now");

    pressTile("settings-backup");
    ASSERT_TRUE(waitFor([&] { return has("library-card-online"); }));
    wide();
    // The card is already on screen when the language changes, so its title has to be written anew
    // for this check to pass.
    look(AppThemeMode::dark, "es");
    EXPECT_EQ(cardTitle(), "Sincronizada · ahora mismo");
    shoot("library_sync_online_es_dark_wide");

    // The grant is withdrawn on Drive's side: "Update now" finds out and the
    // card shows the permission problem.
    google.failNext(fake::FakeRequestKind::list, fake::FakeFault::forbidden, "insufficientFilePermissions");
    look(AppThemeMode::dark, "it");
    // On a card that is online this button starts a run, and the first listing that run asks for
    // meets the refusal set up above.
    press(cardButton());
    ASSERT_TRUE(waitFor([&] { return has("library-card-problem"); })) << cardTitle();
    // Compared with an optional holding false, so a permission that is merely unknown does not
    // pass.
    EXPECT_EQ(sync().value().hasPermission, std::optional<bool>(false));
    EXPECT_EQ(cardTitle(), "Sincronizzazione ferma");
    shoot("library_sync_permission_it_dark_wide");
}

TEST_F(LibrarySyncRootTest, ADeclinedConsentSaysSoAndStaysOff) {
    google.authorizeError = "access_denied";
    startWithGoogle();
    look(AppThemeMode::dark, "it");
    openBackupPage();
    press(cardButton());
    pressTile("library-service-drive");
    // The message is the sign that the refusal has come back. The checks below that nothing
    // happened mean something only after it.
    ASSERT_TRUE(waitFor([&] { return has("snack_bar_text"); }));
    EXPECT_EQ(std::string(named<Gtk::Label>("snack_bar_text").get_text()),
              "Il permesso non è stato concesso: non è stato acceso niente.");
    EXPECT_TRUE(has("library-card-off"));
    EXPECT_FALSE(sync().value().enabled);
    EXPECT_EQ(archives(dir.path()), 0) << "no safety backup without a grant";
    EXPECT_EQ(appDataFiles("state"), 0);
    shoot("library_sync_declined_it_dark");
}

TEST_F(LibrarySyncRootTest, ASecondLibraryTurnsOnAndBothHoldTheSameLibrary) {
    startWithGoogle();
    addSong(scope(), "11111111-1111-4111-8111-111111111111", "Blackbird");
    addSong(scope(), "22222222-2222-4222-8222-222222222222", "Yesterday");
    openBackupPage();
    press(cardButton());
    pressTile("library-service-drive");
    ASSERT_TRUE(waitFor([&] { return has("library-card-online"); })) << sync().value().error.value_or("");

    // The second library: its own data folder, preferences and keyring, the same account.
    test::FakeBrowser secondBrowser;
    auto secondKeyring = std::make_shared<test::MemoryRefreshTokenStore>();
    // The second library borrows this fixture's wait, so both apps advance under the same rules
    // for waiting.
    test::SecondLibrary second([this](const std::function<bool()>& condition) { return waitFor(condition); });
    // An ASSERT that fails inside a helper leaves only that helper; this wrapper makes the test
    // stop too.
    ASSERT_NO_FATAL_FAILURE(second.start(googleOverrides(secondKeyring, secondBrowser)));
    auto& secondSync = second.sync();
    ASSERT_TRUE(waitFor([&] { return secondSync.value().loaded; }));
    // Taken before sync is turned on there: the hashes differ now and match at the end, so the
    // songs can only have come through the shared account.
    const std::string emptyHash = hashOf(second.scope());
    EXPECT_NE(emptyHash, hashOf(scope())) << "the second library starts empty";
    // Turned on at the controller, without the card or the sheet, which the first library has
    // already gone through.
    auto enabling = secondSync.enable();
    ASSERT_TRUE(waitFor([&] { return enabling.done(); }));
    ASSERT_EQ(enabling.result().status, SyncRunStatus::done) << enabling.result().message.value_or("");
    // The first device takes in what the second had (nothing) and both converge.
    auto again = sync().syncNow();
    ASSERT_TRUE(waitFor([&] { return again.done(); }));
    EXPECT_EQ(again.result().status, SyncRunStatus::done);
    const std::string firstHash = hashOf(scope());
    EXPECT_EQ(hashOf(second.scope()), firstHash);
    // Two readings that both failed would also be equal, so the match above counts only together
    // with this.
    EXPECT_NE(firstHash, "failed");

    second.stop();
}

// An empty library while a run brings the songs: the home shows the
// syncing placeholder where the welcome would be, with the run's progress.
TEST_F(LibrarySyncRootTest, AnEmptyLibraryShowsTheSyncingPlaceholderWhileARunGoesOn) {
    auto engine = std::make_shared<test::FakeSyncEngine>();
    engine->local.enabled = true;
    // A run stays open until the test completes it, which gives time to look at the home in the
    // middle.
    engine->holdRuns = true;
    // The factory holds its own share of the engine, so the app and the test work on the same
    // object. It calls load itself, and the test then waits for the loaded state.
    start({syncControllerProvider.overrideWith([engine](ProviderScope& scope) {
        auto controller = std::make_shared<SyncController>(SyncController::Services{
            .engine = engine, .memory = scope.share(syncUiMemoryStoreProvider), .clock = {}, .isForeground = {}});
        controller->load();
        return controller;
    })});
    ASSERT_TRUE(waitFor([&] { return sync().value().loaded; }));
    // Seen first, so the change to "syncing" below is known to come from the run.
    ASSERT_TRUE(waitFor([&] { return named<Homepage>("homepage").panelState() == "welcome"; }));
    auto run = sync().syncNow();
    ASSERT_TRUE(waitFor([&] { return engine->runs == 1; }));
    ASSERT_TRUE(waitFor([&] { return named<Homepage>("homepage").panelState() == "syncing"; }));
    // 3 of 12 steps done, which the placeholder has to show as 3 / 12 = 0.25.
    engine->onProgress(SyncProgress{SyncProgressPhase::downloading, 3, 12});
    settle();
    auto& placeholder = named<LibrarySyncingPlaceholder>("library_syncing_placeholder");
    ASSERT_TRUE(placeholder.fraction().has_value());
    EXPECT_DOUBLE_EQ(*placeholder.fraction(), 0.25);
    shoot("library_sync_home_placeholder_en_light");
    engine->heldRuns[0].complete(SyncReport{});
    ASSERT_TRUE(waitFor([&] { return named<Homepage>("homepage").panelState() == "welcome"; }))
        << "nothing came: the welcome again";
}


// Opens nothing: it notes each address and answers at once with the value set by the test. Setting
// answer to false plays a listing that does not open.
struct SyncTestLauncher final : UrlLauncher {
    bool answer = true;
    std::vector<std::string> opened;
    Task<bool> launch(const std::string& url) override {
        opened.push_back(url);
        return readyTask(bool(answer));
    }
};

// "Update Bramet" on the card of a library another device writes in a newer
// format: this build has no update manifest of its own, so the app's
// listing opens; a listing that does not open says so.
TEST_F(LibrarySyncRootTest, UpdateBrametOpensTheListingAndSaysWhenItCannot) {
    // The AppImage runtime sets this variable. Clearing it keeps the outcome independent of how
    // the test itself was launched.
    unsetenv("APPIMAGE");
    auto engine = std::make_shared<test::FakeSyncEngine>();
    engine->local.enabled = true;
    auto launcher = std::make_shared<SyncTestLauncher>();
    start({syncControllerProvider.overrideWith([engine](ProviderScope& scope) {
               auto controller = std::make_shared<SyncController>(SyncController::Services{
                   .engine = engine, .memory = scope.share(syncUiMemoryStoreProvider), .clock = {}, .isForeground = {}});
               controller->load();
               return controller;
           }),
           updateUrlLauncherProvider.overrideWithValue(launcher),
           driveAvailableProvider.overrideWith([](ProviderScope&) { return std::make_shared<Observable<bool>>(true); })});
    openBackupPage();
    // Starts from the current state, so what the engine loaded is kept. The permission is set to
    // granted, which leaves the newer format as the one reason for the card's problem.
    SyncUiState tooNew = sync().value();
    tooNew.hasPermission = true;
    tooNew.lastReport = SyncReport{.formatTooNew = true};
    sync().replace(tooNew);
    ASSERT_TRUE(waitFor([&] { return has("library-card-problem"); }));
    press(cardButton());
    ASSERT_TRUE(waitFor([&] { return launcher->opened.size() == 1; }));
    EXPECT_EQ(launcher->opened[0], std::string(StoreLinks::playListing));
    settle();
    // The label may exist without being on screen, so it counts as a message only when it is also
    // mapped.
    EXPECT_FALSE(has("snack_bar_text") && named<Gtk::Label>("snack_bar_text").get_mapped());

    launcher->answer = false;
    look(AppThemeMode::light, "it");
    press(cardButton());
    // The second address shows that the button tried again, and the message that the refusal was
    // noticed.
    ASSERT_TRUE(waitFor([&] { return launcher->opened.size() == 2 && has("snack_bar_text"); }));
    EXPECT_EQ(std::string(named<Gtk::Label>("snack_bar_text").get_text()), "Non sono riuscito ad aprire l'aggiornamento.");
    shoot("library_sync_update_failed_it_light");
}

// The one-time invite of the backup screens, over a sync engine the test
// answers for: once per key, "Not now" included; never while the state is
// not loaded, sync is on or Drive is missing (the flag stays unset then); a
// screen that closed after the flag was saved shows nothing.
class SyncInviteRootTest : public LibrarySyncRootTest {
protected:
    std::shared_ptr<test::FakeSyncEngine> engine = std::make_shared<test::FakeSyncEngine>();
    // The invite reads these through callbacks at the moment it asks, so a test can change them
    // between one call and the next.
    bool drive = true;
    bool mounted = true;
    int turnOns = 0;

    void startWithEngine() {
        auto fake = engine;
        start({syncControllerProvider.overrideWith([fake](ProviderScope& scope) {
            auto controller = std::make_shared<SyncController>(SyncController::Services{
                .engine = fake, .memory = scope.share(syncUiMemoryStoreProvider), .clock = {}, .isForeground = {}});
            controller->load();
            return controller;
        })});
        ASSERT_TRUE(waitFor([&] { return sync().value().loaded; }));
    }
    // Runs the real invite on the app's own memory, sheets and messages; the fixture answers only
    // for Drive, for the screen being open and for the turn-on. When the sheet opens, the task
    // stays pending until a button is pressed, so callers must not wait for it before answering.
    Task<void> invite(const std::string& key) {
        return maybeShowSyncInvite(
            SyncInviteServices{.controller = sync(),
                               .memory = scope().get(syncUiMemoryStoreProvider),
                               .sheets = scope().get(sheetHostProvider),
                               .l10n = scope().get(appMessagesProvider).get(),
                               .driveAvailable = [this] { return drive; },
                               .mounted = [this] { return mounted; },
                               .turnOn = [this] {
                                   ++turnOns;
                                   return readyTask();
                               }},
            key);
    }
    // Reads the flag back from the store and not from the sheet, so it tells what a later call
    // would find. A failed reading is reported and counts as not shown.
    bool shownFlag(const std::string& key) {
        auto reading = scope().get(syncUiMemoryStoreProvider).loadInviteShown(key);
        EXPECT_TRUE(waitFor([&] { return reading.done(); }));
        return reading.done() && !reading.failed() && reading.result();
    }
    // Waits for the button to have its place, presses it, then waits for the sheet to be gone, so
    // a later check cannot mistake the old sheet for a new one.
    void answer(const std::string& button) {
        ASSERT_TRUE(waitFor([&] {
            return has(button) && named<Gtk::Button>(button).get_mapped() &&
                   named<Gtk::Button>(button).get_allocated_width() > 1;
        }));
        press(named<Gtk::Button>(button));
        ASSERT_TRUE(waitFor([&] { return !has("sync_invite_sheet"); }));
    }
};

TEST_F(SyncInviteRootTest, EachKeyInvitesOnceAndNotNowCountsAsShown) {
    startWithEngine();
    auto first = invite("share");
    ASSERT_TRUE(waitFor([&] { return has("sync-invite-turn-on"); }));
    EXPECT_TRUE(shownFlag("share")) << "saved before the sheet opens";
    shoot("sync_invite_en_light");
    answer("sync-invite-not-now");
    ASSERT_TRUE(waitFor([&] { return first.done(); }));
    EXPECT_EQ(turnOns, 0);

    // This one finishes without an answer from anybody, which already says that no sheet is
    // waiting.
    auto second = invite("share");
    ASSERT_TRUE(waitFor([&] { return second.done(); }));
    settle();
    EXPECT_FALSE(has("sync_invite_sheet")) << "never twice for one key";

    look(AppThemeMode::dark, "es");
    auto restore = invite("restore");
    ASSERT_TRUE(waitFor([&] { return has("sync-invite-turn-on"); })) << "the restore key has its own flag";
    shoot("sync_invite_es_dark");
    answer("sync-invite-turn-on");
    ASSERT_TRUE(waitFor([&] { return restore.done(); }));
    EXPECT_EQ(turnOns, 1) << "accepting runs the turn-on flow";
}

TEST_F(SyncInviteRootTest, NoInviteWhileItCannotHelpAndTheFlagStaysUnset) {
    startWithEngine();
    struct Case {
        const char* what;
        bool loaded, enabled, drive;
    };
    // An invite needs a loaded state, sync off and Drive present. Each case breaks just one of the
    // three: "sync on" has loaded and drive true, and only enabled stands in the way.
    for (const Case& c : {Case{"not loaded", false, false, true}, Case{"sync on", true, true, true},
                          Case{"no Drive", true, false, false}}) {
        // Both fields are written in every round, so nothing is left over from the case before.
        // The same key serves all three because none of them may set its flag.
        SyncUiState state = sync().value();
        state.loaded = c.loaded;
        state.enabled = c.enabled;
        sync().replace(state);
        drive = c.drive;
        auto asking = invite("share");
        ASSERT_TRUE(waitFor([&] { return asking.done(); })) << c.what;
        settle();
        EXPECT_FALSE(has("sync_invite_sheet")) << c.what;
        EXPECT_FALSE(shownFlag("share")) << c.what << ": a later call can still invite";
    }
}

TEST_F(SyncInviteRootTest, AScreenClosedOnceTheFlagIsSavedShowsNothingAndCountsAsShown) {
    startWithEngine();
    // The screen goes between the flag's save and the sheet: the save is
    // the second preferences step, so the check after it sees it closed.
    int checks = 0;
    // Built by hand, as the mounted answer has to change during the call: the first check counts 1
    // and says open, the second counts 2 and says closed. The turn-on is left empty because no
    // sheet opens to ask for it.
    auto asking = maybeShowSyncInvite(
        SyncInviteServices{.controller = sync(),
                           .memory = scope().get(syncUiMemoryStoreProvider),
                           .sheets = scope().get(sheetHostProvider),
                           .l10n = scope().get(appMessagesProvider).get(),
                           .driveAvailable = [] { return true; },
                           .mounted = [&checks] { return ++checks < 2; },
                           .turnOn = {}},
        "restore");
    ASSERT_TRUE(waitFor([&] { return asking.done(); }));
    settle();
    // Exactly two checks: the call passed the first, saved the flag and stopped at the second. The
    // flag stays set all the same, so this key does not invite again.
    EXPECT_EQ(checks, 2);
    EXPECT_FALSE(has("sync_invite_sheet"));
    EXPECT_TRUE(shownFlag("restore"));
}

}  // namespace
}  // namespace bramet::settings_test
