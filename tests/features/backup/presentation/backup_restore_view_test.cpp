// The Backup and devices page from the first window: reached from the
// settings hub, it lists the backups on this device and "Back up now" writes
// one, in three languages and in light and dark.

#include "features/settings/presentation/settings_test_fixture.hpp"

#include <fstream>

#include "core/data/database/app_database.hpp"
#include "features/backup/application/backup_service_provider.hpp"
#include "features/backup/data/services/zip_backup_service.hpp"
#include "features/backup/presentation/views/backup_restore_view.hpp"

namespace bramet::settings_test {
namespace {

class BackupPageTest : public SettingsScreensTest {
protected:
    void startWithBackups() {
        auto folder = dir.path();
        start({backupServiceProvider.overrideWith([folder](ProviderScope& scope) {
            return std::make_shared<ZipBackupService>(
                scope.get(appDatabaseProvider),
                ZipBackupServiceOptions{.appDataFolder = folder, .temporaryFolder = folder / "tmp"});
        })});
    }
    void openPage() {
        openHubFromHome();
        tapRow("settings-backup");
        ASSERT_EQ(router().location(), "/settings/backup");
        ASSERT_TRUE(waitFor([&] { return has("backup-empty") || has("backup-save-file-tile"); }));
    }
    BackupRestoreView& page() { return named<BackupRestoreView>("backup_restore_view"); }
    std::string tileText(const std::string& key, const std::string& part) { return rowText(key, part); }
};

TEST_F(BackupPageTest, BackUpNowWritesABackupThatTheListShows) {
    startWithBackups();
    openPage();
    auto* placeholder = findNamed<Gtk::Widget>(root(), "placeholder_page");
    EXPECT_FALSE(placeholder && placeholder->get_mapped()) << "the page, not its stand-in";
    EXPECT_EQ(title(), "Backup and devices");
    ASSERT_TRUE(waitFor([&] { return has("backup-empty"); }));
    EXPECT_EQ(tileText("backup-empty", "tile_title"), "No backups yet");
    shoot("backup_empty_narrow");

    tapRow("backup-save-file-tile");
    EXPECT_TRUE(page().busy());
    ASSERT_TRUE(waitFor([&] { return !page().busy() && page().backups().size() == 1; }));
    EXPECT_EQ(snack(), "Backup saved");
    const auto& backup = page().backups().front();
    EXPECT_TRUE(std::filesystem::exists(backup.path));
    EXPECT_EQ(backup.path.parent_path(), dir.path() / "backups");
    ASSERT_TRUE(waitFor([&] { return has("backup-local-" + backup.stamp); }));
    EXPECT_FALSE(has("backup-empty"));
    EXPECT_EQ(tileText("backup-local-" + backup.stamp, "tile_subtitle"), "0 songs · 0 setlists · settings");
    shoot("backup_listed_narrow_light");

    settings().updateThemeMode(AppThemeMode::dark);
    wide();
    shoot("backup_listed_wide_dark");
}

TEST_F(BackupPageTest, TheTextsFollowTheLanguageAndAFailureIsShown) {
    startWithBackups();
    // "backups" is a file: the export cannot make its folder.
    std::ofstream(dir.path() / "backups") << "in the way";
    settings().updateLocaleCode(std::string("es"));
    openPage();
    EXPECT_EQ(title(), "Copias y dispositivos");
    EXPECT_EQ(tileText("backup-save-file-tile", "tile_title"), "Hacer una copia ahora");
    ASSERT_TRUE(waitFor([&] { return has("backup-empty"); }));
    EXPECT_EQ(tileText("backup-empty", "tile_title"), "Aún no hay copias");
    shoot("backup_es_narrow");
    tapRow("backup-save-file-tile");
    ASSERT_TRUE(waitFor([&] { return !page().busy(); }));
    EXPECT_TRUE(snack().starts_with("La copia ha fallado: ")) << snack();

    settings().updateLocaleCode(std::string("it"));
    settle();
    EXPECT_EQ(title(), "Backup e dispositivi");
    EXPECT_EQ(tileText("backup-save-file-tile", "tile_title"), "Fai un backup ora");
    settings().updateThemeMode(AppThemeMode::dark);
    shoot("backup_it_narrow_dark");
}

TEST(BackupStampTextTest, StampsReadAsDateAndTime) {
    EXPECT_EQ(backupStampText("2026-03-07_090503"), "2026-03-07 09:05");
    EXPECT_EQ(backupStampText("odd"), "odd");
}

}  // namespace
}  // namespace bramet::settings_test
