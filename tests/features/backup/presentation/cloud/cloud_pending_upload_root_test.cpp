// "Back up now" with Drive connected and no network, pressed through the X
// server: the page says the upload waits for the network, the new row says
// it is not on Drive yet, and once the network monitor tells of a change and
// the network is there, the archive goes up and the row says so.

#include "support/settings_test_fixture.hpp"

#include "core/presentation/widgets/snack_bar_host.hpp"
#include "core/utils/app_data_directory.hpp"
#include "features/backup/presentation/providers/backup_provider.hpp"
#include "features/backup/presentation/views/backup_restore_view.hpp"
#include "features/backup/application/cloud/cloud_providers.hpp"
#include "features/backup/application/cloud/google_settings.hpp"
#include "features/backup/application/cloud/network_changes.hpp"
#include "features/backup/cloud_test_support.hpp"
#include "features/backup/presentation/cloud/cloud_backup_controller.hpp"
#include "support/x_input.hpp"

namespace bramet::settings_test {
namespace {

using fake::FakeGoogle;

// Drives the running app through an offline backup with Google, the browser, the token store and
// the network all replaced by provider overrides. The fixture shares the network kind and the
// change notifier with the app, so the test can alter what the probe answers and announce a change
// as two separate steps. startWithDrive comes first, since the overrides go in when the app
// starts. From there clicks move the page along, while cloud() lets the test read the controller's
// queue and compare it with what the rows say.
class CloudPendingUploadRootTest : public SettingsScreensTest {
protected:
    FakeGoogle google;
    test::FakeBrowser browser;
    std::shared_ptr<test::MemoryRefreshTokenStore> keyring = std::make_shared<test::MemoryRefreshTokenStore>();
    std::shared_ptr<NetworkChanges> networkChanges = std::make_shared<NetworkChanges>();
    // Held by pointer so that writing a new kind here changes the probe's next answer; the write
    // itself announces nothing.
    std::shared_ptr<NetworkKind> network = std::make_shared<NetworkKind>(NetworkKind::none);

    void TearDown() override {
        // The directory override is lifted only after the base teardown, so that teardown still
        // runs against the test's own directory.
        SettingsScreensTest::TearDown();
        setAppDataDirectoryOverride(std::nullopt);
    }
    void startWithDrive() {
        setAppDataDirectoryOverride(dir.path());
        auto googleSettings = std::make_shared<GoogleSettings>(GoogleSettings{
            google.baseUrl(), google.baseUrl(), google.baseUrl(), "test-client", "test-secret"});
        // A local copy lets the probe's lambda capture the pointer by value and share ownership,
        // instead of reaching through the fixture.
        auto kind = network;
        start({googleSettingsProvider.overrideWithValue(googleSettings),
               openInBrowserProvider.overrideWithValue(std::make_shared<OpenInBrowser>(
                   [this](std::string url) { return browser.open(std::move(url)); })),
               driveTokenStoreProvider.overrideWithValue(keyring),
               networkProbeProvider.overrideWithValue(std::make_shared<NetworkProbe>([kind] { return readyTask(*kind); })),
               networkChangesProvider.overrideWithValue(networkChanges)});
    }
    CloudBackupController& cloud() { return scope().get(cloudBackupProvider); }
    void press(Gtk::Widget& widget) {
        settle();
        // A failed assertion here leaves only this helper; the test body carries on after it.
        ASSERT_TRUE(test::clickAt(widget));
        test::flushInput();
        settle();
    }
    void pressTile(const std::string& key) { press(*findNamed<Gtk::Button>(named<GroupedTile>(key), "tile")); }
    std::string rowSubtitle(const std::string& key) {
        // An absent row gives an empty string, so callers can poll while the list is being
        // rebuilt.
        if (!has(key)) return {};
        auto* label = findNamed<Gtk::Label>(named<GroupedTile>(key), "tile_subtitle");
        return label ? std::string(label->get_text()) : std::string();
    }
};

TEST_F(CloudPendingUploadRootTest, AnOfflineUploadWaitsAndGoesUpWhenTheNetworkIsBack) {
    startWithDrive();
    press(named<Gtk::Button>("home_settings"));
    pressTile("settings-backup");
    ASSERT_EQ(router().location(), "/settings/backup");
    // Drive connected, as the Drive sheet does it.
    auto connecting = cloud().connect();
    // The fake browser can follow the address only once the app has handed it over.
    ASSERT_TRUE(waitFor([&] { return browser.opened == 1; }));
    browser.visitNow();
    ASSERT_TRUE(waitFor([&] { return cloud().value().account.has_value() && !cloud().value().busy; }));

    pressTile("backup-save-file-tile");
    ASSERT_TRUE(waitFor([&] { return has("backup_export_submit"); }));
    auto& submit = named<Gtk::Button>("backup_export_submit");
    // Being in the widget tree is not enough for a real click: the button must be mapped and have
    // a width beyond the 1 pixel GTK reports before layout.
    ASSERT_TRUE(waitFor([&] { return submit.get_mapped() && submit.get_allocated_width() > 1; }));
    press(submit);
    ASSERT_TRUE(waitFor([&] { return cloud().value().waitingForNetwork.size() == 1; }))
        << "state " << static_cast<int>(scope().get(backupProvider).value()) << " snack " << snack()
        << " enabled " << settings().state().get().value()->cloudBackupEnabled;
    // Collects each change of the snack text, so a timeout prints the sequence that was shown.
    std::vector<std::string> seen;
    ASSERT_TRUE(waitFor([&] {
        if (seen.empty() || seen.back() != snack()) seen.push_back(snack());
        return snack() == "No network: the backup goes to Drive as soon as the network is back.";
    })) << ::testing::PrintToString(seen);
    // The queue holds a path and the row key uses its last part: "/tmp/a.zip" would give
    // "backup-point-a.zip".
    const auto name = std::filesystem::path(cloud().value().waitingForNetwork.front()).filename().string();
    ASSERT_TRUE(waitFor([&] { return has("backup-point-" + name); }));
    EXPECT_NE(rowSubtitle("backup-point-" + name).find("Not on Drive yet: waits for the network"), std::string::npos)
        << rowSubtitle("backup-point-" + name);
    EXPECT_EQ(rowSubtitle("backup-drive-tile"), "Waiting for the network to upload");
    shoot("backup_page_pending_upload_light");

    // Still no network at the first change; the second brings it.
    networkChanges->emitChanged();
    settle();
    // The probe still answers none, so a change notice alone must not empty the queue.
    EXPECT_EQ(cloud().value().waitingForNetwork.size(), 1u);
    *network = NetworkKind::wifi;
    // Sent after the kind is set, so a probe prompted by this notice already finds wifi.
    networkChanges->emitChanged();
    // An empty queue could also mean a dropped upload; the one Drive entry shows that it arrived.
    ASSERT_TRUE(waitFor([&] { return cloud().value().waitingForNetwork.empty() && cloud().value().entries.size() == 1; }));
    ASSERT_TRUE(waitFor([&] { return rowSubtitle("backup-point-" + name).find("Device and Drive") != std::string::npos; }))
        << rowSubtitle("backup-point-" + name);
    EXPECT_EQ(rowSubtitle("backup-point-" + name).find("Not on Drive yet"), std::string::npos);
    shoot("backup_page_pending_upload_sent_light");
}

}  // namespace
}  // namespace bramet::settings_test
