// "Report a problem" on the settings hub, clicked through the X server: in
// a build without a channel to send reports through, the row says so before
// anything is typed and opens no sheet, and the language screen offers no
// translation card; with a channel, the row opens the sheet and the card is
// there. Pictures go to <build>/screenshots/settings_feedback_row_*.png.

#include "support/settings_test_fixture.hpp"

#include "core/presentation/widgets/snack_bar_host.hpp"
#include "support/x_input.hpp"

namespace bramet::settings_test {
namespace {

// Opens the hub by clicks and looks at the feedback row with and without a service behind it;
// aChannel builds the service that the second test hands to start.
class FeedbackHubRowRootTest : public SettingsScreensTest {
protected:
    // Settles before the click as well as after it, so that a relabelled or newly opened page has
    // come to rest before the pointer is aimed.
    void click(Gtk::Widget& widget) {
        settle();
        ASSERT_TRUE(test::clickAt(widget));
        test::flushInput();
        settle();
    }
    // A fatal ASSERT cannot be used in a function that returns a value, so a missing tile is
    // recorded with its key and the throw ends the test.
    Gtk::Widget& rowSurface(const std::string& key) {
        auto* surface = findNamed<Gtk::Widget>(named<GroupedTile>(key), "tile");
        EXPECT_NE(surface, nullptr) << key;
        if (!surface) throw std::runtime_error("no tile surface");
        return *surface;
    }
    void openHub() {
        click(named<Gtk::Button>("home_settings"));
        ASSERT_EQ(router().location(), "/settings");
    }
    // The test that uses this service opens the sheet but never presses Send, so nothing has to
    // answer at its address.
    std::shared_ptr<FeedbackService> aChannel() {
        return std::make_shared<FeedbackService>(
            std::make_shared<HttpFeedbackBackend>(std::make_shared<SoupHttpClient>(), "http://127.0.0.1:9"),
            [] { return std::string("d0000000-0000-4000-8000-000000000004"); }, [] { return DateTime::nowLocal(); });
    }
};

TEST_F(FeedbackHubRowRootTest, WithoutAChannelTheRowSaysSoAndOpensNothing) {
    struct Case {
        const char* language;
        AppThemeMode mode;
        const char* subtitle;
    };
    // The same sentence is expected twice per language: as the row's subtitle, and in the bar that
    // appears when the row is pressed.
    const Case cases[] = {
        {"en", AppThemeMode::light, "The reporting channel is not available in this build."},
        {"es", AppThemeMode::dark, "El canal de avisos no está disponible en esta versión."},
        {"it", AppThemeMode::light, "Il canale delle segnalazioni non è disponibile in questa versione."},
    };
    start();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        settings().updateThemeMode(c.mode);
        settings().updateLocaleCode(std::string(c.language));
        settle();
        openHub();
        EXPECT_EQ(rowText("settings-feedback", "tile_subtitle"), c.subtitle);
        EXPECT_FALSE(named<GroupedTile>("settings-feedback").hasChevron());
        shoot(std::string("feedback_row_unavailable_") + c.language);
        click(rowSurface("settings-feedback"));
        EXPECT_FALSE(has("feedback_sheet")) << "nothing to write into that cannot be sent";
        EXPECT_FALSE(scope().get(sheetHostProvider).hasOpenSheet());
        EXPECT_EQ(snack(), c.subtitle) << "pressed, the row says it once more";
        // Clears the bar so that the next language's snack() check cannot read this one's text.
        scope().get(snackBarHostProvider).removeAll();

        click(*findNamed<Gtk::Button>(named<GroupedTile>("settings-language"), "tile"));
        ASSERT_TRUE(has("settings_language_view"));
        EXPECT_FALSE(has("translation_help")) << "no card that leads to a sheet that cannot send";
        // openHub presses a button of the home screen, so each case has to end back at the home
        // route.
        router().go("/");
        settle();
    }
}

TEST_F(FeedbackHubRowRootTest, WithAChannelTheRowOpensTheSheet) {
    start({feedbackServiceProvider.overrideWithValue(aChannel())});
    openHub();
    EXPECT_EQ(rowText("settings-feedback", "tile_subtitle"), "Something broken to tell me about, or an idea to suggest");
    shoot("feedback_row_available_en");
    click(rowSurface("settings-feedback"));
    ASSERT_TRUE(waitFor([&] { return has("feedback_sheet"); }));
    EXPECT_EQ(sheet().kind(), FeedbackKind::bug);
    // The sheet has to be gone before the language row is clicked, since that click goes through
    // the pointer and needs the row uncovered.
    scope().get(sheetHostProvider).handleEscape();
    ASSERT_TRUE(waitFor([&] { return !has("feedback_sheet"); }));
    click(*findNamed<Gtk::Button>(named<GroupedTile>("settings-language"), "tile"));
    EXPECT_TRUE(has("translation_help"));
}

}  // namespace
}  // namespace bramet::settings_test
