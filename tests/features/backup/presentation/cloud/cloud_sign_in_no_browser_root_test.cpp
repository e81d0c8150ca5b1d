// Connecting Google Drive on a computer where no browser opens, pressed
// through the X server: instead of an error, a sheet over the Drive sheet
// shows the sign-in address to copy (selectable, with a copy button) while
// Bramet keeps waiting for Google's answer; opening the address elsewhere
// connects the account and the sheet goes; Cancel stops the wait without an
// error. Google is the loopback fake. Pictures go to
// <build>/screenshots/settings_sign_in_address_*.png.

#include "support/settings_test_fixture.hpp"

#include <gtkmm/entry.h>

#include "core/utils/app_data_directory.hpp"
#include "features/backup/application/cloud/cloud_providers.hpp"
#include "features/backup/application/cloud/google_settings.hpp"
#include "features/backup/cloud_test_support.hpp"
#include "features/backup/presentation/cloud/cloud_backup_controller.hpp"
#include "support/x_input.hpp"

namespace bramet::settings_test {
namespace {

using fake::FakeGoogle;

class CloudSignInNoBrowserRootTest : public SettingsScreensTest {
protected:
    FakeGoogle google;
    // The browser of another computer (or one opened by hand): it follows an
    // address only when the test says so.
    test::FakeBrowser elsewhere;
    int browserAsked = 0;
    std::shared_ptr<test::MemoryRefreshTokenStore> keyring = std::make_shared<test::MemoryRefreshTokenStore>();

    void TearDown() override {
        SettingsScreensTest::TearDown();
        setAppDataDirectoryOverride(std::nullopt);
    }
    void startWithoutABrowser(bool dark, const char* language) {
        setAppDataDirectoryOverride(dir.path());
        auto googleSettings = std::make_shared<GoogleSettings>(GoogleSettings{
            google.baseUrl(), google.baseUrl(), google.baseUrl(), "test-client", "test-secret"});
        start({googleSettingsProvider.overrideWithValue(googleSettings),
               openInBrowserProvider.overrideWithValue(std::make_shared<OpenInBrowser>([this](std::string) {
                   ++browserAsked;
                   return readyTask(false);
               })),
               driveTokenStoreProvider.overrideWithValue(keyring),
               networkProbeProvider.overrideWithValue(
                   std::make_shared<NetworkProbe>([] { return readyTask(NetworkKind::metered); }))});
        settings().updateThemeMode(dark ? AppThemeMode::dark : AppThemeMode::light);
        settings().updateLocaleCode(std::string(language));
        settle();
    }
    CloudBackupController& cloud() { return scope().get(cloudBackupProvider); }
    void press(const std::string& name) {
        ASSERT_TRUE(waitFor([&] {
            auto* widget = findNamed<Gtk::Widget>(root(), name);
            return widget && widget->get_mapped() && widget->get_allocated_width() > 1;
        })) << name;
        settle();
        ASSERT_TRUE(test::clickAt(named<Gtk::Widget>(name)));
        test::flushInput();
        settle();
    }
    void pressTile(const std::string& key) {
        settle();
        ASSERT_TRUE(test::clickAt(*findNamed<Gtk::Button>(named<GroupedTile>(key), "tile")));
        test::flushInput();
        settle();
    }
    // Settings, Backup and devices, Google Drive, Connect: by clicks.
    void connectDrive() {
        press("home_settings");
        pressTile("settings-backup");
        ASSERT_EQ(router().location(), "/settings/backup");
        pressTile("backup-drive-tile");
        press("cloud_connect");
        ASSERT_TRUE(waitFor([&] { return browserAsked == 1 && has("sign_in_address_sheet"); }))
            << "shown: " << snack();
    }
    std::string address() { return named<Gtk::Entry>("sign_in_address").get_text(); }
};

TEST_F(CloudSignInNoBrowserRootTest, TheAddressIsShownToCopyAndOpeningItElsewhereConnects) {
    startWithoutABrowser(false, "en");
    connectDrive();
    EXPECT_TRUE(has("cloud_backup_sheet")) << "the Drive sheet stays under it";
    EXPECT_EQ(scope().get(sheetHostProvider).openCount(), 2u);
    EXPECT_EQ(address().rfind(google.baseUrl() + "/o/oauth2/v2/auth?", 0), 0u) << address();
    EXPECT_NE(address().find("redirect_uri=http%3A%2F%2F127.0.0.1%3A"), std::string::npos) << address();
    EXPECT_FALSE(named<Gtk::Entry>("sign_in_address").get_editable());
    EXPECT_FALSE(has("cloud_error")) << "no browser is no error";
    EXPECT_EQ(snack().find("desktop:browser"), std::string::npos) << snack();
    shoot("sign_in_address_en_light");

    press("sign_in_address_copy");
    EXPECT_EQ(std::string(Gtk::Clipboard::get()->wait_for_text()), address());
    EXPECT_EQ(named<Gtk::Button>("sign_in_address_copy").get_label(), "Copied");

    // The address opened in a browser by hand: Google answers the waiting app.
    elsewhere.visits.push_back(elsewhere.visit(address()));
    ASSERT_TRUE(waitFor([&] { return cloud().value().account.has_value() && !cloud().value().busy; }));
    ASSERT_TRUE(waitFor([&] { return !has("sign_in_address_sheet"); }));
    EXPECT_TRUE(has("cloud_account_row"));
    EXPECT_TRUE(keyring->value.has_value());
    ASSERT_TRUE(waitFor([&] { return elsewhere.landing.has_value(); }));
    EXPECT_NE(elsewhere.landing->body.find("Connected to Google Drive"), std::string::npos);
    shoot("sign_in_address_connected_en_light");
}

TEST_F(CloudSignInNoBrowserRootTest, CancelStopsTheWaitWithoutAnError) {
    struct Case {
        bool dark;
        const char* language;
        const char* title;
        const char* copy;
    };
    const Case cases[] = {
        {true, "es", "Abre esta dirección en un navegador", "Copiar la dirección"},
        {false, "it", "Apri questo indirizzo in un browser", "Copia l'indirizzo"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        browserAsked = 0;
        startWithoutABrowser(c.dark, c.language);
        connectDrive();
        auto* title = findNamed<Gtk::Label>(named("sign_in_address_sheet"), "sheet_title");
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->get_text(), c.title);
        EXPECT_EQ(named<Gtk::Button>("sign_in_address_copy").get_label(), c.copy);
        shoot(std::string("sign_in_address_") + c.language + (c.dark ? "_dark" : "_light"));
        const std::string waited = address();

        press("sign_in_address_cancel");
        ASSERT_TRUE(waitFor([&] { return !has("sign_in_address_sheet") && !cloud().value().busy; }));
        EXPECT_FALSE(cloud().value().account.has_value());
        EXPECT_TRUE(has("cloud_connect")) << "connecting can start again";
        EXPECT_FALSE(has("cloud_error")) << "giving up is no error";
        // Nobody waits on the address any more.
        elsewhere.landing.reset();
        elsewhere.visits.push_back(elsewhere.visit(waited));
        for (int i = 0; i < 20; ++i) settle();
        EXPECT_FALSE(keyring->value.has_value());
        TearDown();
    }
}

}  // namespace
}  // namespace bramet::settings_test
