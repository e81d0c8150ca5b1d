// The Backup and devices page from the first window: reached from the
// settings hub, "Back up now" asks what to include and the new backup is
// listed; a backup restores through the restore sheet; ChordPro export,
// automatic backup, database upkeep (a damaged library too) and the factory
// reset, in three languages and in light and dark; with the library synced,
// the archives on their own "Backup archive" page.

#include "support/settings_test_fixture.hpp"

#include <sqlite3.h>

#include <deque>
#include <fstream>

#include <gtkmm/checkbutton.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/popover.h>
#include <gtkmm/switch.h>

#include "core/data/database/app_database.hpp"
#include "core/data/database/database_connection.hpp"
#include "core/data/services/file_chooser.hpp"
#include "core/data/services/picked_files.hpp"
#include "core/utils/serial_worker.hpp"
#include "features/backup/application/backup_service_provider.hpp"
#include "features/backup/data/services/zip_backup_service.hpp"
#include "features/backup/presentation/providers/backup_provider.hpp"
#include "features/backup/presentation/views/backup_restore_view.hpp"
#include "features/backup/presentation/views/other_backups_view.hpp"
#include "features/backup/application/cloud/cloud_providers.hpp"
#include "features/backup/data/cloud/drive_authenticator.hpp"
#include "features/backup/domain/cloud/cloud_backup_error.hpp"
#include "features/backup/presentation/cloud/cloud_backup_controller.hpp"
#include "features/sync/presentation/sync_controller.hpp"
#include "core/providers/sync_holds_provider.hpp"
#include "features/songs/data/sqlite_score_repository.hpp"
#include "features/setlists/data/sqlite_setlist_repository.hpp"

namespace bramet::settings_test {
namespace {

// Runs the posted jobs only when the test says, so the page's busy state
// can be seen before the work ends.
class ManualWorker final : public SerialWorker {
public:
    // Queues the job and returns at once. Until runAll is called the work has not begun, which is
    // what lets a test look at overlays, busy flags and "Deleting…" labels without racing a
    // thread.
    void post(std::function<void()> job) override { jobs.push_back(std::move(job)); }
    void runAll() {
        // The queue is read again after each job, so a job that posts another one has it run in
        // the same call. The job is moved out and popped before it runs, so the deque is free to
        // grow meanwhile.
        while (!jobs.empty()) {
            auto job = std::move(jobs.front());
            jobs.pop_front();
            job();
        }
    }
    std::deque<std::function<void()>> jobs;
};

// Answers "open a file" with the path it holds, and "save as" with a path
// in its folder.
class PickingChooser final : public FileChooser {
public:
    void pickFile(const std::vector<std::string>& extensions,
                  std::function<void(std::optional<ChosenFile>)> done) override {
        // Keeps the extensions the page asked for, so a test can check the file filter afterwards.
        asked = extensions;
        // The answer comes before pickFile returns, unlike a real dialog. With path set to
        // /tmp/a.bramet the caller gets the name a.bramet and the full path; with path empty it
        // gets nullopt, as if the dialog had been dismissed.
        done(path ? std::optional<ChosenFile>(ChosenFile{std::filesystem::path(*path).filename().string(), path})
                  : std::nullopt);
    }
    void pickFiles(const std::vector<std::string>&, std::function<void(std::vector<ChosenFile>)> done) override {
        done({});
    }
    void pickFolder(std::function<void(std::optional<std::string>)> done) override { done(std::nullopt); }
    void saveFile(const std::string& suggestedName, std::function<void(std::optional<std::string>)> done) override {
        // The name is recorded before the answer is chosen, so a test sees what was suggested even
        // when no saveFolder is set and the save counts as dismissed. Each call adds an entry, so
        // the size also tells how often the page asked.
        suggested.push_back(suggestedName);
        done(saveFolder ? std::optional<std::string>((*saveFolder / suggestedName).string()) : std::nullopt);
    }
    std::optional<std::string> path;
    std::vector<std::string> asked;
    std::vector<std::string> suggested;
    std::optional<std::filesystem::path> saveFolder;
};

// The backup sign-in as the "Backup archive" page sees it: not signed in;
// each sign-in takes the next answer (none: the user accepts; a code: Drive
// refuses with it).
class ScriptedSignIn final : public DriveAuthenticator {
public:
    // Hands out a fixed token whatever signedIn says; the tests here steer the sign-in through
    // isAuthorized and authorize.
    Task<std::string> accessToken(bool) override { return readyTask(std::string("token")); }
    Task<bool> authorize() override {
        // Counted before the answer is looked at, so a refused attempt counts as well: one refusal
        // followed by one success leaves signIns at 2.
        ++signIns;
        // An empty queue and a queued nullopt both mean that the user accepts. The answer is
        // copied out before pop_front, because the entry at the front is destroyed by it.
        auto answer = answers.empty() ? std::nullopt : answers.front();
        if (!answers.empty()) answers.pop_front();
        if (answer) {
            // The queued string becomes the code of the error, and signedIn keeps its value, so a
            // refusal leaves the account as it was.
            throw CloudBackupError(CloudBackupErrorType::permissionDenied, "rifiutato", *answer);
        }
        signedIn = true;
        co_return true;
    }
    Task<bool> isAuthorized() override {
        // Counts the questions, so that a test can prove the page asked exactly once when it
        // opened.
        ++checks;
        return readyTask(bool(signedIn));
    }
    Task<void> revoke() override { return readyTask(); }
    void forgetToken() override {}

    std::deque<std::optional<std::string>> answers;
    bool signedIn = false;
    int signIns = 0;
    int checks = 0;
};

// Gives the app a sync controller whose state is already loaded and switched on, so the page is
// built in its synced form from the start. The list is returned open, so a test can append further
// overrides. Tests later replace the state on the same controller to switch sync off.
ProviderScope::Overrides librarySynced() {
    ProviderScope::Overrides overrides;
    overrides.push_back(syncControllerProvider.overrideWith([](ProviderScope&) {
        auto sync = std::make_shared<SyncController>();
        sync->replace(SyncUiState{.loaded = true, .enabled = true});
        return sync;
    }));
    return overrides;
}

// Drives the page through real clicks, with a real ZipBackupService and database in the test's own
// folder; just the worker and the file chooser are doubles. The usual order is startWithBackups,
// then songs, then openPage, then backUp. Work posted by the page stands still until waitWorking
// is used, so plain waitFor suits conditions that need no job.
class BackupPageTest : public SettingsScreensTest {
protected:
    void startWithBackups(ProviderScope::Overrides more = {}) {
        // Copied, because the lambda below may run long after this function has returned and
        // cannot hold a reference to a local.
        auto folder = dir.path();
        ProviderScope::Overrides overrides{
            backupServiceProvider.overrideWith([folder](ProviderScope& scope) {
                return std::make_shared<ZipBackupService>(
                    scope.get(appDatabaseProvider),
                    ZipBackupServiceOptions{.appDataFolder = folder, .temporaryFolder = folder / "tmp"});
            }),
            backupWorkerProvider.overrideWithValue(std::static_pointer_cast<SerialWorker>(worker)),
            backupFileChooserProvider.overrideWithValue(std::static_pointer_cast<FileChooser>(chooser))};
        // The extra overrides are appended after the fixed ones, and moved, since more is taken by
        // value.
        for (auto& o : more) overrides.push_back(std::move(o));
        start(std::move(overrides));
    }
    // Waits while running the page's jobs.
    bool waitWorking(const std::function<bool()>& condition) {
        // The jobs run first and the condition is read after them, on each round of the wait. Jobs
        // posted as a consequence of earlier ones are therefore picked up on the next round, until
        // the condition holds or the wait gives up.
        return waitFor([&] {
            worker->runAll();
            return condition();
        });
    }
    // Goes the way a user does, from the home screen through the settings hub. The ASSERT macros
    // return from the function they stand in, which is why this and the helpers like it return
    // void.
    void openPage() {
        openHubFromHome();
        tapRow("settings-backup");
        ASSERT_EQ(router().location(), "/settings/backup");
        // The list of backups is read by the worker, so without running jobs here the page would
        // still be loading when the test goes on.
        ASSERT_TRUE(waitWorking([&] { return page().backupsLoaded(); }));
    }
    BackupRestoreView& page() { return named<BackupRestoreView>("backup_restore_view"); }
    BackupController& controller() { return scope().get(backupProvider); }
    void press(const std::string& name) { pressNamed(name); }
    // A switch flipped by a click where it stands, when it is not as wanted.
    void setSwitch(const std::string& name, bool on) {
        auto& toggle = named<Gtk::Switch>(name);
        // Asking for the state the switch already has does no click, so callers can name the state
        // they need without knowing the default.
        if (toggle.get_active() != on) {
            bringIntoView(toggle);
            ASSERT_TRUE(test::clickAt(toggle)) << name;
            settle();
        }
        // The switch is looked up again by name, so the check reads what is on the page once the
        // click has settled.
        ASSERT_EQ(named<Gtk::Switch>(name).get_active(), on) << name;
    }
    // A row with a trailing button is pressed where a person clicks it.
    void tapTile(const std::string& key) {
        auto& row = named<GroupedTile>(key);
        // The inner event box is the part of the row that opens it; clicking there keeps clear of
        // the menu button at the end. Rows without such a box go through tapRow.
        if (auto* box = findNamed<Gtk::EventBox>(row, "tile")) {
            bringIntoView(*box);
            ASSERT_TRUE(test::clickAt(*box)) << key;
            settle();
            return;
        }
        tapRow(key);
    }
    bool sheetOpen() { return scope().get(sheetHostProvider).hasOpenSheet(); }
    // The names in the top sheet, for a failure's message.
    std::string topSheetNames() {
        auto* top = scope().get(sheetHostProvider).topSheet();
        // No open sheet is a normal answer here, as the function is evaluated while a failure
        // message is being put together.
        if (!top) return "no sheet";
        std::string names;
        std::function<void(Gtk::Widget&)> walk = [&](Gtk::Widget& w) {
            const std::string name = w.get_name();
            // GTK reports the class name, such as GtkBox, for a widget that was never named.
            // Leaving those out keeps just the names set by the app.
            if (!name.empty() && !name.starts_with("Gtk")) names += name + " ";
            if (auto* c = dynamic_cast<Gtk::Container*>(&w))
                for (auto* child : c->get_children()) walk(*child);
        };
        walk(*top);
        return std::to_string(scope().get(sheetHostProvider).openCount()) + " open: " + names;
    }
    // A row of an open pop-up menu: menus hang off the window, outside the
    // tree of its child.
    Gtk::Button* menuItem(const std::string& name) {
        settle();
        Gtk::Button* hit = nullptr;
        // A std::function, because the search calls itself for the children. It goes depth first
        // and stops at the first match; the result stays null when nothing matches, so callers
        // must check it before clicking.
        std::function<void(GtkWidget*)> walk = [&](GtkWidget* w) {
            if (hit) return;
            if (GTK_IS_BUTTON(w) && name == gtk_widget_get_name(w) && gtk_widget_get_visible(w)) {
                hit = Glib::wrap(GTK_BUTTON(w));
                return;
            }
            if (GTK_IS_CONTAINER(w)) {
                // forall also visits internal children, and that is how GTK holds the popovers
                // attached to a window; get_children would miss them. The C callback cannot
                // capture, so the address of walk goes through the data pointer. That is sound
                // because the call ends before walk goes out of scope.
                gtk_container_forall(
                    GTK_CONTAINER(w),
                    [](GtkWidget* child, gpointer data) {
                        (*static_cast<std::function<void(GtkWidget*)>*>(data))(child);
                    },
                    &walk);
            }
        };
        walk(GTK_WIDGET(window->gobj()));
        return hit;
    }
    // The open menu as drawn (menus are not in the window's picture).
    void shootMenu(Gtk::Widget& item, const std::string& name) {
        settle();
        // Climbs from the item to the popover around it, so that the picture shows the whole menu
        // and not one row. Without a popover the climb ends at the topmost parent.
        Gtk::Widget* menu = &item;
        while (menu->get_parent() && !dynamic_cast<Gtk::Popover*>(menu)) menu = menu->get_parent();
        // GTK gives a widget a size of 1 by 1 until it is laid out, so a width above 1 together
        // with being mapped means that there is something to draw.
        ASSERT_TRUE(waitFor([&] { return menu->get_allocated_width() > 1 && menu->get_mapped(); }));
        // Pictures go to the screenshots folder under BRAMET_BINARY_DIR, or under the current
        // directory when the variable is not set. The name backup_point_menu_light becomes
        // settings_backup_point_menu_light.png.
        const auto folder = std::filesystem::path(std::getenv("BRAMET_BINARY_DIR") ? std::getenv("BRAMET_BINARY_DIR")
                                                                                   : ".") /
                            "screenshots";
        std::filesystem::create_directories(folder);
        auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, menu->get_allocated_width(),
                                                   menu->get_allocated_height());
        auto cr = Cairo::Context::create(surface);
        // Draws the widget with its own corner at the origin, so a surface of exactly the
        // allocated size holds it all.
        gtk_widget_draw(menu->gobj(), cr->cobj());
        surface->write_to_png((folder / ("settings_" + name + ".png")).string());
    }
    OtherBackupsView& archivePage() { return named<OtherBackupsView>("other_backups_view"); }
    void addSong(const std::string& title) {
        Score song = Score::create(TextContent{"[C]La"}, title);
        // The song is captured by value for the database job, and get() waits for that job, so the
        // song is stored when addSong returns and a backup taken next will contain it.
        scope().get(appDatabaseProvider).run([song](DatabaseSession& s) {
            SqliteScoreRepository::saveIn(s, song, &DateTime::nowLocal);
        }).get();
    }
    std::int64_t liveSongs() {
        return scope()
            .get(appDatabaseProvider)
            .run([](DatabaseSession& s) {
                // Deletion marks a row with deleted_at and leaves it in the table, so the count
                // has to skip marked rows. After a test sets deleted_at on everything this gives 0
                // although the rows remain.
                return s.select("SELECT COUNT(*) AS n FROM scores WHERE deleted_at IS NULL").front().readInt("n");
            })
            .get();
    }
    // Back up now with everything in it, up to the new row.
    void backUp() {
        tapRow("backup-save-file-tile");
        ASSERT_TRUE(has("backup_export_sheet"));
        press("backup_export_submit");
        // The controller reports the end of the export first; the page then reads its folder
        // again, which is further work for the queue. Hence two waits, in this order.
        ASSERT_TRUE(waitWorking([&] { return controller().value() == BackupState::exportDone; }));
        ASSERT_TRUE(waitWorking([&] { return page().localBackups().size() == 1; }));
        // Its bar goes, so the next one shows at once.
        ASSERT_TRUE(waitWorking([&] { return !snack().empty(); }));
        // A bar left standing would satisfy the next wait for a non-empty snack at once, with the
        // text of this backup instead of the step under test.
        scope().get(snackBarHostProvider).swipeCurrent();
        ASSERT_TRUE(waitWorking([&] { return snack().empty(); }));
    }

    // Created with the fixture, before the app starts, so a test can set chooser->path or
    // saveFolder ahead of startWithBackups. The app gets the same objects, not copies.
    std::shared_ptr<ManualWorker> worker = std::make_shared<ManualWorker>();
    std::shared_ptr<PickingChooser> chooser = std::make_shared<PickingChooser>();
};

TEST_F(BackupPageTest, BackUpNowAsksWhatToIncludeThenListsTheNewBackup) {
    startWithBackups();
    openPage();
    auto* placeholder = findNamed<Gtk::Widget>(root(), "placeholder_page");
    EXPECT_FALSE(placeholder && placeholder->get_mapped()) << "the page, not its stand-in";
    EXPECT_EQ(title(), "Backup and devices");
    EXPECT_TRUE(has("backup-points-empty"));
    EXPECT_EQ(rowText("backup-auto-tile", "tile_subtitle"), "Automatic backup is off");
    EXPECT_FALSE(has("backup-drive-tile")) << "Drive is not available here";
    shoot("backup_page_narrow_light");

    // Dismissing the sheet starts nothing.
    tapRow("backup-save-file-tile");
    ASSERT_TRUE(has("backup_export_sheet"));
    // Esc is the dismissal here. The controller has to be idle afterwards, which shows that
    // opening the sheet alone does not begin an export.
    scope().get(sheetHostProvider).handleEscape();
    ASSERT_TRUE(waitWorking([&] { return !sheetOpen(); }));
    EXPECT_EQ(controller().value(), BackupState::idle);

    tapRow("backup-save-file-tile");
    // Songs off hides linked audio; on again shows it with its value.
    setSwitch("backup_export_audio_toggle", false);
    setSwitch("backup_export_scores_toggle", false);
    EXPECT_FALSE(named<Gtk::Widget>("backup_export_audio_toggle_row").get_visible());
    setSwitch("backup_export_scores_toggle", true);
    EXPECT_TRUE(named<Gtk::Widget>("backup_export_audio_toggle_row").get_visible());
    EXPECT_FALSE(named<Gtk::Switch>("backup_export_audio_toggle").get_active());
    shoot("backup_export_sheet_narrow");
    press("backup_export_submit");
    // The export job is queued but not run yet, so the page has to be busy now. This check and the
    // two after it would be too late behind a waitWorking.
    EXPECT_TRUE(page().busy());
    EXPECT_TRUE(has("backup-progress-overlay"));
    EXPECT_EQ(named<Gtk::Label>("backup-progress-text").get_text(), "Creating backup…");
    shoot("backup_overlay_narrow");
    ASSERT_TRUE(waitWorking([&] { return snack() == "The library backup has been created successfully."; }))
        << snack();
    ASSERT_TRUE(waitWorking([&] { return page().localBackups().size() == 1; }));
    const auto& backup = page().localBackups().front();
    // The service was given the test's folder as its data folder, and the automatic name lands in
    // its backups subfolder.
    EXPECT_EQ(std::filesystem::path(backup.path).parent_path(), dir.path() / "backups");
    // The list in the page's data and the row on screen are waited for separately, as the row is
    // built from the list.
    ASSERT_TRUE(waitWorking([&] { return has("backup-point-" + backup.name); }));
    EXPECT_FALSE(has("backup-progress-overlay"));
    EXPECT_EQ(rowText("backup-point-" + backup.name, "tile_subtitle"), "No songs · No setlists");
    EXPECT_TRUE(rowText("backup-point-" + backup.name, "tile_title").starts_with("Today at "));
    // The export moved the automatic backup's last run.
    EXPECT_TRUE(settings().state().get().value()->autoBackupLastRun.has_value());
    shoot("backup_listed_narrow_light");

    settings().updateThemeMode(AppThemeMode::dark);
    wide();
    ASSERT_TRUE(waitFor([&] { return window->get_allocated_width() >= 1200; }));
    shoot("backup_listed_wide_dark");
}

TEST_F(BackupPageTest, ABackupRestoresWhatWasDeletedAfterIt) {
    startWithBackups();
    addSong("Autumn");
    openPage();
    backUp();
    // Marks the song as deleted in both tables, after the backup was made. The archive then holds
    // a song that the library has no live copy of.
    scope().get(appDatabaseProvider).run([](DatabaseSession& s) {
        s.execute("UPDATE scores SET deleted_at = '2026-01-01T00:00:00.000Z'");
        s.execute("UPDATE songs SET deleted_at = '2026-01-01T00:00:00.000Z'");
    }).get();
    ASSERT_EQ(liveSongs(), 0);

    tapTile("backup-point-" + page().localBackups().front().name);
    ASSERT_TRUE(has("restore_sheet"));
    // Read before any job has run, so the sheet is still in its first stage and has no cancel
    // button yet.
    EXPECT_EQ(named<Gtk::Label>("sheet_title").get_text(), "Reading backup…");
    EXPECT_FALSE(has("restore_cancel")) << "reading cannot be cancelled";
    ASSERT_TRUE(waitWorking([&] { return has("restore_start"); }));
    EXPECT_EQ(named<Gtk::Label>("sheet_title").get_text(), "What to restore");
    shoot("backup_restore_options_narrow");
    press("restore_start");
    ASSERT_TRUE(waitWorking([&] { return has("restore_continue"); }));
    // The song marked as deleted is counted as new, not as a conflict, so the restore goes ahead
    // without a question.
    EXPECT_EQ(named<Gtk::Label>("restore_value_new").get_text(), "1");
    EXPECT_FALSE(has("restore_preview_sync_on")) << "sync is off";
    // Sync switched on while the summary shows: the warning follows.
    scope().get(syncControllerProvider).replace(SyncUiState{.loaded = true, .enabled = true});
    ASSERT_TRUE(has("restore_preview_sync_on"));
    shoot("backup_restore_summary_narrow");
    scope().get(syncControllerProvider).replace(SyncUiState{.loaded = true});
    EXPECT_FALSE(has("restore_preview_sync_on"));
    press("restore_continue");
    ASSERT_TRUE(waitWorking([&] { return snack() == "Data has been restored successfully."; }))
        << snack();
    // The song is live again, and exactly once: the restore brought back the marked row's content
    // without leaving a second live copy.
    EXPECT_EQ(liveSongs(), 1);
    EXPECT_FALSE(page().busy());
    // A restore holds the sync back while it writes. A reason still listed here would mean that
    // the sync stays paused after the restore has ended.
    EXPECT_TRUE(scope().get(syncHoldsProvider).openReasons().empty()) << "the hold is let go";
}

TEST_F(BackupPageTest, TheRestoreSheetSpeaksTheLanguageChosenWhileItIsOpen) {
    startWithBackups();
    addSong("Autumn");
    openPage();
    backUp();
    tapTile("backup-point-" + page().localBackups().front().name);
    ASSERT_TRUE(waitWorking([&] { return has("restore_start"); }));
    EXPECT_EQ(named<Gtk::Label>("sheet_title").get_text(), "What to restore");
    // The set of texts the sheet was opened with is gone after the switch.
    settings().updateLocaleCode(std::string("it"));
    settle();
    // The next stage is built after the switch to Italian, so its title shows whether the sheet
    // asks for the current texts or keeps those it was opened with.
    press("restore_start");
    ASSERT_TRUE(waitWorking([&] { return has("restore_continue"); }));
    EXPECT_EQ(named<Gtk::Label>("sheet_title").get_text(), "Riepilogo ripristino");
    // A second switch, this time with the summary already on screen. The sync notice is created
    // afterwards and must be in Spanish, although the sheet was opened in English.
    settings().updateLocaleCode(std::string("es"));
    settle();
    scope().get(syncControllerProvider).replace(SyncUiState{.loaded = true, .enabled = true});
    ASSERT_TRUE(has("restore_preview_sync_on"));
    std::string notice;
    // Joins the text of all labels inside the notice, because the sentence may sit at any depth in
    // it.
    std::function<void(Gtk::Widget&)> read = [&](Gtk::Widget& w) {
        if (auto* label = dynamic_cast<Gtk::Label*>(&w)) notice += label->get_text();
        if (auto* box = dynamic_cast<Gtk::Container*>(&w)) {
            for (auto* child : box->get_children()) read(*child);
        }
    };
    read(named<Gtk::Widget>("restore_preview_sync_on"));
    EXPECT_NE(notice.find("La sincronización está activada"), std::string::npos) << notice;
    scope().get(syncControllerProvider).replace(SyncUiState{.loaded = true});
    press("restore_continue");
    ASSERT_TRUE(waitWorking([&] { return !sheetOpen() && !snack().empty(); })) << topSheetNames();
    // The archive holds the very song the library already has, so restoring it leaves one song and
    // not two.
    EXPECT_EQ(liveSongs(), 1);
}

TEST_F(BackupPageTest, AConflictIsSettledBeforeTheRestoreStarts) {
    startWithBackups();
    addSong("Autumn");
    openPage();
    backUp();
    // Changed here after the backup: the restore asks.
    scope().get(appDatabaseProvider).run([](DatabaseSession& s) {
        // A date in 2099 is later than the backup whatever day the test runs, so the library's
        // copy counts as changed since. The new title makes the contents differ as well.
        s.execute("UPDATE scores SET updated_at = '2099-01-01T00:00:00.000Z'");
        s.execute("UPDATE songs SET title = 'Autumn Leaves', updated_at = '2099-01-01T00:00:00.000Z'");
    }).get();
    // The same archive as in the list, but reached through the file chooser, so this also covers
    // the way in for a file from disk and the extensions it asks for.
    chooser->path = page().localBackups().front().path;
    tapRow("backup-restore-file-tile");
    EXPECT_EQ(chooser->asked, (std::vector<std::string>{"bramet", "zip"}));
    ASSERT_TRUE(waitWorking([&] { return has("restore_start"); }));
    press("restore_start");
    ASSERT_TRUE(waitWorking([&] { return has("restore_continue"); }));
    ASSERT_TRUE(has("restore_value_conflicts"));
    press("restore_continue");
    // Checked without running a job: the first conflict must replace the summary straight away,
    // before the restore is handed to the worker.
    ASSERT_TRUE(has("restore_conflict_card"));
    EXPECT_EQ(named<Gtk::Label>("sheet_title").get_text(), "Conflict");
    shoot("backup_restore_conflict_narrow");
    // One conflict after another; the last choice starts the restore.
    const auto conflicts = controller().restorePreview()->conflicts.size();
    ASSERT_GE(conflicts, 1u);
    for (std::size_t i = 0; i < conflicts; ++i) {
        // With two conflicts this is checked twice: the first choice shows the next card and
        // leaves the state alone, and the second one starts the restore. A restore begun too early
        // fails here.
        ASSERT_EQ(controller().value(), BackupState::restoringPreview);
        press("restore_use_backup");
    }
    ASSERT_TRUE(waitWorking([&] { return snack() == "Data has been restored successfully."; })) << snack();
    // One answer per conflict must have reached the controller, and the last one must be the
    // choice that was pressed.
    EXPECT_EQ(controller().resolutions.size(), conflicts);
    EXPECT_EQ(controller().resolutions.back().resolution, ConflictResolution::useBackup);
}

TEST_F(BackupPageTest, CancelDropsTheOpenedArchive) {
    startWithBackups();
    openPage();
    backUp();
    tapTile("backup-point-" + page().localBackups().front().name);
    ASSERT_TRUE(waitWorking([&] { return has("restore_cancel"); }));
    // Reading the archive leaves it open in the controller between the stages of the sheet; that
    // is what the cancel has to let go of.
    EXPECT_TRUE(controller().openedBackup().has_value());
    press("restore_cancel");
    ASSERT_TRUE(waitWorking([&] { return !sheetOpen(); }));
    EXPECT_EQ(controller().value(), BackupState::idle);
    // An idle state alone is not enough: the opened archive has to be gone too, or it would
    // outlive the sheet that used it.
    EXPECT_FALSE(controller().openedBackup().has_value());
}

TEST_F(BackupPageTest, ASetlistTransferFileChosenFromDiskJoinsTheLibrary) {
    // The file comes from another library, as from another device.
    test::TempDir other;
    std::string transfer;
    {
        // A database of its own in the other folder. It ends with this block, after the service
        // that refers to it, and the path of the exported file is all that is carried on.
        auto db = std::make_unique<AppDatabase>(openDatabaseConnection(other.path()));
        Score song = Score::create(TextContent{"[G]Shared"}, "Traveller");
        auto now = DateTime::nowLocal();
        // The song is saved before the setlist refers to it. All three steps run in one database
        // job, and get() hands back the setlist whose uuid the export needs.
        auto setlist = db->run([song, now](DatabaseSession& s) {
                             SqliteScoreRepository::saveIn(s, song, &DateTime::nowLocal);
                             auto created = SqliteSetlistRepository::createIn(s, "Sunday", {}, now);
                             SqliteSetlistRepository::appendScoreIn(s, created.uuid, song.uuid(), now);
                             return created;
                         }).get();
        ZipBackupService service(*db, {.appDataFolder = other.path(), .temporaryFolder = other.path() / "tmp"});
        transfer = service.exportSetlist(setlist.uuid).path;
    }
    // Set before the app starts; the chooser answers with it as soon as the row is tapped.
    chooser->path = transfer;
    startWithBackups();
    settings().updateLocaleCode(std::string("it"));
    openPage();
    tapRow("backup-restore-file-tile");
    ASSERT_TRUE(waitWorking([&] { return has("restore_start"); }));
    // The same sheet as for a backup, but the title shows that the file was recognised as a
    // setlist transfer from its contents.
    EXPECT_EQ(named<Gtk::Label>("sheet_title").get_text(), "Importa scaletta");
    EXPECT_FALSE(has("backup_restore_settings_toggle")) << "a transfer carries no settings";
    shoot("backup_transfer_options_it");
    press("restore_start");
    ASSERT_TRUE(waitWorking([&] { return has("restore_continue"); }));
    press("restore_continue");
    ASSERT_TRUE(waitWorking([&] { return snack() == "I dati sono stati ripristinati con successo."; })) << snack();
    auto& db = scope().get(appDatabaseProvider);
    // Read from the app's own database, which had no setlist before, so the single entry must have
    // come from the file.
    auto names = db.run([](DatabaseSession& s) { return SqliteSetlistRepository::readSetlists(s); }).get();
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0].name, "Sunday");
}

TEST_F(BackupPageTest, AnUnreadableArchiveSaysWhyAndOkResetsTheController) {
    const auto broken = dir.path() / "broken.bramet";
    // Named like a backup but not a zip inside, so the failure comes from reading the contents and
    // not from the file's extension. The stream is a temporary and closes at the end of the
    // statement, before the app reads the file.
    std::ofstream(broken) << "not a zip";
    chooser->path = broken.string();
    startWithBackups();
    settings().updateLocaleCode(std::string("es"));
    openPage();
    EXPECT_EQ(title(), "Copias y dispositivos");
    EXPECT_EQ(rowText("backup-save-file-tile", "tile_title"), "Hacer una copia ahora");
    tapRow("backup-restore-file-tile");
    // First the controller reaches its error state, then the sheet closes and the bar appears; the
    // two waits follow that order, so a failure tells which half got stuck.
    ASSERT_TRUE(waitWorking([&] { return controller().value() == BackupState::restoreError; }));
    ASSERT_TRUE(waitWorking([&] { return !sheetOpen() && !snack().empty(); }));
    // Said in Spanish by its kind; the developer's English stays in the log.
    EXPECT_EQ(snack(), "Este archivo no es una copia de seguridad de Bramet o está dañado: elige otra copia");
    EXPECT_NE(snack(), *controller().errorMessage());
    shoot("backup_error_es_narrow");
    settings().updateThemeMode(AppThemeMode::dark);
    settings().updateLocaleCode(std::string("it"));
    settle();
    EXPECT_EQ(title(), "Backup e dispositivi");
    shoot("backup_page_it_narrow_dark");
}

TEST_F(BackupPageTest, ARouteExtraStartsItsRestore) {
    startWithBackups();
    openPage();
    backUp();
    // Copied out before going back, because the page that owns the list is left in the next step.
    const auto path = page().localBackups().front().path;
    router().back();
    settle();
    // The path travels as the extra of the route, and nobody taps a row: the page has to see it on
    // opening and begin reading the archive by itself.
    router().push("/settings/backup", std::any(path));
    ASSERT_TRUE(waitWorking([&] { return has("restore_start"); }));
    EXPECT_EQ(controller().value(), BackupState::restoringPreview);
}

TEST_F(BackupPageTest, AutomaticBackupSheetSavesItsChoices) {
    startWithBackups();
    openPage();
    tapRow("backup-auto-tile");
    ASSERT_TRUE(has("auto_backup_sheet"));
    // The frequency is tied to the main switch, so it stays off the screen until automatic backup
    // is turned on.
    EXPECT_FALSE(named<Gtk::Widget>("auto_backup_frequency").get_mapped());
    setSwitch("auto_backup_enabled_toggle", true);
    EXPECT_TRUE(named<Gtk::Widget>("auto_backup_frequency").get_mapped());
    // Audio alone makes no backup.
    setSwitch("auto_backup_scores_toggle", false);
    setSwitch("auto_backup_setlists_toggle", false);
    setSwitch("auto_backup_settings_toggle", false);
    setSwitch("auto_backup_audio_toggle", true);
    // Linked audio belongs to songs, so it does not count as content on its own; saving stays
    // blocked until one of the other three is on, which the settings switch does next.
    EXPECT_FALSE(named<Gtk::Button>("auto_backup_save").get_sensitive());
    setSwitch("auto_backup_settings_toggle", true);
    ASSERT_TRUE(named<Gtk::Button>("auto_backup_save").get_sensitive());
    // The ids of the choices are the days as text, so "7" must come back as the number 7 in the
    // saved interval and in the row's subtitle.
    named<Gtk::ComboBoxText>("auto_backup_frequency").set_active_id("7");
    shoot("backup_auto_sheet_narrow");
    press("auto_backup_save");
    ASSERT_TRUE(waitFor([&] { return !sheetOpen(); }));
    const auto& saved = *settings().state().get().value();
    EXPECT_TRUE(saved.autoBackupEnabled);
    EXPECT_EQ(saved.autoBackupIntervalDays, 7);
    EXPECT_FALSE(saved.autoBackupIncludeScores);
    EXPECT_TRUE(saved.autoBackupIncludeAppSettings);
    EXPECT_TRUE(saved.autoBackupIncludeAudio);
    ASSERT_TRUE(waitFor([&] { return rowText("backup-auto-tile", "tile_subtitle") == "Automatic every 7 days"; }));
}

TEST_F(BackupPageTest, FactoryResetEmptiesTheLibraryAndKeepsTheBackups) {
    startWithBackups();
    addSong("Autumn");
    openPage();
    backUp();
    tapRow("backup-factory-reset");
    ASSERT_TRUE(waitWorking([&] { return has("factory_reset_sheet"); }));
    EXPECT_FALSE(has("factory_reset_keep_history")) << "no history to keep";
    // First round: the sheet is closed without confirming, and the song must still be there.
    scope().get(sheetHostProvider).handleEscape();
    ASSERT_TRUE(waitFor([&] { return !sheetOpen(); })) << topSheetNames();
    EXPECT_EQ(liveSongs(), 1);

    tapRow("backup-factory-reset");
    ASSERT_TRUE(waitWorking([&] { return has("factory_reset_sheet"); }));
    shoot("backup_factory_reset_narrow");
    press("factory_reset_confirm");
    // The reset job is queued and has not run, so the button already shows the work in progress
    // while the library is still full.
    EXPECT_EQ(named<Gtk::Button>("factory_reset_confirm").get_label(), "Deleting…");
    // Esc does not close the sheet while the reset runs.
    scope().get(sheetHostProvider).handleEscape();
    settle();
    EXPECT_TRUE(has("factory_reset_sheet"));
    // Running the jobs here is what actually performs the reset. Before this the test held it back
    // to try Esc against a running one.
    ASSERT_TRUE(waitWorking([&] {
        return snack() == "Library and settings have been deleted. Your backups are still available.";
    })) << snack();
    EXPECT_EQ(liveSongs(), 0);
    // The backup file made earlier must survive and be listed again, since it is the way back
    // after a reset.
    ASSERT_TRUE(waitWorking([&] { return page().localBackups().size() == 1; }));
    EXPECT_TRUE(scope().get(syncHoldsProvider).openReasons().empty());
}

TEST_F(BackupPageTest, ChordProExportAsksForTheScopeThenOffersTheZip) {
    startWithBackups();
    addSong("Autumn");
    scope().get(appDatabaseProvider).run([](DatabaseSession& s) {
        s.execute("INSERT INTO collections (uuid, name, numbered, position, created_at, updated_at) VALUES "
                  "('c2', 'Worship', 0, 1, '2025-01-01T00:00:00.000Z', '2025-01-01T00:00:00.000Z')");
    }).get();
    test::TempDir saved;
    // Without a folder the chooser would answer as dismissed and no file would be saved. It is set
    // early because the answer is given at the moment of asking.
    chooser->saveFolder = saved.path();
    openPage();
    tapRow("backup-chordpro-tile");
    ASSERT_TRUE(waitWorking([&] { return has("chordpro_scope_sheet"); }));
    EXPECT_EQ(named<Gtk::Label>("sheet_title").get_text(), "What to export");
    shoot("backup_chordpro_scope_narrow");
    // Dismissed: nothing is exported.
    scope().get(sheetHostProvider).handleEscape();
    ASSERT_TRUE(waitWorking([&] { return !sheetOpen(); }));
    // Closing the question must leave the controller idle, which shows that the export waits for a
    // scope to be chosen.
    EXPECT_EQ(controller().value(), BackupState::idle);

    tapRow("backup-chordpro-tile");
    ASSERT_TRUE(waitWorking([&] { return has("chordpro_scope_all"); }));
    press("chordpro_scope_all");
    ASSERT_TRUE(waitWorking([&] { return controller().value() == BackupState::exportChordProDone; }));
    ASSERT_TRUE(controller().lastChordProExport().has_value());
    // One song in the library gives one text in the zip.
    EXPECT_EQ(controller().lastChordProExport()->textCount, 1);
    ASSERT_TRUE(waitWorking([&] { return chooser->suggested.size() == 1; }));
    EXPECT_TRUE(chooser->suggested[0].starts_with("Bramet_ChordPro_")) << chooser->suggested[0];
    // The file must exist under the suggested name in the chosen folder. It is waited for with
    // jobs running, as it may be written after the chooser has answered.
    ASSERT_TRUE(waitWorking([&] { return std::filesystem::exists(saved.path() / chooser->suggested[0]); }));
    // The zip stays offered after the controller is reset.
    controller().reset();
    EXPECT_TRUE(controller().lastChordProExport().has_value());
}

TEST_F(BackupPageTest, OptimizeSaysHowMuchTheFileShrank) {
    startWithBackups();
    openPage();
    tapRow("backup-optimize-db");
    // Just the start and the end of the sentence are compared, because the sizes in the middle
    // depend on the database file of the moment.
    ASSERT_TRUE(waitWorking([&] { return snack().starts_with("Database optimized: from "); })) << snack();
    EXPECT_TRUE(snack().ends_with(" MB"));
    EXPECT_FALSE(page().optimizing());
}

TEST_F(BackupPageTest, OptimizeOnADamagedLibraryWarnsAndLeavesTheFileAsItWas) {
    // An index that disagrees with its table: the library opens, the check
    // finds the damage.
    {
        // Opens the library once so that its file and tables exist, then closes it at the end of
        // the block. The raw connection below can then change the file with no other user on it.
        AppDatabase db(openDatabaseConnection(dir.path()));
        db.run([](DatabaseSession& s) { s.select("SELECT 1"); }).get();
    }
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(databaseFile(dir.path()).c_str(), &raw), SQLITE_OK);
    // The index is built on column a and so holds 1 and 2. Its definition is then rewritten to
    // name column b, which holds x and y. SQLite allows that edit of sqlite_master just while
    // writable_schema is on. The table itself stays readable, so the app starts normally.
    ASSERT_EQ(sqlite3_exec(raw,
                           "CREATE TABLE damaged (a, b); CREATE INDEX damaged_a ON damaged (a);"
                           "INSERT INTO damaged VALUES (1, 'x'), (2, 'y'); PRAGMA writable_schema = ON;"
                           "UPDATE sqlite_master SET sql = 'CREATE INDEX damaged_a ON damaged (b)' "
                           "WHERE name = 'damaged_a';",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // Closed before the app starts, so the app opens the file afresh and reads the edited
    // definition.
    sqlite3_close(raw);
    startWithBackups();
    addSong("Autumn");
    openPage();
    tapRow("backup-optimize-db");
    ASSERT_TRUE(waitWorking([&] { return has("damaged_database_sheet"); }));
    EXPECT_EQ(named<Gtk::Label>("sheet_title").get_text(), "The database has errors");
    EXPECT_EQ(named<Gtk::Label>("damaged_database_text").get_text(),
              "The check found damage in the library file, so it was left untouched. Restoring a recent backup is "
              "the safest option.");
    // The check has ended with a finding, so the page must not be stuck in its optimizing state
    // while the sheet is open.
    EXPECT_FALSE(page().optimizing());
    EXPECT_TRUE(snack().empty()) << "nothing was optimized: " << snack();
    shoot("backup_damaged_database_narrow");
    settings().updateThemeMode(AppThemeMode::dark);
    wide();
    shoot("backup_damaged_database_wide_dark");
    press("damaged_database_ok");
    ASSERT_TRUE(waitFor([&] { return !sheetOpen(); })) << topSheetNames();
    EXPECT_EQ(liveSongs(), 1);
    EXPECT_TRUE(named<GroupedTile>("backup-optimize-db").get_sensitive());
    // Counts the rows of the damaged table through the app's database. Both inserted rows must be
    // there, which shows that warning about the damage did not drop them.
    auto damagedRows = [](DatabaseSession& s) {
        return s.select("SELECT COUNT(*) AS n FROM damaged").front().readInt("n");
    };
    EXPECT_EQ(scope().get(appDatabaseProvider).run(damagedRows).get(), 2) << "left as it was";
}

TEST_F(BackupPageTest, WithTheLibrarySyncedTheArchivesMoveToTheirOwnPage) {
    startWithBackups(librarySynced());
    settings().updateThemeMode(AppThemeMode::light);
    openPage();
    // Nothing kept yet and Drive archives out of reach: no archive row.
    EXPECT_FALSE(has("backup-other-tile"));
    EXPECT_FALSE(has("backup-auto-tile")) << "the sync keeps the library while it is on";
    EXPECT_TRUE(has("backup-save-file-tile"));
    EXPECT_TRUE(has("backup-factory-reset"));

    backUp();
    const auto name = page().localBackups().front().name;
    ASSERT_TRUE(waitFor([&] { return has("backup-other-tile"); }));
    EXPECT_FALSE(has("backup-point-" + name)) << "the page lists the sync's restore points only";
    EXPECT_TRUE(has("backup-points-empty"));
    EXPECT_EQ(rowText("backup-other-tile", "tile_title"), "Backup archive");
    EXPECT_EQ(rowText("backup-other-tile", "tile_subtitle"), "1 on this device");
    shoot("backup_sync_on_narrow_light");

    tapRow("backup-other-tile");
    ASSERT_EQ(router().location(), "/settings/backup/other");
    EXPECT_EQ(title(), "Backup archive");
    ASSERT_TRUE(waitWorking([&] { return archivePage().localBackups().size() == 1; }));
    ASSERT_TRUE(has("backup-point-" + name));
    EXPECT_FALSE(has("backup-show-drive-tile"));
    // Three answers are possible: nullopt for not asked, false for signed out and true for signed
    // in. With Drive out of reach the question itself must not be put.
    EXPECT_EQ(archivePage().driveAuthorized(), std::nullopt) << "the sign-in is not asked";
    shoot("backup_archive_narrow_light");

    // Deleted there: gone from the page below once back.
    press("backup-point-menu");
    // The menu is a popover, so the usual lookup by name does not reach it and menuItem searches
    // from the window instead.
    auto* remove = menuItem("backup-point-delete");
    ASSERT_NE(remove, nullptr);
    shootMenu(*remove, "backup_point_menu_light");
    ASSERT_TRUE(test::clickAt(*remove));
    settle();
    ASSERT_TRUE(has("confirm_ok"));
    press("confirm_ok");
    // Both the page's list and the row on screen have to be empty of the backup, as one follows
    // from the other.
    ASSERT_TRUE(waitWorking([&] { return archivePage().localBackups().empty() && !has("backup-point-" + name); }));
    router().back();
    // The page underneath was built while the backup still existed, so it has to read the folder
    // again; jobs are run until its list is empty too.
    ASSERT_TRUE(waitWorking([&] {
        return router().location() == "/settings/backup" && page().localBackups().empty();
    }));
    EXPECT_FALSE(has("backup-other-tile"));

    // Sync switched off while the page shows: the list and the automatic row come back.
    backUp();
    // Replaces the state set up by librarySynced with one where sync is not enabled. The page has
    // to rebuild its rows in place, without being opened again.
    scope().get(syncControllerProvider).replace(SyncUiState{.loaded = true});
    ASSERT_TRUE(waitFor([&] { return has("backup-point-" + page().localBackups().front().name); }));
    EXPECT_TRUE(has("backup-auto-tile"));
    EXPECT_FALSE(has("backup-other-tile"));
}

TEST_F(BackupPageTest, TheArchivePageOffersDriveBackupsOnlyWhenTheyCanBeReached) {
    auto signIn = std::make_shared<ScriptedSignIn>();
    // The first sign-in is refused with this code, the second is accepted. The order matters,
    // since each attempt takes one answer from the front.
    signIn->answers = {std::string("http:403/insufficientPermissions"), std::nullopt};
    auto overrides = librarySynced();
    // Overridden to true, so the Drive row can be tested without a network or an account.
    overrides.push_back(driveBackupsReachableProvider.overrideWithValue(std::make_shared<Observable<bool>>(true)));
    overrides.push_back(
        driveAuthenticatorProvider.overrideWithValue(std::static_pointer_cast<DriveAuthenticator>(signIn)));
    startWithBackups(std::move(overrides));
    settings().updateLocaleCode(std::string("es"));
    openPage();
    // No archive kept, but the Drive folder may hold some.
    ASSERT_TRUE(has("backup-other-tile"));
    EXPECT_EQ(rowText("backup-other-tile", "tile_title"), "Archivo de copias");
    EXPECT_EQ(rowText("backup-other-tile", "tile_subtitle"), "Las guardadas antes en la carpeta Bramet");
    shoot("backup_sync_on_reachable_es");

    settings().updateLocaleCode(std::string("en"));
    // The count so far is kept as the starting point, because the first page may have asked
    // already; only the difference belongs to the archive page.
    const int checks = signIn->checks;
    tapRow("backup-other-tile");
    // Comparing the optional with false is not the same as negating it: nullopt == false does not
    // hold, so this waits for a real answer.
    ASSERT_TRUE(waitWorking([&] { return archivePage().driveAuthorized() == false; }));
    EXPECT_EQ(signIn->checks, checks + 1) << "the page asks once";
    ASSERT_TRUE(has("backup-show-drive-tile"));
    EXPECT_EQ(rowText("backup-show-drive-tile", "tile_title"), "Show backups on Google Drive");
    EXPECT_EQ(rowText("backup-show-drive-tile", "tile_subtitle"), "The ones saved earlier in the Bramet folder");
    shoot("backup_archive_drive_tile_narrow");

    // Refused: the reason and its code, the row stays for another try.
    tapRow("backup-show-drive-tile");
    ASSERT_TRUE(waitWorking([&] { return !snack().empty(); }));
    // The sentence comes from the error's type and the code is added in brackets. The error's own
    // text, "rifiutato", must not appear.
    EXPECT_EQ(snack(), "Bramet no longer has permission to use Drive: connect the account again "
                       "(code http:403/insufficientPermissions)");
    EXPECT_EQ(archivePage().driveAuthorized(), false);
    EXPECT_TRUE(has("backup-show-drive-tile"));
    scope().get(snackBarHostProvider).swipeCurrent();

    tapRow("backup-show-drive-tile");
    ASSERT_TRUE(waitWorking([&] { return archivePage().driveAuthorized() == true; }));
    // Both attempts reached the authenticator, the refused one and the accepted one. Afterwards
    // the offer to sign in is gone and the cloud controller is no longer busy.
    EXPECT_EQ(signIn->signIns, 2);
    EXPECT_FALSE(has("backup-show-drive-tile"));
    EXPECT_FALSE(scope().get(cloudBackupProvider).value().busy);
}

}  // namespace
}  // namespace bramet::settings_test
