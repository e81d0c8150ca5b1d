// The Backup and devices page from the first window: reached from the
// settings hub, it lists the backups on this device and "Back up now" writes
// one, in three languages and in light and dark.

#include "features/settings/presentation/settings_test_fixture.hpp"

#include <deque>
#include <fstream>

#include "core/data/database/app_database.hpp"
#include "features/backup/application/backup_service_provider.hpp"
#include "features/backup/data/services/zip_backup_service.hpp"
#include "core/utils/serial_worker.hpp"
#include "features/backup/presentation/views/backup_restore_view.hpp"
#include "features/scores/data/sqlite_score_repository.hpp"
#include "features/setlists/data/sqlite_setlist_repository.hpp"
#include "core/data/database/database_connection.hpp"
#include "core/data/services/file_chooser.hpp"
#include "core/data/services/picked_files.hpp"

namespace bramet::settings_test {
namespace {

// Runs the posted jobs only when the test says, so the page's busy state
// can be seen before the work ends.
class ManualWorker final : public SerialWorker {
public:
    void post(std::function<void()> job) override { jobs.push_back(std::move(job)); }
    void runAll() {
        while (!jobs.empty()) {
            auto job = std::move(jobs.front());
            jobs.pop_front();
            job();
        }
    }
    std::deque<std::function<void()>> jobs;
};

// Answers "open a file" with the path it holds.
class PickingChooser final : public FileChooser {
public:
    void pickFile(const std::vector<std::string>& extensions,
                  std::function<void(std::optional<ChosenFile>)> done) override {
        asked = extensions;
        done(path ? std::optional<ChosenFile>(ChosenFile{"transfer.bramet", path}) : std::nullopt);
    }
    void pickFiles(const std::vector<std::string>&, std::function<void(std::vector<ChosenFile>)> done) override {
        done({});
    }
    void pickFolder(std::function<void(std::optional<std::string>)> done) override { done(std::nullopt); }
    std::optional<std::string> path;
    std::vector<std::string> asked;
};

class BackupPageTest : public SettingsScreensTest {
protected:
    void startWithBackups() {
        auto folder = dir.path();
        start({backupServiceProvider.overrideWith([folder](ProviderScope& scope) {
                   return std::make_shared<ZipBackupService>(
                       scope.get(appDatabaseProvider),
                       ZipBackupServiceOptions{.appDataFolder = folder, .temporaryFolder = folder / "tmp"});
               }),
               backupWorkerProvider.overrideWithValue(std::static_pointer_cast<SerialWorker>(worker)),
               backupFileChooserProvider.overrideWithValue(std::static_pointer_cast<FileChooser>(chooser))});
    }
    // Waits while running the page's jobs.
    bool waitWorking(const std::function<bool()>& condition) {
        return waitFor([&] {
            worker->runAll();
            return condition();
        });
    }
    std::shared_ptr<ManualWorker> worker = std::make_shared<ManualWorker>();
    std::shared_ptr<PickingChooser> chooser = std::make_shared<PickingChooser>();
    void openPage() {
        openHubFromHome();
        tapRow("settings-backup");
        ASSERT_EQ(router().location(), "/settings/backup");
        ASSERT_TRUE(waitWorking([&] { return has("backup-empty") || has("backup-save-file-tile"); }));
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
    ASSERT_TRUE(waitWorking([&] { return has("backup-empty"); }));
    EXPECT_EQ(tileText("backup-empty", "tile_title"), "No backups yet");
    shoot("backup_empty_narrow");

    tapRow("backup-save-file-tile");
    EXPECT_TRUE(page().busy());
    EXPECT_TRUE(has("backup-saving")) << "a spinner while the backup is written";
    EXPECT_EQ(rowText("backup-save-file-tile", "tile_subtitle"), "Backing up…");
    // Checked as it shows: the bar closes by itself after a few seconds.
    ASSERT_TRUE(waitWorking([&] { return snack() == "Backup saved"; })) << snack();
    ASSERT_TRUE(waitWorking([&] { return !page().busy() && page().backups().size() == 1; }));
    const auto& backup = page().backups().front();
    EXPECT_TRUE(std::filesystem::exists(backup.path));
    EXPECT_EQ(backup.path.parent_path(), dir.path() / "backups");
    ASSERT_TRUE(waitWorking([&] { return has("backup-local-" + backup.stamp); }));
    EXPECT_FALSE(has("backup-empty"));
    EXPECT_EQ(tileText("backup-local-" + backup.stamp, "tile_subtitle"), "0 songs · 0 setlists · settings");
    shoot("backup_listed_narrow_light");

    settings().updateThemeMode(AppThemeMode::dark);
    wide();
    shoot("backup_listed_wide_dark");
}

TEST_F(BackupPageTest, ABackupRowRestoresWhatWasDeletedAfterIt) {
    startWithBackups();
    auto& db = scope().get(appDatabaseProvider);
    Score song = Score::create(TextContent{"[C]La"}, "Autumn");
    db.run([song](DatabaseSession& s) { SqliteScoreRepository::saveIn(s, song, &DateTime::nowLocal); }).get();
    openPage();
    tapRow("backup-save-file-tile");
    ASSERT_TRUE(waitWorking([&] { return !page().busy() && page().backups().size() == 1; }));
    auto liveSongs = [&] {
        return db.run([](DatabaseSession& s) {
                     return s.select("SELECT COUNT(*) AS n FROM scores WHERE deleted_at IS NULL").front().readInt("n");
                 })
            .get();
    };
    db.run([](DatabaseSession& s) {
          s.execute("UPDATE scores SET deleted_at = '2026-01-01T00:00:00.000Z'");
          s.execute("UPDATE songs SET deleted_at = '2026-01-01T00:00:00.000Z'");
      }).get();
    ASSERT_EQ(liveSongs(), 0);

    tapRow("backup-local-" + page().backups().front().stamp);
    ASSERT_TRUE(waitWorking([&] { return has("confirm_ok"); }));
    EXPECT_TRUE(has("confirm_cancel"));
    shoot("backup_restore_confirm_narrow");
    named<Gtk::Button>("confirm_ok").clicked();
    ASSERT_TRUE(waitWorking([&] { return snack() == "Backup restored"; })) << snack();
    EXPECT_EQ(liveSongs(), 1);
    EXPECT_FALSE(page().busy());
}

TEST_F(BackupPageTest, ASetlistTransferFileChosenFromDiskJoinsTheLibrary) {
    // The file comes from another library, as from another device.
    test::TempDir other;
    std::string transfer;
    {
        auto db = std::make_unique<AppDatabase>(openDatabaseConnection(other.path()));
        Score song = Score::create(TextContent{"[G]Shared"}, "Traveller");
        auto now = DateTime::nowLocal();
        auto setlist = db->run([song, now](DatabaseSession& s) {
                             SqliteScoreRepository::saveIn(s, song, &DateTime::nowLocal);
                             auto created = SqliteSetlistRepository::createIn(s, "Sunday", {}, now);
                             SqliteSetlistRepository::appendScoreIn(s, created.uuid, song.uuid(), now);
                             return created;
                         }).get();
        ZipBackupService service(*db, {.appDataFolder = other.path(), .temporaryFolder = other.path() / "tmp"});
        transfer = service.exportSetlist(setlist.uuid).path;
    }
    chooser->path = transfer;
    startWithBackups();
    settings().updateLocaleCode(std::string("it"));
    openPage();
    tapRow("backup-restore-file-tile");
    EXPECT_EQ(chooser->asked, (std::vector<std::string>{"bramet", "zip"}));
    ASSERT_TRUE(waitWorking([&] { return has("confirm_ok"); }));
    shoot("backup_transfer_confirm_it");
    named<Gtk::Button>("confirm_ok").clicked();
    ASSERT_TRUE(waitWorking([&] { return snack() == "Scaletta aggiunta"; })) << snack();
    auto& db = scope().get(appDatabaseProvider);
    auto names = db.run([](DatabaseSession& s) { return SqliteSetlistRepository::readSetlists(s); }).get();
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0].name, "Sunday");
    auto items = db.run([uuid = names[0].uuid](DatabaseSession& s) { return SqliteSetlistRepository::readItems(s, uuid); })
                     .get();
    ASSERT_EQ(items.size(), 1u);
    ASSERT_TRUE(items[0].score);
    EXPECT_EQ(items[0].score->title(), "Traveller");
}

TEST_F(BackupPageTest, TheTextsFollowTheLanguageAndAFailureIsShown) {
    startWithBackups();
    // "backups" is a file: the export cannot make its folder.
    std::ofstream(dir.path() / "backups") << "in the way";
    settings().updateLocaleCode(std::string("es"));
    openPage();
    EXPECT_EQ(title(), "Copias y dispositivos");
    EXPECT_EQ(tileText("backup-save-file-tile", "tile_title"), "Hacer una copia ahora");
    ASSERT_TRUE(waitWorking([&] { return has("backup-empty"); }));
    EXPECT_EQ(tileText("backup-empty", "tile_title"), "Aún no hay copias");
    shoot("backup_es_narrow");
    tapRow("backup-save-file-tile");
    ASSERT_TRUE(waitWorking([&] { return snack().starts_with("La copia ha fallado: "); })) << snack();
    EXPECT_FALSE(page().busy());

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
