// The library-online card on the "Backup and devices" page of the running
// app, over a sync engine the test answers for: off before sync is on,
// "Sync your library" pressed through the X server opens the services sheet,
// Google Drive there turns sync on and the card goes online, a dismissed
// sheet changes nothing, a declined permission says so and stays off, and a run that
// fails in the offline problem shows its snack bar. Each state is drawn for
// a person to look at, light and dark, in English, Spanish and Italian.

#include "support/settings_test_fixture.hpp"

#include "core/presentation/widgets/snack_bar_host.hpp"
#include "core/providers/sync_holds_provider.hpp"
#include "core/theme/theme_providers.hpp"
#include "features/backup/presentation/cloud/cloud_backup_controller.hpp"
#include "features/backup/presentation/views/backup_restore_view.hpp"
#include "features/sync/data/key_value_sync_ui_memory_store.hpp"
#include "features/sync/presentation/library_online_card.hpp"
#include "features/sync/presentation/sync_controller.hpp"
#include "features/sync/presentation/sync_ui_memory_store_provider.hpp"
#include "l10n/app_messages_provider.hpp"
#include "core/providers/sync_holds.hpp"
#include "core/providers/sync_holds_provider.hpp"
#include "support/fake_sync_engine.hpp"
#include "support/x_input.hpp"

namespace bramet::settings_test {
namespace {

class LibraryOnlineCardRootTest : public SettingsScreensTest {
protected:
    void startWithEngine() {
        auto engine = this->engine;
        start({
            driveAvailableProvider.overrideWith([](ProviderScope&) { return std::make_shared<Observable<bool>>(true); }),
            syncControllerProvider.overrideWith([engine](ProviderScope& scope) {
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
            return DateTime::fromMillisecondsSinceEpoch(test::FakeSyncEngine::kNowMillis);
        };
    }
    void openBackupPage() {
        // The settings hub draws its tiles again when the controller's state
        // arrives (the backup tile's subtitle follows it): press once it has.
        ASSERT_TRUE(waitFor([&] { return scope().get(syncControllerProvider).value().loaded; }));
        settle();
        press(named<Gtk::Button>("home_settings"));
        // The settings page slides in: its tile takes a click once it is on the screen.
        ASSERT_TRUE(waitFor([&] {
            auto* tile = findNamed<Gtk::Button>(named<GroupedTile>("settings-backup"), "tile");
            return tile && tile->get_mapped() && tile->get_allocated_width() > 1;
        }));
        press(*findNamed<Gtk::Button>(named<GroupedTile>("settings-backup"), "tile"));
        ASSERT_TRUE(waitFor([&] { return router().location() == "/settings/backup"; }));
        ASSERT_TRUE(waitFor([&] { return scope().get(syncControllerProvider).value().loaded; }));
        settle();
    }
    void press(Gtk::Widget& widget) {
        settle();
        ASSERT_TRUE(test::clickAt(widget));
        test::flushInput();
        settle();
    }
    LibraryOnlineCard& card() { return named<LibraryOnlineCard>("library_online_card"); }
    Gtk::Button& cardButton() { return *findNamed<Gtk::Button>(card(), "library-card-button"); }
    std::string cardTitle() {
        auto* label = findNamed<Gtk::Label>(card(), "library-card-title");
        return label ? std::string(label->get_text()) : std::string();
    }
    void look(AppThemeMode mode, const std::string& locale) {
        AppearanceInputs inputs;
        inputs.mode = mode;
        scope().get(themeControllerProvider).apply(inputs);
        scope().get(appMessagesProvider).setLocale(locale);
        settle();
    }

    std::shared_ptr<test::FakeSyncEngine> engine = std::make_shared<test::FakeSyncEngine>();
};

TEST_F(LibraryOnlineCardRootTest, TurningOnThroughTheCardTakesTheLibraryOnline) {
    engine->authorized = false;
    startWithEngine();
    openBackupPage();
    ASSERT_TRUE(has("library-card-off"));
    EXPECT_EQ(cardTitle(), "Sync your library");
    EXPECT_TRUE(cardButton().get_sensitive());
    shoot("library_card_off_en_light");

    engine->holdRuns = true;
    press(cardButton());
    ASSERT_TRUE(waitFor([&] { return has("library-service-drive"); })) << "the services sheet opens first";
    EXPECT_EQ(engine->authorizes, 0) << "nothing starts before a place is chosen";
    shoot("library_services_sheet_en_light");
    press(*findNamed<Gtk::Button>(named<GroupedTile>("library-service-drive"), "tile"));
    ASSERT_TRUE(waitFor([&] { return engine->runs == 1; }));
    EXPECT_EQ(engine->authorizes, 1) << "no grant was stored: the consent opens";
    EXPECT_EQ(engine->backups, 1) << "the safety backup comes before the first run";
    engine->onProgress(SyncProgress{SyncProgressPhase::uploading, 2, 5});
    settle();
    ASSERT_TRUE(has("library-card-off")) << "off until the first run ends";
    EXPECT_FALSE(cardButton().get_sensitive());
    shoot("library_card_turning_on_en_light");

    engine->heldRuns[0].complete(SyncReport{.uploadedBlobs = 5});
    ASSERT_TRUE(waitFor([&] { return has("library-card-online"); }));
    EXPECT_EQ(cardTitle(), "Synced · just now");
    EXPECT_EQ(engine->enabledWrites, std::vector<bool>{true});
    EXPECT_TRUE(has("library-card-one-device"));
    shoot("library_card_online_en_light");

    wide();
    look(AppThemeMode::dark, "es");
    ASSERT_TRUE(has("library-card-online"));
    EXPECT_EQ(cardTitle(), "Sincronizada · ahora mismo");
    shoot("library_card_online_es_dark_wide");
    look(AppThemeMode::dark, "it");
    EXPECT_EQ(cardTitle(), "Sincronizzata · adesso");
    shoot("library_card_online_it_dark_wide");
}

TEST_F(LibraryOnlineCardRootTest, ADeclinedPermissionSaysSoAndStaysOff) {
    engine->authorized = false;
    engine->authorizeAnswer = false;
    startWithEngine();
    look(AppThemeMode::dark, "it");
    openBackupPage();
    ASSERT_TRUE(has("library-card-off"));
    EXPECT_EQ(cardTitle(), "Sincronizza la libreria");
    shoot("library_card_off_it_dark");
    press(cardButton());
    ASSERT_TRUE(waitFor([&] { return has("library-service-drive"); }));
    shoot("library_services_sheet_it_dark");
    test::focusWindowOf(card());
    test::pressKey(GDK_KEY_Escape);
    test::flushInput();
    ASSERT_TRUE(waitFor([&] { return !has("library-service-drive"); }));
    settle();
    EXPECT_EQ(engine->authorizes, 0) << "a dismissed sheet calls nothing";
    EXPECT_FALSE(has("snack_bar_text")) << "and shows nothing";
    press(cardButton());
    ASSERT_TRUE(waitFor([&] { return has("library-service-drive"); }));
    press(*findNamed<Gtk::Button>(named<GroupedTile>("library-service-drive"), "tile"));
    ASSERT_TRUE(waitFor([&] { return engine->authorizes == 1 && has("snack_bar_text"); }));
    EXPECT_EQ(std::string(named<Gtk::Label>("snack_bar_text").get_text()),
              "Il permesso non è stato concesso: non è stato acceso niente.");
    EXPECT_TRUE(has("library-card-off"));
    EXPECT_EQ(engine->backups, 0);
    EXPECT_TRUE(engine->enabledWrites.empty());
    shoot("library_card_declined_it_dark");
}

TEST_F(LibraryOnlineCardRootTest, ProblemStatesOfferTheirActions) {
    engine->local.enabled = true;
    startWithEngine();
    // Sync is on at the start: the automatic runner's opening run would fold
    // its own report into the states this test sets. A hold keeps it back;
    // the card's button still runs.
    SyncHold automaticRunsHeld = scope().get(syncHoldsProvider).hold("test");
    look(AppThemeMode::light, "es");
    openBackupPage();
    auto& controller = scope().get(syncControllerProvider);
    // The states below are set by hand: no automatic run may overwrite them.
    SyncHold handSetStates = scope().get(syncHoldsProvider).hold("stati impostati dal test");

    // A run a day and a half after the last good one that fails: offline.
    SyncUiState offline = controller.value();
    offline.lastOkAt = DateTime::fromMillisecondsSinceEpoch(test::FakeSyncEngine::kNowMillis - 36LL * 3600 * 1000);
    offline.lastReport = SyncReport{.failures = {"lista: rete assente"}};
    controller.replace(offline);
    ASSERT_TRUE(waitFor([&] { return has("library-card-problem"); }));
    EXPECT_EQ(cardTitle(), "Sincronización detenida");
    EXPECT_EQ(std::string(findNamed<Gtk::Label>(card(), "library-card-text")->get_text()),
              "No consigo llegar a la nube desde ayer. Los cambios se quedan aquí.");
    shoot("library_card_offline_es_light");

    engine->reports.push_back(SyncReport{.failures = {"lista: rete assente"}});
    press(cardButton());
    ASSERT_TRUE(waitFor([&] { return engine->runs == 1 && has("snack_bar_text"); }));
    EXPECT_EQ(std::string(named<Gtk::Label>("snack_bar_text").get_text()),
              "No se pudo actualizar. Lo intentaré de nuevo en breve.");

    SyncUiState permission = controller.value();
    permission.hasPermission = false;
    controller.replace(permission);
    ASSERT_TRUE(waitFor([&] { return has("library-card-problem"); }));
    shoot("library_card_permission_es_light");

    SyncUiState tooNew = controller.value();
    tooNew.hasPermission = true;
    tooNew.lastReport = SyncReport{.formatTooNew = true};
    controller.replace(tooNew);
    settle();
    look(AppThemeMode::dark, "en");
    EXPECT_EQ(std::string(findNamed<Gtk::Label>(card(), "library-card-text")->get_text()),
              "Another device uses a newer version of Bramet. Update the app to continue.");
    shoot("library_card_too_new_en_dark");
}

}  // namespace
}  // namespace bramet::settings_test
