// The "Backup and devices" page of the running app while the sync state
// changes under it: the library-online card builds again only the rows whose
// content changed (a run starting changes its button, not its header), the
// page keeps its other sections unless what they list changed (a restore
// point), and the card's colours follow its state and the theme from the one
// style sheet every card shares.

#include "support/settings_test_fixture.hpp"

#include <gtkmm/spinner.h>

#include "core/theme/app_colors.hpp"
#include "core/theme/theme_providers.hpp"
#include "features/backup/presentation/views/backup_restore_view.hpp"
#include "features/sync/presentation/library_card_button.hpp"
#include "features/sync/presentation/library_online_card.hpp"
#include "features/sync/presentation/sync_controller.hpp"
#include "features/sync/presentation/sync_ui_memory_store_provider.hpp"
#include "support/fake_sync_engine.hpp"

namespace bramet::settings_test {
namespace {

class LibraryCardRowsRootTest : public SettingsScreensTest {
protected:
    void startOnline() {
        engine->local.enabled = true;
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
        ASSERT_TRUE(waitFor([&] { return sync().value().loaded; }));
        router().push("/settings/backup");
        // The opening run ends clean: the card is online and nothing runs.
        ASSERT_TRUE(waitFor([&] { return has("library-card-online") && !sync().value().running; }));
        settle();
    }
    SyncController& sync() { return scope().get(syncControllerProvider); }
    BackupRestoreView& page() { return named<BackupRestoreView>("backup_restore_view"); }
    LibraryOnlineCard& card() { return named<LibraryOnlineCard>("library_online_card"); }
    Gtk::Widget* cardPart(const std::string& name) { return findNamed<Gtk::Widget>(card(), name); }
    void replaceState(const std::function<void(SyncUiState&)>& change) {
        SyncUiState state = sync().value();
        change(state);
        sync().replace(state);
        settle();
    }
    // The card's own colour inside its margin, clear of its rows.
    std::uint32_t cardBackground() {
        auto& frame = card();
        return colourAt(frame, 8.0 / frame.get_allocated_width(), 8.0 / frame.get_allocated_height());
    }
    static std::uint32_t rgbOf(color::Argb argb) { return argb & 0xFFFFFFu; }

    std::shared_ptr<test::FakeSyncEngine> engine = std::make_shared<test::FakeSyncEngine>();
};

TEST_F(LibraryCardRowsRootTest, AStateChangeBuildsOnlyTheRowsItChangesAndThePageKeepsItsSections) {
    startOnline();
    Gtk::Widget* content = page().content();
    LibraryOnlineCard* shown = &card();
    Gtk::Widget* title = cardPart("library-card-title");
    Gtk::Widget* account = cardPart("library-card-account");
    ASSERT_NE(title, nullptr);
    const int builds = shown->rowBuilds();

    // A run starts: the button turns busy; the header and the account stay.
    replaceState([](SyncUiState& s) {
        s.running = true;
        s.activity = SyncActivity{SyncActivityStep::downloading, 3, 12};
    });
    EXPECT_EQ(page().content(), content) << "the page's sections were built again";
    EXPECT_EQ(&card(), shown);
    EXPECT_EQ(shown->rowBuilds(), builds + 1) << "only the button";
    EXPECT_EQ(cardPart("library-card-title"), title);
    EXPECT_EQ(cardPart("library-card-account"), account);
    auto* button = findNamed<Gtk::Button>(card(), "library-card-button");
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->get_sensitive());
    auto* busy = dynamic_cast<LibraryCardButton*>(button);
    ASSERT_NE(busy, nullptr);
    EXPECT_TRUE(busy->busy()) << "a running sync shows the spinner";

    // What neither shows (the event log) builds nothing.
    replaceState([](SyncUiState& s) {
        s.events.insert(s.events.begin(), SyncEvent{.at = DateTime::fromMillisecondsSinceEpoch(
                                                          test::FakeSyncEngine::kNowMillis)});
    });
    EXPECT_EQ(page().content(), content);
    EXPECT_EQ(shown->rowBuilds(), builds + 1);

    // The run ends: the button is back as it was.
    replaceState([](SyncUiState& s) {
        s.running = false;
        s.activity.reset();
    });
    EXPECT_EQ(shown->rowBuilds(), builds + 2);
    EXPECT_TRUE(findNamed<Gtk::Button>(card(), "library-card-button")->get_sensitive());
    EXPECT_EQ(page().content(), content);

    // A restore point is listed by the page: its list is built again, and the
    // new card says when the last version was saved.
    const auto at = DateTime::fromMillisecondsSinceEpoch(test::FakeSyncEngine::kNowMillis - 3'600'000);
    const auto version = SyncVersion::tryParse(SyncVersion::fileName(at, "dev-self", "abcdef012345", 4, 1));
    ASSERT_TRUE(version.has_value());
    replaceState([&](SyncUiState& s) { s.versions = {*version}; });
    ASSERT_TRUE(waitFor([&] { return page().content() != content; }));
    EXPECT_NE(cardPart("library-card-last-version"), nullptr);
    shoot("library_card_rows_online_en_light");
}

TEST_F(LibraryCardRowsRootTest, TheCardsColoursFollowItsStateAndTheThemeFromTheSharedSheet) {
    startOnline();
    struct Case {
        const char* name;
        AppThemeMode mode;
        bool problem;
        int entry;
        Brightness brightness;
    };
    const Case cases[] = {
        {"online light", AppThemeMode::light, false, 8, Brightness::light},
        {"online dark", AppThemeMode::dark, false, 8, Brightness::dark},
        {"problem dark", AppThemeMode::dark, true, 10, Brightness::dark},
        {"problem light", AppThemeMode::light, true, 10, Brightness::light},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppearanceInputs inputs;
        inputs.mode = c.mode;
        scope().get(themeControllerProvider).apply(inputs);
        settle();
        if (c.problem) {
            replaceState([](SyncUiState& s) { s.hasPermission = false; });
            ASSERT_TRUE(waitFor([&] { return has("library-card-problem"); }));
        }
        const auto expected = AppColors::getPaletteColors(c.entry, c.brightness, false);
        // A state change builds the card again: on a busy machine the new one
        // can still be taking its place when the theme's frame is read.
        EXPECT_TRUE(waitFor([&] { return cardBackground() == rgbOf(expected.first); }))
            << std::hex << cardBackground() << " against " << rgbOf(expected.first);
        auto* titleLabel = dynamic_cast<Gtk::Label*>(cardPart("library-card-title"));
        ASSERT_NE(titleLabel, nullptr);
        const Gdk::RGBA ink = titleLabel->get_style_context()->get_color(titleLabel->get_state_flags());
        const auto rgb = (std::uint32_t(ink.get_red_u() >> 8) << 16) | (std::uint32_t(ink.get_green_u() >> 8) << 8) |
                         std::uint32_t(ink.get_blue_u() >> 8);
        EXPECT_EQ(rgb, rgbOf(expected.second));
    }
    shoot("library_card_rows_problem_en_light");
}

}  // namespace
}  // namespace bramet::settings_test
