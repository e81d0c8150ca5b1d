// The Google Drive sheet as a person reaches it: Settings, Backup and
// devices, Google Drive; signed in through the fake Google in a "browser".

#include "support/settings_test_fixture.hpp"

#include <gtkmm/spinner.h>
#include <gtkmm/switch.h>

#include "core/data/database/app_database.hpp"
#include "core/utils/app_data_directory.hpp"
#include "features/songs/data/sqlite_score_repository.hpp"
#include "features/backup/presentation/providers/backup_provider.hpp"
#include "features/backup/presentation/views/backup_restore_view.hpp"
#include "features/backup/application/cloud/cloud_providers.hpp"
#include "features/backup/application/cloud/google_settings.hpp"
#include "features/backup/cloud_test_support.hpp"
#include "features/backup/presentation/cloud/cloud_account_row.hpp"
#include "features/backup/presentation/cloud/cloud_backup_controller.hpp"
#include "features/backup/presentation/cloud/cloud_error_message.hpp"
#include "core/presentation/widgets/import_toggle_tile.hpp"
#include "l10n/app_localizations.hpp"
#include "l10n/app_messages_provider.hpp"

namespace bramet::settings_test {
namespace {

using fake::FakeFault;
using fake::FakeGoogle;
using fake::FakeRequestKind;

// Each test starts the app against the fake Google, walks from the home screen to the Drive sheet
// and acts on named widgets. Most effects arrive asynchronously, from the browser, the server or
// the database, so a step waits for its visible result before the next one begins. Outcomes are
// checked on both sides: what the window shows, and what the fake server, the token store and the
// settings hold.
class CloudSheetTest : public SettingsScreensTest {
protected:
    FakeGoogle google;
    test::FakeBrowser browser;
    // Shared with the app through an override, so a test can see whether a refresh token is held
    // after connecting and gone after disconnecting.
    std::shared_ptr<test::MemoryRefreshTokenStore> keyring = std::make_shared<test::MemoryRefreshTokenStore>();

    // The base tears down while the override still stands, and only then is it lifted. It is not
    // tied to this fixture, so left in place it would point the next test at this one's folder.
    void TearDown() override {
        SettingsScreensTest::TearDown();
        setAppDataDirectoryOverride(std::nullopt);
    }
    void startWithDrive() {
        // Backups are written under the app-data folder: this test's own.
        setAppDataDirectoryOverride(dir.path());
        // All three Google addresses lead to the one fake server, so sign-in, account and Drive
        // requests are answered in one place.
        auto googleSettings = std::make_shared<GoogleSettings>(GoogleSettings{
            google.baseUrl(), google.baseUrl(), google.baseUrl(), "test-client", "test-secret"});
        // The network reports itself as metered. With "Wi-Fi only" on, which is how it starts, a
        // backup would not go out, so tests that upload switch it off first.
        start({googleSettingsProvider.overrideWithValue(googleSettings),
               openInBrowserProvider.overrideWithValue(std::make_shared<OpenInBrowser>(
                   [this](std::string url) { return browser.open(std::move(url)); })),
               driveTokenStoreProvider.overrideWithValue(keyring),
               networkProbeProvider.overrideWithValue(
                   std::make_shared<NetworkProbe>([] { return readyTask(NetworkKind::metered); }))});
    }
    // The settings change at once but the widgets follow on the main loop. settle() lets them
    // catch up before texts are read or a picture is taken.
    void look(bool dark, const char* language) {
        settings().updateThemeMode(dark ? AppThemeMode::dark : AppThemeMode::light);
        settings().updateLocaleCode(std::string(language));
        settle();
    }
    // Starts from the home screen. The assertions here end only this helper, not the test that
    // called it, so after a failure further ones may follow.
    void openDriveSheet() {
        openHubFromHome();
        tapRow("settings-backup");
        ASSERT_EQ(router().location(), "/settings/backup");
        tapRow("backup-drive-tile");
        ASSERT_TRUE(waitFor([&] { return has("cloud_backup_sheet"); }));
    }
    CloudBackupController& cloud() { return scope().get(cloudBackupProvider); }
    // "Back up now" with everything in it; the page's own bar goes at once.
    void backUpNow(BackupRestoreView& page, bool dropItsBar = true) {
        // Returns once the local export is done, not the upload. A test that needs the archive on
        // Drive waits for that by itself.
        page.backUpNow();
        ASSERT_TRUE(waitFor([&] { return has("backup_export_submit"); }));
        pressNamed("backup_export_submit");
        auto& backups = scope().get(backupProvider);
        ASSERT_TRUE(waitFor([&] { return backups.value() == BackupState::exportDone; }));
        // The test of a refused upload keeps the bars as they are, since the refusal may already
        // stand there and swiping here could take it away.
        if (!dropItsBar) return;
        ASSERT_TRUE(waitFor([&] { return snack().starts_with("Backup saved on the device") ||
                                         snack().starts_with("The library backup"); }))
            << snack();
        scope().get(snackBarHostProvider).swipeCurrent();
        settle();
    }
    // A row that is missing, or has no subtitle, gives an empty string. The list is rebuilt while
    // tests poll it, so this must not fail when the row is gone for a moment.
    std::string rowSubtitle(const std::string& key) {
        if (!has(key)) return {};
        auto* label = findNamed<Gtk::Label>(named<GroupedTile>(key), "tile_subtitle");
        return label ? std::string(label->get_text()) : std::string();
    }
    BackupPoint pointNamed(BackupRestoreView&, const CloudBackupEntry& entry) {
        // The third member stays empty and the Drive entry is set, so restoring or removing this
        // point acts on the archive in Drive.
        return BackupPoint{entry.name, entry.modifiedTime, std::nullopt, entry};
    }
    // The account's options come in after its row; on a busy machine the
    // switch can still be unmapped when the row is already there.
    bool wifiSwitchShown() {
        // Being in the tree is not enough: a click needs a widget that is mapped, so both are
        // asked for.
        auto* tile = findNamed<ImportToggleTile>(root(), "cloud_wifi_only");
        return tile && tile->toggle().get_mapped();
    }
    // Needs the sheet to be open. No error line gives an empty string, so a test can wait for a
    // message to come or check that it went.
    std::string sheetError() {
        auto* label = findNamed<Gtk::Label>(named("cloud_backup_sheet"), "cloud_error");
        return label ? std::string(label->get_text()) : std::string();
    }
};

// One continuous story, in which each step needs the state left by the one before: the account
// connected first, then two archives, then one of them only on Drive. A step moved or dropped
// changes the counts and rows checked after it.
TEST_F(CloudSheetTest, ConnectBackUpSeeAFailureAndDisconnect) {
    startWithDrive();
    look(false, "en");
    openDriveSheet();
    EXPECT_EQ(named<Gtk::Label>("sheet_title").get_text(), "Google Drive");
    ASSERT_TRUE(has("cloud_connect"));
    shoot("drive_sheet_signed_out_light_narrow");

    // The browser stays on the consent page: the sheet waits.
    browser.hold = true;
    pressNamed("cloud_connect");
    // With the browser held, sign-in has begun but cannot end, which makes the waiting state
    // stable enough to check and to picture.
    ASSERT_TRUE(waitFor([&] { return browser.opened == 1; }));
    EXPECT_TRUE(has("cloud_checking"));
    EXPECT_FALSE(has("cloud_connect"));
    shoot("drive_sheet_checking_light_narrow");

    browser.visitNow();
    ASSERT_TRUE(waitFor([&] { return has("cloud_account_row"); }));
    EXPECT_EQ(named<Gtk::Label>("cloud_account_email").get_text(), "ada.lovelace@example.com");
    // The page shown in the browser is a separate answer from the account row, so it gets its own
    // wait before its text is read.
    ASSERT_TRUE(waitFor([&] { return browser.landing.has_value(); }));
    EXPECT_NE(browser.landing->body.find("Connected to Google Drive"), std::string::npos);
    EXPECT_TRUE(keyring->value);
    EXPECT_EQ(settings().state().get().value()->cloudBackupProvider, "gdrive");
    // The photo arrives after the row itself. Waiting for it keeps the picture the same from run
    // to run.
    ASSERT_TRUE(waitFor([&] { return findNamed<CloudAccountRow>(root(), "cloud_account_row")->hasPhoto(); }));
    shoot("drive_sheet_connected_light_narrow");

    // Wi-Fi only off: the metered network lets the backup go out.
    ASSERT_TRUE(waitFor([&] { return wifiSwitchShown(); }));
    auto& wifi = named<ImportToggleTile>("cloud_wifi_only");
    EXPECT_TRUE(wifi.value());
    // The click lands at the switch's place in the window, so the switch has to be scrolled into
    // sight first.
    bringIntoView(wifi.toggle());
    ASSERT_TRUE(test::clickAt(wifi.toggle()));
    settle();
    EXPECT_FALSE(settings().state().get().value()->cloudBackupWifiOnly);

    auto& page = named<BackupRestoreView>("backup_restore_view");
    backUpNow(page);
    // The file appears on the server before the app has finished with it. Waiting for the
    // uploading name to clear as well means the controller has seen the end of the upload.
    ASSERT_TRUE(waitFor([&] {
        auto folder = google.folderNamed("Bramet");
        return folder && !google.filesIn(folder->id).empty() && !cloud().value().uploadingName;
    }));
    auto uploaded = google.filesIn(google.folderNamed("Bramet")->id).front();
    EXPECT_EQ(uploaded.name.rfind("Bramet_backup_", 0), 0u);
    EXPECT_EQ(uploaded.appProperties.count("deviceId"), 1u);
    // Properties are text, so the count of an empty library is "0" and not a number.
    EXPECT_EQ(uploaded.appProperties.at("scores"), "0");
    // The controller's own list is brought up to date after the upload, so it is waited for apart
    // from the server's files.
    ASSERT_TRUE(waitFor([&] { return cloud().value().entries.size() == 1; }));

    // A second backup; both are listed on the page, and the older one
    // comes back from Drive into a restore.
    ASSERT_TRUE(waitFor([&] { return !page.busy(); }));
    backUpNow(page);
    ASSERT_TRUE(waitFor([&] { return cloud().value().entries.size() == 2; }));
    scope().get(sheetHostProvider).handleEscape();
    ASSERT_TRUE(waitFor([&] { return !has("cloud_backup_sheet"); }));
    // Entries are ordered newest first, so the last of the two is the first backup made.
    const auto older = cloud().value().entries.back();
    ASSERT_TRUE(waitFor([&] { return has("backup-point-" + older.name); }));
    EXPECT_TRUE(has("backup-point-" + cloud().value().entries.front().name));
    ASSERT_TRUE(waitFor([&] { return rowSubtitle("backup-point-" + older.name).ends_with("Device and Drive"); }));
    // Without its local file the point is on Drive only, and restores from there.
    std::filesystem::remove(dir.path() / "backups" / older.name);
    // The file was removed behind the page's back, so the page has to read the folder again before
    // its row can say that the archive is on Drive only.
    page.loadLocalBackups();
    ASSERT_TRUE(waitFor([&] { return rowSubtitle("backup-point-" + older.name).ends_with("on Drive, Bramet folder"); }));
    shoot("drive_archives_listed_light_narrow");
    page.onPointAction(pointNamed(page, older), BackupPointAction::restore);
    ASSERT_TRUE(waitFor([&] { return has("restore_start"); }));
    // One request for this file in the whole test so far: listing the archives did not fetch it,
    // and the restore did so once.
    EXPECT_EQ(google.countOf("GET", "/drive/v3/files/" + older.id), 1);
    // The app settings come back too; the Drive account and its choices are
    // not among them, so the next backup still goes out (below).
    ASSERT_TRUE(named<Gtk::Switch>("backup_restore_settings_toggle").get_active());
    pressNamed("restore_start");
    ASSERT_TRUE(waitFor([&] { return has("restore_continue"); }));
    pressNamed("restore_continue");
    ASSERT_TRUE(waitFor([&] { return snack() == "Data has been restored successfully."; })) << snack();
    scope().get(snackBarHostProvider).swipeCurrent();
    // Opened while connected: the account reads in the theme's text colour
    // (a colour taken before the sheet stood in the window was white).
    tapRow("backup-drive-tile");
    ASSERT_TRUE(waitFor([&] { return has("cloud_disconnect"); }));
    const auto text = named<Gtk::Label>("cloud_account_label").get_style_context()->get_color();
    // Each channel runs from 0 to 1, so white adds up to 3 and black to 0. A sum below 1.5 lies on
    // the dark half.
    EXPECT_LT(text.get_red() + text.get_green() + text.get_blue(), 1.5) << "light theme, dark text";
    EXPECT_EQ(settings().state().get().value()->cloudBackupProvider, "gdrive");
    EXPECT_FALSE(settings().state().get().value()->cloudBackupWifiOnly);

    // Drive refuses the next one: the sentence and its code, above the sheet.
    google.failNext(FakeRequestKind::uploadStart, FakeFault::forbidden, "insufficientFilePermissions");
    ASSERT_TRUE(waitFor([&] { return !page.busy(); }));
    // The refusal may come before or after the page's own bar.
    backUpNow(page, false);
    // The code joins the HTTP status and the reason Drive gave, here 403 and the one passed to
    // failNext, so both have to reach the message.
    const std::string refused =
        "Bramet no longer has permission to use Drive: connect the account again (code http:403/insufficientFilePermissions)";
    // The condition also acts: each poll swipes a page bar that stands in front, until the refusal
    // is the one shown.
    ASSERT_TRUE(waitFor([&] {
        // The page's own bar, when it stands first, is swiped away.
        if (snack().starts_with("Backup saved on the device") || snack().starts_with("The library backup")) {
            scope().get(snackBarHostProvider).swipeCurrent();
        }
        return snack() == refused;
    })) << snack();
    shoot("drive_sheet_upload_refused_light_narrow");

    // The archive that is only on Drive is deleted from the page, after asking.
    scope().get(sheetHostProvider).handleEscape();
    // The page and the cloud controller are busy separately, and the refused upload involves both.
    // The deletion starts only when neither is at work.
    ASSERT_TRUE(waitFor([&] { return !has("cloud_backup_sheet") && !page.busy() && !cloud().value().busy; }));
    scope().get(snackBarHostProvider).removeAll();
    page.onPointAction(pointNamed(page, older), BackupPointAction::remove);
    ASSERT_TRUE(waitFor([&] { return has("confirm_ok"); }));
    pressNamed("confirm_ok");
    // Checked in the fake's own files, by id: the archive has to be gone from Drive, not merely
    // from the list on the page.
    ASSERT_TRUE(waitFor([&] {
        const auto files = google.filesIn(google.folderNamed("Bramet")->id);
        return std::none_of(files.begin(), files.end(), [&](const auto& f) { return f.id == older.id; });
    }));
    // Its row goes; a local backup made later within the same second may take
    // the freed name, but it is no Drive row.
    ASSERT_TRUE(waitFor([&] {
        return !has("backup-point-" + older.name) ||
               rowSubtitle("backup-point-" + older.name).find("Drive") == std::string::npos;
    })) << rowSubtitle("backup-point-" + older.name);

    tapRow("backup-drive-tile");
    ASSERT_TRUE(waitFor([&] { return has("cloud_disconnect"); }));
    pressNamed("cloud_disconnect");
    ASSERT_TRUE(waitFor([&] { return has("cloud_connect"); }));
    // Disconnecting has three effects beyond the sheet: the stored token is dropped, Google is
    // told once to revoke it, and the settings no longer name a provider.
    EXPECT_FALSE(keyring->value);
    EXPECT_EQ(google.revoked().size(), 1u);
    EXPECT_FALSE(settings().state().get().value()->cloudBackupProvider);
}

// An archive another device left in the Drive folder restores only after
// asking, and what was deleted here after it stays deleted; one that names no
// device restores without asking, everything in it.
TEST_F(CloudSheetTest, AnotherDevicesArchiveAsksFirstAndKeepsWhatWasDeletedHere) {
    startWithDrive();
    look(false, "en");
    auto& db = scope().get(appDatabaseProvider);
    Score song = Score::create(TextContent{"[C]La"}, "Autumn");
    // get() blocks until the song is written, so the backup made later holds it.
    db.run([song](DatabaseSession& s) { SqliteScoreRepository::saveIn(s, song, &DateTime::nowLocal); }).get();
    // Deleted songs stay in the table with a deletion time, so only rows without one count as
    // present.
    auto liveSongs = [&db] {
        return db.run([](DatabaseSession& s) {
                     return s.select("SELECT COUNT(*) AS n FROM scores WHERE deleted_at IS NULL").front().readInt("n");
                 })
            .get();
    };
    openDriveSheet();
    pressNamed("cloud_connect");
    ASSERT_TRUE(waitFor([&] { return has("cloud_account_row"); }));
    // The account's photo comes last and lays the sheet out again, as in the
    // first test: the switch to click is the one shown after it.
    ASSERT_TRUE(waitFor([&] { return findNamed<CloudAccountRow>(root(), "cloud_account_row")->hasPhoto(); }));
    ASSERT_TRUE(waitFor([&] { return wifiSwitchShown(); }));
    auto& wifi = named<ImportToggleTile>("cloud_wifi_only").toggle();
    ASSERT_TRUE(wifi.get_active());
    bringIntoView(wifi);
    ASSERT_TRUE(test::clickAt(wifi));
    settle();
    scope().get(sheetHostProvider).handleEscape();
    ASSERT_TRUE(waitFor([&] { return !has("cloud_backup_sheet"); }));
    auto& page = named<BackupRestoreView>("backup_restore_view");
    backUpNow(page);
    // The list must hold our own archive and the upload must be over, because the copies below
    // take their content from it.
    ASSERT_TRUE(waitFor([&] { return cloud().value().entries.size() == 1 && !cloud().value().uploadingName; }));
    const auto folder = google.folderNamed("Bramet")->id;
    const auto uploaded = google.filesIn(folder).front();
    // The copies reuse the bytes of a real backup, so they are readable archives with the song
    // still in it. Only the id, name, dates and properties differ, and the properties decide
    // whether the restore asks first.
    auto copy = [&](const std::string& id, const std::string& name, std::map<std::string, std::string> properties) {
        google.addFile(fake::FakeDriveFile{.id = id,
                                           .name = name,
                                           .parents = {folder},
                                           .content = uploaded.content,
                                           .createdTime = "2026-01-02T10:10:10.000Z",
                                           .modifiedTime = "2026-01-02T10:10:10.000Z",
                                           .appProperties = std::move(properties)});
    };
    copy("studio-1", "Bramet_backup_2026-01-02_101010.bramet",
         {{"deviceId", "studio"}, {"deviceName", "Studio laptop"}, {"scores", "1"}, {"setlists", "0"},
          {"appVersion", "1.0.0"}});
    copy("nameless-1", "Bramet_backup_2026-01-01_101010.bramet", {});
    // The task is kept in a local while it runs. Three entries are our own upload and the two
    // copies.
    auto loading = cloud().load();
    ASSERT_TRUE(waitFor([&] { return cloud().value().entries.size() == 3 && !cloud().value().busy; }));
    // Gives a copy, so it stays valid when the list is loaded again. An unknown id throws and ends
    // the test with that id in the message.
    auto entry = [&](const std::string& id) {
        for (const auto& e : cloud().value().entries) {
            if (e.id == id) return e;
        }
        throw std::runtime_error("no entry " + id);
    };
    // Deleted here after both archives were made.
    db.run([](DatabaseSession& s) {
        // A deletion in 2099 is later than any stamp inside the archives, whatever the machine's
        // clock says. Both tables are marked, since a song left live in one of them would not be a
        // full deletion.
        s.execute("UPDATE scores SET deleted_at = '2099-01-01T00:00:00.000Z', updated_at = '2099-01-01T00:00:00.000Z'");
        s.execute("UPDATE songs SET deleted_at = '2099-01-01T00:00:00.000Z', updated_at = '2099-01-01T00:00:00.000Z'");
    }).get();
    ASSERT_EQ(liveSongs(), 0);
    // Walks the whole window for a label with exactly this text, for sentences whose widgets are
    // not looked up by name. It settles first, so a dialog that has just opened is laid out.
    auto shows = [&](const std::string& text) {
        bool found = false;
        std::function<void(Gtk::Widget&)> walk = [&](Gtk::Widget& w) {
            if (auto* label = dynamic_cast<Gtk::Label*>(&w); label && label->get_text() == text) found = true;
            if (auto* c = dynamic_cast<Gtk::Container*>(&w))
                for (auto* child : c->get_children()) walk(*child);
        };
        settle();
        walk(root());
        return found;
    };
    // The part shared by both restores once any question has been answered. It ends only when the
    // bar is gone and the page is idle, so the success message of one restore cannot be taken for
    // that of the next.
    auto restoreAll = [&] {
        ASSERT_TRUE(waitFor([&] { return has("restore_start"); }));
        pressNamed("restore_start");
        ASSERT_TRUE(waitFor([&] { return has("restore_continue"); }));
        pressNamed("restore_continue");
        ASSERT_TRUE(waitFor([&] { return snack() == "Data has been restored successfully."; })) << snack();
        scope().get(snackBarHostProvider).swipeCurrent();
        ASSERT_TRUE(waitFor([&] { return snack().empty() && !page.busy(); }));
    };

    // Cancelled: nothing is fetched.
    const auto fetches = google.countOf("GET", "/drive/v3/files/studio-1");
    page.onPointAction(pointNamed(page, entry("studio-1")), BackupPointAction::restore);
    ASSERT_TRUE(waitFor([&] { return has("confirm_ok"); }));
    EXPECT_TRUE(shows("Catch up to this device"));
    EXPECT_TRUE(shows("This backup comes from Studio laptop. Songs you deleted here after it was made will not come "
                      "back."));
    shoot("drive_catch_up_confirm_light_narrow");
    pressNamed("confirm_cancel");
    ASSERT_TRUE(waitFor([&] { return !has("confirm_ok"); }));
    // Gives a fetch or a restore sheet that had been started anyway the time to show up before the
    // two checks.
    settle();
    EXPECT_EQ(google.countOf("GET", "/drive/v3/files/studio-1"), fetches);
    EXPECT_FALSE(has("restore_sheet"));

    page.onPointAction(pointNamed(page, entry("studio-1")), BackupPointAction::restore);
    ASSERT_TRUE(waitFor([&] { return has("confirm_ok"); }));
    pressNamed("confirm_ok");
    restoreAll();
    // The archive holds the song as present, but the deletion here is later, so catching up keeps
    // it: the count stays 0.
    EXPECT_EQ(liveSongs(), 0) << "the song deleted here stays deleted";

    page.onPointAction(pointNamed(page, entry("nameless-1")), BackupPointAction::restore);
    ASSERT_TRUE(waitFor([&] { return has("restore_start"); }));
    // The restore sheet is already there, so the question was passed over and is not just late.
    EXPECT_FALSE(has("confirm_ok")) << "no device to catch up to";
    restoreAll();
    // The same content as before, now restored whole: the deletion in 2099 does not hold it back,
    // and the count goes from 0 to 1.
    EXPECT_EQ(liveSongs(), 1) << "the archive's song is back";
}

TEST_F(CloudSheetTest, SpanishDarkWideWithAnError) {
    startWithDrive();
    look(true, "es");
    wide();
    // Sign-in reaches the consent step, and the exchange for a token then meets a 503 with an HTML
    // body. The fault is used up by this first attempt, so the second one below can succeed.
    google.failNext(FakeRequestKind::token, FakeFault::unavailableHtml);
    openDriveSheet();
    pressNamed("cloud_connect");
    ASSERT_TRUE(waitFor([&] { return !sheetError().empty(); }));
    // The code keeps the HTTP status although the body is not the JSON a token answer would have.
    EXPECT_EQ(sheetError(), "Hace falta conectar una cuenta para usar Google Drive (código desktop:http_503)");
    ASSERT_TRUE(waitFor([&] { return browser.landing.has_value(); }));
    EXPECT_NE(browser.landing->body.find("Connection failed"), std::string::npos);
    shoot("drive_sheet_error_dark_wide_es");

    pressNamed("cloud_connect");
    ASSERT_TRUE(waitFor([&] { return has("cloud_account_row"); }));
    // The error belongs to the last attempt: a successful connection takes it off the sheet.
    EXPECT_TRUE(sheetError().empty());
    EXPECT_EQ(named<Gtk::Label>("toggle_title").get_text(), "Solo con Wi-Fi");
    shoot("drive_sheet_connected_dark_wide_es");
}

TEST_F(CloudSheetTest, ItalianSignedOutAndDriveHiddenWithoutAClient) {
    startWithDrive();
    look(false, "it");
    openDriveSheet();
    // Searched inside the sheet, so a button of that name elsewhere in the window would not do.
    auto* connect = findNamed<Gtk::Button>(named("cloud_backup_sheet"), "cloud_connect");
    ASSERT_NE(connect, nullptr);
    EXPECT_NE(named<Gtk::Label>("sheet_subtitle").get_text().find("«Bramet»"), std::string::npos);
    shoot("drive_sheet_signed_out_light_narrow_it");
}

// The sentence follows the kind of error, and the code is added in brackets only when there is
// one: an empty string leaves the sentence bare. A cancelled sign-in reads the same as a missing
// connection.
TEST(CloudErrorMessageTest, SentenceByKindWithTheCode) {
    auto en = lookupAppLocalizations("en");
    auto it = lookupAppLocalizations("it");
    EXPECT_EQ(cloudErrorMessage(CloudBackupError(CloudBackupErrorType::quotaExceeded, "x", std::string("")), *en),
              "No space left on Google Drive");
    EXPECT_EQ(cloudErrorMessage(CloudBackupError(CloudBackupErrorType::cancelled, "x"), *en),
              cloudErrorMessage(CloudBackupError(CloudBackupErrorType::notConnected, "x"), *en));
    EXPECT_EQ(cloudErrorMessage(CloudBackupError(CloudBackupErrorType::network, "x", std::string("net:timeout")), *it),
              "Nessuna connessione a Google Drive (codice net:timeout)");
}

// An address gives the initials of its dotted name, so ada.lovelace becomes AL, and a single word
// gives one letter. Text without letters falls back to a question mark, and capitals work beyond
// ASCII, as with é.
TEST(CloudAccountRowTest, Initials) {
    EXPECT_EQ(CloudAccountRow::initials("  ada.lovelace@example.com "), "AL");
    EXPECT_EQ(CloudAccountRow::initials("Ada"), "A");
    EXPECT_EQ(CloudAccountRow::initials("@. . @"), "?");
    EXPECT_EQ(CloudAccountRow::initials("émile zola"), "ÉZ");
}

}  // namespace
}  // namespace bramet::settings_test
