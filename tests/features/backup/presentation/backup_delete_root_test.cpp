// Deleting a backup from its row's menu on the "Backup and devices" page,
// pressed through the X server as a person presses: when the file cannot be
// removed, the page says so in a sentence, and the row stays.

#include "support/settings_test_fixture.hpp"

#include <fstream>

#include "core/presentation/widgets/snack_bar_host.hpp"
#include "features/backup/application/backup_service_provider.hpp"
#include "features/backup/data/services/zip_backup_service.hpp"
#include "features/backup/presentation/views/backup_restore_view.hpp"
#include "support/x_input.hpp"

namespace bramet::settings_test {
namespace {

namespace fs = std::filesystem;

class BackupDeleteRootTest : public SettingsScreensTest {
protected:
    void startWithOneBackup() {
        auto folder = dir.path();
        start({backupServiceProvider.overrideWith([folder](ProviderScope& scope) {
            return std::make_shared<ZipBackupService>(
                scope.get(appDatabaseProvider),
                ZipBackupServiceOptions{.appDataFolder = folder, .temporaryFolder = folder / "tmp"});
        })});
        archive = scope().get(backupServiceProvider).exportBackup({}).path;
    }
    BackupRestoreView& page() { return named<BackupRestoreView>("backup_restore_view"); }
    // A button in an open pop-up menu, which hangs off the window, not its child.
    Gtk::Button* menuItem(const std::string& name) {
        settle();
        Gtk::Button* hit = nullptr;
        std::function<void(GtkWidget*)> walk = [&](GtkWidget* w) {
            if (hit) return;
            if (GTK_IS_BUTTON(w) && name == gtk_widget_get_name(w) && gtk_widget_get_mapped(w)) {
                hit = Glib::wrap(GTK_BUTTON(w));
                return;
            }
            if (GTK_IS_CONTAINER(w)) {
                gtk_container_forall(
                    GTK_CONTAINER(w),
                    [](GtkWidget* child, gpointer data) { (*static_cast<std::function<void(GtkWidget*)>*>(data))(child); },
                    &walk);
            }
        };
        walk(GTK_WIDGET(window->gobj()));
        return hit;
    }
    void press(Gtk::Widget& widget) {
        settle();
        ASSERT_TRUE(test::clickAt(widget));
        test::flushInput();
        settle();
    }

    std::string archive;
};

TEST_F(BackupDeleteRootTest, AFailedDeleteSaysSoAndTheBackupStays) {
    startWithOneBackup();
    press(named<Gtk::Button>("home_settings"));
    press(*findNamed<Gtk::Button>(named<GroupedTile>("settings-backup"), "tile"));
    ASSERT_EQ(router().location(), "/settings/backup");
    const auto name = fs::path(archive).filename().string();
    ASSERT_TRUE(waitFor([&] { return page().backupsLoaded() && has("backup-point-" + name); }));

    // The file turns into something the app cannot remove (a folder with
    // something in it) between the listing and the delete.
    fs::remove(archive);
    fs::create_directories(fs::path(archive) / "inside");
    std::ofstream(fs::path(archive) / "inside" / "file") << "x";

    press(named<Gtk::Button>("backup-point-menu"));
    auto* remove = menuItem("backup-point-delete");
    ASSERT_NE(remove, nullptr);
    press(*remove);
    ASSERT_TRUE(waitFor([&] { return findNamed<Gtk::Button>(root(), "confirm_ok") != nullptr; }));
    auto& confirm = named<Gtk::Button>("confirm_ok");
    ASSERT_TRUE(waitFor([&] { return confirm.get_mapped() && confirm.get_allocated_width() > 1; }));
    press(confirm);

    const std::string sentence =
        "Error: the backup could not be deleted. Check that its folder can be written to, then try again.";
    ASSERT_TRUE(waitFor([&] { return snack() == sentence; })) << "shown: " << snack();
    EXPECT_TRUE(fs::exists(archive));
    shoot("backup_delete_failed_light");
}

}  // namespace
}  // namespace bramet::settings_test
