// The restore point's sheet and the restore's progress dialog in the theme
// the user chose: dark chosen in the appearance settings by clicks through
// the X server draws them dark, and a switch while one is open redraws it.
// Also with a second library running in the same process (two libraries
// side by side, as the sync tests run them), whose own light theme came later.

#include "support/second_library.hpp"
#include "support/settings_test_fixture.hpp"

#include "core/providers/sync_holds_provider.hpp"
#include "core/theme/theme_providers.hpp"
#include "features/sync/presentation/sync_controller.hpp"
#include "features/sync/presentation/sync_ui_memory_store_provider.hpp"
#include "support/fake_sync_screens_engine.hpp"
#include "support/x_input.hpp"

namespace bramet::settings_test {
namespace {

constexpr std::int64_t kThemedRestoreNow = test::FakeSyncEngine::kNowMillis;
constexpr const char* kThemedRestoreMorning = "2026-06-10-0905~self-1~a1b2c3d4e5f6~12-3.json.gz";

class RestoreSheetsThemeRootTest : public SettingsScreensTest {
protected:
    void startOnline() {
        engine->local.enabled = true;
        engine->versions = std::vector<SyncVersion>{*SyncVersion::tryParse(kThemedRestoreMorning)};
        engine->beforeName = "2026-06-10-1201~self-1~0a0b0c0d0e0f~9-3~r.json.gz";
        auto engine = this->engine;
        start({
            syncControllerProvider.overrideWith([engine](ProviderScope& scope) {
                auto controller = std::make_shared<SyncController>(SyncController::Services{
                    .engine = engine,
                    .memory = scope.share(syncUiMemoryStoreProvider),
                    .clock = [] { return DateTime::fromMillisecondsSinceEpoch(kThemedRestoreNow); },
                    .isForeground = [] { return true; },
                    .holds = &scope.get(syncHoldsProvider),
                    .autoStatus = [] { return std::optional<SyncAutoStatus>(SyncAutoStatus{}); }});
                controller->load();
                return controller;
            }),
        });
        *scope().share(syncClockProvider) = [] { return DateTime::fromMillisecondsSinceEpoch(kThemedRestoreNow); };
        ASSERT_TRUE(waitFor([&] { return scope().get(syncControllerProvider).value().loaded; }));
    }
    // The named widget that is on screen (each page of the stack has its own back button).
    Gtk::Widget* shown(const std::string& name) {
        Gtk::Widget* hit = nullptr;
        std::function<void(Gtk::Widget&)> walk = [&](Gtk::Widget& w) {
            if (w.get_name() == name && w.get_mapped() && w.get_allocated_width() > 1) hit = &w;
            if (auto* c = dynamic_cast<Gtk::Container*>(&w))
                for (auto* child : c->get_children()) walk(*child);
        };
        settle();
        walk(root());
        return hit;
    }
    void press(Gtk::Widget& widget) {
        bringIntoView(widget);
        ASSERT_TRUE(test::clickAt(widget));
        test::flushInput();
        settle();
    }
    void pressShown(const std::string& name) {
        ASSERT_TRUE(waitFor([&] { return shown(name) != nullptr; })) << name;
        press(*shown(name));
    }
    void pressRow(const std::string& key) {
        ASSERT_TRUE(waitFor([&] {
            auto* tile = has(key) ? findNamed<Gtk::Button>(named<GroupedTile>(key), "tile") : nullptr;
            return tile && tile->get_mapped() && tile->get_allocated_width() > 1;
        })) << key;
        press(*findNamed<Gtk::Button>(named<GroupedTile>(key), "tile"));
    }
    SheetHost& sheets() { return scope().get(sheetHostProvider); }
    // Dark chosen as a person chooses it: Settings, General, Theme, "Dark", and back to the hub.
    void chooseDarkInTheSettings() {
        pressShown("home_settings");
        pressRow("settings-general");
        pressRow("settings_theme");
        ASSERT_TRUE(waitFor([&] { return sheets().hasOpenSheet(); }));
        ASSERT_TRUE(pickOption("Dark"));
        ASSERT_TRUE(waitFor([&] { return scope().get(themeDataProvider).get()->isDark(); }));
        ASSERT_TRUE(waitFor([&] { return !sheets().hasOpenSheet(); }));
        pressShown("sub_page_back");
        ASSERT_TRUE(waitFor([&] { return router().location() == "/settings"; }));
    }
    void openTheMorningsSheet() {
        pressRow("settings-backup");
        ASSERT_TRUE(waitFor([&] { return router().location() == "/settings/backup"; }));
        pressRow(std::string("version-") + kThemedRestoreMorning);
        ASSERT_TRUE(waitFor([&] { return has("restore-all") && shown("restore-all"); }));
    }
    // The colour the window shows inside the top sheet, by its left edge halfway down.
    std::uint32_t sheetColour() {
        Gtk::Widget* top = sheets().topSheet();
        EXPECT_NE(top, nullptr) << "a sheet is open";
        return top ? colourAt(*top, 0.02, 0.5) : 0;
    }
    bool sheetTurns(bool dark) {
        return waitFor([&] { return dark ? luminance(sheetColour()) < 0.25 : luminance(sheetColour()) > 0.75; });
    }

    std::shared_ptr<test::FakeSyncScreensEngine> engine = std::make_shared<test::FakeSyncScreensEngine>();
};

TEST_F(RestoreSheetsThemeRootTest, DarkChosenInTheSettingsDrawsTheSheetAndTheDialogDarkAndASwitchRedrawsThem) {
    startOnline();
    chooseDarkInTheSettings();
    openTheMorningsSheet();
    EXPECT_LT(luminance(sheetColour()), 0.25) << std::hex << sheetColour();
    shoot("restore_sheet_theme_en_dark");

    // Back to light while the sheet is open.
    settings().updateThemeMode(AppThemeMode::light);
    EXPECT_TRUE(sheetTurns(false)) << std::hex << sheetColour();
    shoot("restore_sheet_theme_en_light_after_switch");

    // The progress dialog, and dark again while it is open.
    engine->holdRestores = true;
    press(named<Gtk::Button>("restore-all"));
    ASSERT_TRUE(waitFor([&] { return engine->heldRestore.has_value() && has("restore_progress_dialog"); }));
    EXPECT_TRUE(sheetTurns(false)) << std::hex << sheetColour();
    settings().updateThemeMode(AppThemeMode::dark);
    EXPECT_TRUE(sheetTurns(true)) << std::hex << sheetColour();
    shoot("restore_progress_theme_en_dark_after_switch");
    engine->holdRestores = false;
    engine->heldRestore->complete();
    ASSERT_TRUE(waitFor([&] { return !has("restore_progress_dialog"); }));
}

TEST_F(RestoreSheetsThemeRootTest, WithASecondLibraryInTheProcessTheThemeChosenLastIsDrawn) {
    startOnline();
    // The second library, light, on its own data folder and in its own window.
    test::TempDir secondDir;
    auto secondWindow = std::make_unique<Gtk::Window>();
    StartUpOptions options = test::secondLibraryOptions(*secondWindow, secondDir.path());
    options.overrides = {
        test::offlineCoverArt(),
        syncControllerProvider.overrideWith([](ProviderScope&) { return std::make_shared<SyncController>(); }),
        preferencesStoreProvider.overrideWithValue(std::make_shared<test::MemoryPreferencesStore>()),
    };
    auto second = std::make_unique<AppStartUp>(std::move(options));
    second->startApp();
    ASSERT_TRUE(waitFor([&] { return second->phase() == AppStartUp::Phase::running; }));
    settle();

    chooseDarkInTheSettings();
    openTheMorningsSheet();
    EXPECT_LT(luminance(sheetColour()), 0.25) << std::hex << sheetColour();
    shoot("restore_sheet_theme_two_libraries_en_dark");

    if (secondWindow->get_child()) secondWindow->remove();
    second.reset();
    secondWindow.reset();
    // The second library gone, the first's theme stays.
    EXPECT_LT(luminance(sheetColour()), 0.25) << std::hex << sheetColour();
}

}  // namespace
}  // namespace bramet::settings_test
