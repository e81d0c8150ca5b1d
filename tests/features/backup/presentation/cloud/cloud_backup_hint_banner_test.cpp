// The newer-backup banner on the home screen, from the first window: cloud
// backup connected to the fake Google, whose backup folder holds a newer
// archive of another device. The scheduler's wake on return to the app
// looks; "Not now" and "Sync" act as a person sees them.

#include "support/settings_test_fixture.hpp"

#include "core/data/database/date_time_codec.hpp"
#include "core/layout/scaffold_with_nav_bar.hpp"
#include "core/presentation/app_lifecycle.hpp"
#include "core/router/wide_form.hpp"
#include "core/utils/app_data_directory.hpp"
#include "features/backup/application/cloud/cloud_providers.hpp"
#include "features/backup/application/cloud/google_settings.hpp"
#include "features/backup/cloud_test_support.hpp"
#include "features/backup/data/cloud/drive_api_client.hpp"
#include "features/backup/presentation/cloud/cloud_backup_hint_banner.hpp"
#include "features/backup/presentation/cloud/cloud_backup_hint_controller.hpp"

namespace bramet::settings_test {
namespace {

using fake::FakeDriveFile;
using fake::FakeGoogle;
using std::chrono::hours;

class CloudHintBannerTest : public SettingsScreensTest {
protected:
    FakeGoogle google;
    test::FakeBrowser browser;
    std::shared_ptr<test::MemoryRefreshTokenStore> keyring = std::make_shared<test::MemoryRefreshTokenStore>();
    // Two days after the fake Drive's first stamp.
    DateTime now = DateTime::local(std::chrono::sys_days(std::chrono::year(2026) / 1 / 3) + hours(9));
    std::string folderId;

    void TearDown() override {
        SettingsScreensTest::TearDown();
        setAppDataDirectoryOverride(std::nullopt);
    }
    void startConnected() {
        setAppDataDirectoryOverride(dir.path());
        keyring->value = google.issueRefreshToken();
        FakeDriveFile folder;
        folder.name = "Bramet";
        folder.mimeType = DriveApiClient::kFolderMimeType;
        folderId = google.addFile(folder).id;
        // Already in Drive: whichever wake looks first finds it.
        addArchive("Bramet_backup_phone.bramet", "dev-phone", "  Marta's phone\n");
        auto googleSettings = std::make_shared<GoogleSettings>(GoogleSettings{
            google.baseUrl(), google.baseUrl(), google.baseUrl(), "test-client", "test-secret"});
        start({googleSettingsProvider.overrideWithValue(googleSettings),
               openInBrowserProvider.overrideWithValue(std::make_shared<OpenInBrowser>(
                   [this](std::string url) { return browser.open(std::move(url)); })),
               driveTokenStoreProvider.overrideWithValue(keyring),
               networkProbeProvider.overrideWithValue(
                   std::make_shared<NetworkProbe>([] { return readyTask(NetworkKind::wifi); })),
               cloudBackupHintProvider.overrideWith([this](ProviderScope& s) {
                   return std::make_shared<CloudBackupHintController>(s, [this] { return now; });
               })});
        settings().setCloudBackupEnabled(true, "gdrive");
        settle();
    }
    void addArchive(const std::string& name, const std::string& device, const std::string& deviceName) {
        FakeDriveFile file;
        file.name = name;
        file.parents = {folderId};
        file.appProperties = {{"deviceId", device}, {"deviceName", deviceName}, {"scores", "12"}};
        google.addFile(file);
    }
    // Back from being iconified: the scheduler wakes and the hint looks. The
    // look is done once it is recorded at the fake clock's time (the start's
    // own wake may be the one that made it, when it came after the connection;
    // a return while a wake still runs is followed by one more).
    void returnToApp() {
        auto& lifecycle = scope().get(appLifecycleProvider);
        lifecycle.iconifiedChanged(true);
        lifecycle.iconifiedChanged(false);
        lifecycle.focusChanged(true);
        ASSERT_TRUE(waitFor([&] { return settings().state().get().value()->cloudBackupLastCheck == now; }));
        settle();
    }
    void look(bool dark, const char* language) {
        settings().updateThemeMode(dark ? AppThemeMode::dark : AppThemeMode::light);
        settings().updateLocaleCode(std::string(language));
        settle();
    }
    Gtk::Widget& banner() { return named<Gtk::Widget>("home_backup_hint"); }
    // The gap between the banner's bottom edge and the home body's.
    int bottomGap() {
        auto& body = named<Gtk::Widget>("home_body");
        int x = 0, y = 0;
        banner().translate_coordinates(body, 0, banner().get_allocated_height(), x, y);
        return body.get_allocated_height() - y;
    }
    // The home builds the banner with the first hint: none is not shown.
    bool shown() { return has("home_backup_hint") && banner().get_visible() && banner().get_mapped(); }
    std::string text(const std::string& key) { return named<Gtk::Label>(key).get_text(); }
};

TEST_F(CloudHintBannerTest, ANewerBackupOfAnotherDeviceIsOfferedUntilNotNowAndSyncOpensTheBackupPage) {
    startConnected();
    look(false, "en");
    returnToApp();
    ASSERT_TRUE(waitFor([&] { return shown(); }));
    EXPECT_EQ(text("cloud_hint_title"), "Marta's phone has a newer backup");
    EXPECT_EQ(text("cloud_hint_body"), "From Jan 1, 2026. You can bring this device in line, or leave it.");
    EXPECT_EQ(named<Gtk::Button>("cloud_hint_dismiss").get_label(), "Not now");
    EXPECT_EQ(named<Gtk::Button>("cloud_hint_sync").get_label(), "Sync");
    // Pinned to the bottom, just over the shell's fade under its tab bar.
    EXPECT_TRUE(waitFor([&] { return bottomGap() == ScaffoldWithNavBar::kFadeHeight; })) << bottomGap();
    shoot("cloud_hint_light_en_narrow");

    look(true, "es");
    EXPECT_EQ(text("cloud_hint_title"), "Marta's phone tiene una copia más reciente");
    EXPECT_EQ(named<Gtk::Button>("cloud_hint_dismiss").get_label(), "Ahora no");
    shoot("cloud_hint_dark_es_narrow");

    wide();
    look(false, "it");
    ASSERT_TRUE(waitFor([&] { return scope().get(wideLayoutProvider).get(); }));
    settle();
    EXPECT_EQ(text("cloud_hint_title"), "Marta's phone ha un backup più recente");
    EXPECT_EQ(named<Gtk::Button>("cloud_hint_sync").get_label(), "Sincronizza");
    EXPECT_TRUE(waitFor([&] { return bottomGap() == ScaffoldWithNavBar::kFadeHeight; })) << bottomGap();
    shoot("cloud_hint_light_it_wide");
    look(true, "en");
    shoot("cloud_hint_dark_en_wide");
    // The desktop's dark preference outlives this test's app: leave it light.
    look(false, "en");

    // Not now: gone, and that archive is not offered again.
    pressNamed("cloud_hint_dismiss");
    EXPECT_FALSE(shown());
    now = DateTime::local(now.instant() + hours(6));
    returnToApp();
    EXPECT_FALSE(shown());

    // A newer one comes at the next look; Sync opens the backup page.
    addArchive("Bramet_backup_tablet.bramet", "dev-tablet", "Studio tablet");
    now = DateTime::local(now.instant() + hours(6));
    returnToApp();
    ASSERT_TRUE(waitFor([&] { return shown(); }));
    EXPECT_EQ(text("cloud_hint_title"), "Studio tablet has a newer backup");
    pressNamed("cloud_hint_sync");
    EXPECT_EQ(router().location(), "/settings/backup");
    EXPECT_FALSE(scope().get(cloudBackupHintProvider).value().entry.has_value());
}

}  // namespace
}  // namespace bramet::settings_test
