/*
 * Drives the import screens in the running app, with a real window, database and router, and with
 * the file chooser, preferences, cover art and analytics replaced by test doubles. A typical test
 * writes files, queues them as the chooser's next answer, opens the add sheet and clicks through
 * the X server, then waits for a phase, a route or a snack bar message. Work finishes on other
 * threads and comes back through the main loop, so results are waited for and not read right after
 * a click. Many steps also save a picture of the window.
 */
#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <fstream>
#include <future>
#include <memory>

#include "core/data/database/app_database.hpp"
#include "app/presentation/main_app.hpp"
#include "core/presentation/root_overlay.hpp"
#include "core/presentation/widgets/overlay_hosts.hpp"
#include "app/presentation/start_up.hpp"
#include "core/providers/analytics_providers.hpp"
#include "core/providers/app_providers.hpp"
#include "core/providers/preferences_provider.hpp"
#include "core/router/app_router_provider.hpp"
#include "core/router/keys.hpp"
#include "core/utils/serial_worker.hpp"
#include "features/backup/application/backup_service_provider.hpp"
#include "features/import/presentation/gtk_import_ui.hpp"
#include "features/import/presentation/providers/import_providers.hpp"
#include "features/import/presentation/views/add_new_score_bottom_sheet.hpp"
#include "features/setlists/presentation/providers/setlist_new_song.hpp"
#include "features/import/presentation/views/folder_import_view.hpp"
#include "core/presentation/widgets/import_source_card.hpp"
#include "features/settings/presentation/providers/app_settings_notifier.hpp"
#include "features/songs/data/sqlite_score_repository.hpp"
#include "sbp_backup_writer.hpp"
#include "support/gtk_test_support.hpp"
#include "support/main_thread_io_watch.hpp"
#include "support/memory_preferences_store.hpp"
#include "support/recording_analytics_service.hpp"
#include "support/main_loop_pump.hpp"
#include "support/test_paths.hpp"
#include "../application/import_test_support.hpp"
#include "support/offline_cover_art.hpp"
#include "support/x_input.hpp"

namespace bramet {
namespace {

// Searches depth first and returns the first widget with the name that is also a T. A widget with
// the right name but another type does not end the search; its children are still tried.
template <typename T>
T* findNamed(Gtk::Widget& root, const std::string& name) {
    if (root.get_name() == name) {
        if (auto* typed = dynamic_cast<T*>(&root)) return typed;
    }
    if (auto* container = dynamic_cast<Gtk::Container*>(&root)) {
        for (auto* child : container->get_children()) {
            if (auto* found = findNamed<T>(*child, name)) return found;
        }
    }
    return nullptr;
}

// The same walk by type alone, for widgets that are found without knowing their name.
template <typename T>
T* findType(Gtk::Widget& root) {
    if (auto* typed = dynamic_cast<T*>(&root)) return typed;
    if (auto* container = dynamic_cast<Gtk::Container*>(&root)) {
        for (auto* child : container->get_children()) {
            if (auto* found = findType<T>(*child)) return found;
        }
    }
    return nullptr;
}

// One app per test, with its own data folder. The main members are pointers so that SetUp can
// build them after GTK is ready and TearDown can choose the order in which they go.
class ImportScreensTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip here still runs TearDown, which is why TearDown checks the window before using
        // it.
        if (!test::initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
        watch = std::make_unique<test::MainThreadIoWatch>();
        chooser = std::make_shared<test::ScriptedChooser>();
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(420, 760);
        StartUpOptions options;
        options.appDataFolder = [folder = dir.path()] { return folder; };
        // A window holds a single child, so the former root has to be removed before the next one
        // is added.
        options.show = [this](Gtk::Widget& root) {
            if (window->get_child()) window->remove();
            window->add(root);
            window->show_all();
        };
        options.maintenance = false;
        options.overrides.push_back(test::offlineCoverArt());
        options.overrides.push_back(importFileChooserProvider.overrideWithValue(chooser));
        options.overrides.push_back(analyticsServiceProvider.overrideWithValue(analytics));
        // This version's notes were seen: on a slow machine their sheet would
        // rise over the library after the test's first click.
        options.overrides.push_back(preferencesStoreProvider.overrideWithValue(test::notesSeenPreferences()));
        startUp = std::make_unique<AppStartUp>(std::move(options));
        startUp->startApp();
        // Start-up goes on in the main loop; the tests use the scope, which is there to use once
        // the phase is running.
        ASSERT_TRUE(test::pumpMainContextUntil(nullptr, [&] { return startUp->phase() == AppStartUp::Phase::running; }));
        settle();
    }
    void TearDown() override {
        // The root is taken out of the window before the start-up goes, and the window is
        // destroyed last.
        if (window && window->get_child()) window->remove();
        startUp.reset();
        window.reset();
    }

    ProviderScope& scope() { return *startUp->scope(); }
    Router& router() { return scope().get(appRouterProvider); }
    void settle() {
        // One idle callback can queue another, and a layout pass can follow that, so a single
        // round may not be enough.
        for (int i = 0; i < 5; ++i) test::pumpIdle();
    }
    void wide() {
        window->resize(1200, 760);
        settle();
    }
    void shoot(const std::string& name) {
        settle();
        // Pictures go to a screenshots folder in the build directory, or under the working
        // directory when the variable is not set.
        const auto folder = std::filesystem::path(std::getenv("BRAMET_BINARY_DIR") ? std::getenv("BRAMET_BINARY_DIR") : ".") /
                            "screenshots";
        std::filesystem::create_directories(folder);
        const int w = window->get_allocated_width();
        const int h = window->get_allocated_height();
        // Carries out a pending resize first, so that the picture shows the finished layout.
        gtk_container_check_resize(GTK_CONTAINER(window->gobj()));
        auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, w, h);
        auto cr = Cairo::Context::create(surface);
        gtk_widget_draw(GTK_WIDGET(window->gobj()), cr->cobj());
        surface->write_to_png((folder / ("import_" + name + ".png")).string());
    }
    Gtk::Widget& root() { return *window->get_child(); }
    // Lets the loop settle, then finds the widget or ends the test: a reference cannot be null, so
    // after the recorded failure it throws instead of returning.
    template <typename T = Gtk::Button>
    T& named(const std::string& name) {
        settle();
        auto* found = findNamed<T>(root(), name);
        EXPECT_NE(found, nullptr) << name;
        if (!found) throw std::runtime_error("no widget " + name);
        return *found;
    }
    // Looks at the tree as it is now, without settling. After a direct call on a controller,
    // settle first; tap and press do it themselves.
    bool has(const std::string& name) { return findNamed<Gtk::Widget>(root(), name) != nullptr; }
    // A press as a person gives it: a real click through the X server at the
    // button's place, so a card or button covered by another layer fails.
    void tap(const std::string& name) {
        auto& button = named(name);
        ASSERT_TRUE(test::clickAt(button)) << name;
        settle();
    }
    // A key through the X server to the shown window, where the sheet host
    // listens.
    void press(guint keyval) {
        test::focusWindowOf(*window);
        test::pressKey(keyval);
        settle();
    }
    // The message on the window's snack bar, empty when none.
    std::string snack() { return scope().get(snackBarHostProvider).currentText(); }
    // The name may contain folders, which are made as needed: "Gig/Rock/a.cho" lands under the
    // sources folder. The text is written in binary mode, so its bytes arrive unchanged.
    ChosenFile write(const std::string& name, const std::string& content) {
        const auto path = sources.path() / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << content;
        return {name, path.string()};
    }
    // Counts the songs not marked as deleted. It blocks the main thread until the database worker
    // answers, so calling it while a gate holds that worker would never return.
    std::int64_t songs() {
        return scope().get(appDatabaseProvider).run([](DatabaseSession& s) {
            return s.select("SELECT COUNT(*) AS n FROM songs WHERE deleted_at IS NULL").front().readInt("n");
        }).get();
    }
    FolderImportView* folderView() { return findType<FolderImportView>(root()); }
    // Runs the loop until the condition holds and gives false when the time is up. Idle work is
    // done before each check, so the condition sees the widgets up to date.
    bool waitFor(const std::function<bool()>& condition) {
        return test::pumpMainContextUntil(nullptr, [&] {
            test::pumpIdle();
            return condition();
        });
    }

    // The sources folder is apart from the app's data folder, so files written for a test do not
    // mix with the library.
    test::TempDir dir, sources;
    std::unique_ptr<test::MainThreadIoWatch> watch;
    std::shared_ptr<test::ScriptedChooser> chooser;
    std::shared_ptr<test::RecordingAnalyticsService> analytics = std::make_shared<test::RecordingAnalyticsService>();
    std::unique_ptr<Gtk::Window> window;
    std::unique_ptr<AppStartUp> startUp;
};

TEST_F(ImportScreensTest, TheSheetsThreePagesAndItsEscRule) {
    showAddSongSheet(scope());
    ASSERT_TRUE(has("add_new_score_sheet"));
    shoot("sheet_sources_narrow");
    tap("card_chordpro");
    EXPECT_TRUE(has("card_files"));
    shoot("sheet_chordpro_narrow");
    press(GDK_KEY_Escape);  // back to the first page, the sheet stays
    ASSERT_TRUE(has("add_new_score_sheet"));
    tap("card_other_app");
    // The card must be usable and carry no note beneath it.
    EXPECT_TRUE(named("card_songbook_pro").get_sensitive());
    EXPECT_FALSE(has("card_songbook_pro_note"));
    shoot("sheet_other_app_narrow");
    press(GDK_KEY_Escape);
    press(GDK_KEY_Escape);  // on the first page Esc closes the sheet
    EXPECT_FALSE(has("add_new_score_sheet"));
    EXPECT_EQ(router().location(), "/");
}

TEST_F(ImportScreensTest, SheetInOtherLanguagesThemesAndSizes) {
    wide();
    scope().get(appSettingsProvider).updateThemeMode(AppThemeMode::dark);
    settle();
    showAddSongSheet(scope());
    // The blank song's badge follows the theme: no light patch in the dark.
    auto blankBadgeIsDark = [&] {
        // The colour is packed with alpha on top and then red, green and blue. For example
        // 0xFF203040 gives 32, 48 and 64; the brightest, 64, is under 128, so the badge counts as
        // dark.
        const std::uint32_t argb = named<ImportSourceCard>("card_blank").spec().background;
        const int brightest = std::max({(argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF});
        return brightest < 0x80;
    };
    EXPECT_TRUE(blankBadgeIsDark());
    shoot("sheet_sources_wide_dark");
    tap("card_other_app");
    shoot("sheet_other_app_wide_dark");
    press(GDK_KEY_Escape);
    press(GDK_KEY_Escape);
    // Theme and language change while no sheet is open, so the next sheet has to be built with the
    // new values.
    scope().get(appSettingsProvider).updateThemeMode(AppThemeMode::light);
    scope().get(appMessagesProvider).setLocale("es");
    // Opened for a setlist, the sheet offers no other apps, since those bring in whole libraries,
    // and the setlist's id is held in the provider until the sheet closes.
    showAddSongSheetForSetlist(scope(), "setlist-1", "  Yesterday ", [](bool) {});
    EXPECT_FALSE(has("card_other_app"));
    EXPECT_EQ(scope().get(setlistNewSongProvider).state().get(), std::optional<std::string>("setlist-1"));
    shoot("sheet_for_setlist_es");
    press(GDK_KEY_Escape);
    EXPECT_FALSE(scope().get(setlistNewSongProvider).state().get().has_value()) << "closed with nothing handed on";
    scope().get(appMessagesProvider).setLocale("it");
    showAddSongSheet(scope());
    // The same badge after the return to the light theme, which shows that its colour is not left
    // over from the dark sheet.
    EXPECT_FALSE(blankBadgeIsDark());
    shoot("sheet_sources_it");
}

// The message of a failed import stands above the sheet that is still open,
// whichever of the two hosts was built first, and the sheet makes room for it.
TEST_F(ImportScreensTest, ABrokenBackupsMessageShowsOverTheOpenSheet) {
    // Both rounds run in one app, so the second starts from what the first left: the sheet must be
    // closed and the message gone, or the waits below would pass on old content.
    for (const char* size : {"narrow", "wide"}) {
        SCOPED_TRACE(size);
        if (std::string(size) == "wide") {
            wide();
            scope().get(appSettingsProvider).updateThemeMode(AppThemeMode::dark);
            scope().get(appMessagesProvider).setLocale("es");
        }
        showAddSongSheet(scope());
        tap("card_other_app");
        // The bytes begin with a zip signature but no archive follows, so reading the backup has
        // to fail.
        chooser->files.push_back({write("broken.msb", "PK\x03\x04 not a backup at all")});
        tap("card_mobilesheets");
        ASSERT_TRUE(waitFor([&] { return !snack().empty(); }));
        ASSERT_TRUE(has("add_new_score_sheet"));
        settle();

        auto& overlay = scope().get(rootOverlayProvider);
        auto& sheets = scope().get(sheetHostProvider);
        auto& messages = scope().get(snackBarHostProvider);
        // A later child of the overlay is drawn later, so on top.
        const auto layers = overlay.get_children();
        // Gives a widget's place among the overlay's children, so that the two hosts can be
        // compared.
        const auto at = [&](Gtk::Widget& w) { return std::find(layers.begin(), layers.end(), &w) - layers.begin(); };
        EXPECT_GT(at(messages), at(sheets));
        shoot(std::string("broken_backup_over_sheet_") + size);
        // The open sheet rises to stand on the message's top edge: neither covers the other.
        auto* sheet = sheets.topSheet();
        auto* bar = findNamed<Gtk::Widget>(messages, "snack_bar");
        ASSERT_NE(sheet, nullptr);
        ASSERT_NE(bar, nullptr);
        int sheetX = 0, sheetY = 0, barX = 0, barY = 0;
        // Both corners are translated into the overlay's coordinates, because positions relative
        // to different parents cannot be compared.
        ASSERT_TRUE(sheet->translate_coordinates(overlay, 0, 0, sheetX, sheetY));
        ASSERT_TRUE(bar->translate_coordinates(overlay, 0, 0, barX, barY));
        EXPECT_GT(bar->get_allocated_height(), 0);
        // The sheet's bottom edge must not pass the bar's top edge, and the bar's own bottom must
        // stay inside the overlay.
        EXPECT_LE(sheetY + sheet->get_allocated_height(), barY);
        EXPECT_LE(barY + bar->get_allocated_height(), overlay.get_allocated_height());

        // Once the message goes, the sheet is back at the bottom.
        // (Once the overlay has laid the sheet out again, which a busy machine
        // may take more than a few turns of the loop to do.)
        messages.current()->close();
        EXPECT_TRUE(waitFor([&] {
            return sheet->translate_coordinates(overlay, 0, 0, sheetX, sheetY) &&
                   sheetY + sheet->get_allocated_height() == overlay.get_allocated_height();
        })) << "the sheet's bottom stays at " << sheetY + sheet->get_allocated_height();
        // The first Esc goes back from the page of other apps, the second closes the sheet.
        press(GDK_KEY_Escape);
        press(GDK_KEY_Escape);
        EXPECT_FALSE(has("add_new_score_sheet"));
    }
}

// A folder's summary counts what the library gained: songs, the versions
// grouped under them, files repeating another file of the folder apart from
// songs already in the library; files that are no songs are said, not dropped.
// An imported song has no artist unless the file names one, and is no song
// to pick up from until it is opened.
TEST_F(ImportScreensTest, AFolderSaysWhatItStoredAndWhatItLeftOut) {
    // Already in the library before the folder comes.
    chooser->files.push_back({write("known.cho", "{title: Known}\n{artist: Band}\nold words"),
                              write("other.cho", "{title: Other}\nmore")});
    showAddSongSheet(scope());
    tap("card_chordpro");
    tap("card_files");
    ASSERT_TRUE(waitFor([&] { return songs() == 2; }));
    snack();
    // The old message has to go, or the check after the folder is read could meet this one.
    scope().get(snackBarHostProvider).current()->close();
    settle();

    write("Gig/Rock/song.cho", "{title: Song}\n{artist: Band}\n[C]live words");
    write("Gig/Studio/song.cho", "{title: Song}\n{artist: Band}\n[C]studio words");  // a second version
    write("Gig/nameless.cho", "{title: Nameless}\nla");                              // no artist
    write("Gig/copy/nameless.cho", "{title: Nameless}\nla");                         // the same file again
    write("Gig/known.cho", "{title: Known}\n{artist: Band}\nold words");             // in the library
    write("Gig/score.pdf", "%PDF-1.4");
    write("Gig/cover.jpg", "jpeg");
    write("Gig/notes.txt", "notes");
    showAddSongSheet(scope());
    tap("card_chordpro");
    chooser->folders.push_back((sources.path() / "Gig").string());
    tap("card_folder");
    ASSERT_TRUE(waitFor([&] { return folderView() && folderView()->controller().value().phase == FolderImportPhase::ready; }));
    // The PDF is counted apart; cover.jpg and notes.txt are the 2 other files.
    EXPECT_EQ(snack(), "1 PDF and 2 other files left out: only ChordPro songs and setlists come in from a folder");
    // A plain folder is no other app's backup.
    EXPECT_EQ(named<Gtk::Label>("folder_import_facts").get_text(), "ChordPro files  ·  5 songs");
    scope().get(snackBarHostProvider).current()->close();
    settle();

    tap("folder_import_primary");
    ASSERT_TRUE(waitFor([&] { return folderView()->controller().value().phase == FolderImportPhase::done; }));
    // The five files add up: Song and Nameless are 2 new songs, the second Song is 1 extra
    // version, the copied Nameless repeats a file, and Known was there before.
    const std::string summary =
        "2 songs imported, with 1 extra version · 1 was the same as another file here · 1 was already in your library";
    EXPECT_EQ(named<Gtk::Label>("folder_import_header_text").get_text(), summary);
    ASSERT_TRUE(waitFor([&] { return !snack().empty(); }));
    EXPECT_EQ(snack(), summary);
    shoot("folder_summary_counts");
    EXPECT_EQ(window->get_allocated_width(), 420) << "the summary wraps instead of widening the window";
    // Known and Other from before plus Song and Nameless. The extra version adds no song row.
    EXPECT_EQ(songs(), 4);

    auto& db = scope().get(appDatabaseProvider);
    const auto nameless = db.run([](DatabaseSession& s) {
        return s.select("SELECT artist IS NULL AS none FROM songs WHERE title = 'Nameless'").front().readInt("none");
    }).get();
    EXPECT_EQ(nameless, 1) << "no artist line stores no artist";
    const auto opened = db.run([](DatabaseSession& s) {
        // Covers the scores of the whole library, so the two files stored before the folder must
        // be unopened as well.
        return s.select("SELECT COUNT(*) AS n FROM scores WHERE last_accessed_at IS NOT NULL").front().readInt("n");
    }).get();
    EXPECT_EQ(opened, 0) << "an imported song was never opened";
}

TEST_F(ImportScreensTest, AFolderRunThatFailsSaysSoAndWhatStays) {
    // Pushing the route with a folder already in memory goes straight to the import screen,
    // without sheet or chooser.
    router().push("/import/folder", PickedFolder{"Gig", {{"a.cho", "{title: A}\nla"}, {"b.cho", "{title: B}\nlo"}}});
    ASSERT_TRUE(waitFor([&] { return folderView() && folderView()->controller().value().phase == FolderImportPhase::ready; }));
    // The trigger makes the first insert into songs fail. It is made after the screen is ready, so
    // it hits the run and not the reading. A temporary trigger belongs to one connection, so the
    // import has to write through the same one.
    scope().get(appDatabaseProvider).run([](DatabaseSession& s) {
        s.execute("CREATE TEMP TRIGGER refuse_songs BEFORE INSERT ON songs BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END");
    }).get();
    tap("folder_import_primary");
    ASSERT_TRUE(waitFor([&] { return folderView()->controller().value().phase == FolderImportPhase::interrupted; }));
    // The message is waited for on its own, since it may come up after the phase has changed.
    ASSERT_TRUE(waitFor([&] { return !snack().empty(); }));
    EXPECT_EQ(snack(), "The import stopped: the songs could not be stored. The songs imported before stay in your library.");
    shoot("folder_run_failed");
}

// A MobileSheets backup read into a folder import: the screen takes the
// attribution the reader began (it is not left for the next blank song in
// the editor) and reports the folder's songs with it, once.
TEST_F(ImportScreensTest, AFolderImportTakesThePendingAttributionAndReportsItsSongsOnce) {
    auto& attribution = scope().get(importAttributionProvider);
    // Stands in for the backup reader: the attribution has to be pending before the screen opens,
    // because the screen takes it over.
    attribution.begin({.via = ImportVia::mobilesheets, .origin = ImportOrigin::mobilesheets});
    router().push("/import/folder", PickedFolder{"Backup", {{"a.cho", "{title: A}\nla"}, {"b.cho", "{title: B}\nlo"}}});
    ASSERT_TRUE(waitFor([&] { return folderView() && folderView()->controller().value().phase == FolderImportPhase::ready; }));
    EXPECT_FALSE(attribution.pending().has_value()) << "the folder's, not the next song's";
    tap("folder_import_primary");
    ASSERT_TRUE(waitFor([&] { return folderView()->controller().value().phase == FolderImportPhase::done; }));
    // Collects the properties of each finished import from the recorded events. It is run again at
    // each call, so waiting on it sees new events.
    auto imports = [&] {
        std::vector<std::vector<std::string>> out;
        for (const auto& e : analytics->events) {
            if (e.event == AnalyticsEvent::importDone) out.push_back(test::propertyTexts(e.properties));
        }
        return out;
    };
    ASSERT_TRUE(waitFor([&] { return !imports().empty(); }));
    // Gives a second report the time to arrive; without this the count of 1 could be checked too
    // early.
    settle();
    ASSERT_EQ(imports().size(), 1u);
    const auto props = imports().front();
    for (const char* expected : {"via=mobilesheets", "origin=mobilesheets"}) {
        EXPECT_NE(std::find(props.begin(), props.end(), expected), props.end()) << expected;
    }
    EXPECT_EQ(songs(), 2);
}

TEST_F(ImportScreensTest, AHugeFileChosenAloneIsTooLargeNotUnreadable) {
    const auto big = write("huge.cho", "{title: Huge}\n");
    // Growing the file pads it with zero bytes up to 50 MiB. The title at its start is still
    // readable, so the size has to be what refuses it.
    std::filesystem::resize_file(*big.path, 50u * 1024u * 1024u);
    showAddSongSheet(scope());
    tap("card_chordpro");
    chooser->files.push_back({big});
    tap("card_files");
    ASSERT_TRUE(waitFor([&] { return !snack().empty(); }));
    EXPECT_EQ(snack(), "This file is too large to be a song (over 1 MB)");
    EXPECT_TRUE(has("add_new_score_sheet"));
}

TEST_F(ImportScreensTest, OneChordProFileOpensTheSong) {
    showAddSongSheet(scope());
    tap("card_chordpro");
    // A single file goes to the editor with its content and is not stored, unlike the batch of
    // three in the next test.
    chooser->files.push_back({write("one.cho", "{title: One}\n{capo: 2}\n[C]la")});
    tap("card_files");
    ASSERT_TRUE(waitFor([&] { return router().location() == "/score/new"; }));
    EXPECT_FALSE(has("add_new_score_sheet"));
    EXPECT_EQ(songs(), 0);  // the editor stores it on save
    shoot("single_file_editor");
}

TEST_F(ImportScreensTest, ThreeFilesShowProgressThenTheSummary) {
    showAddSongSheet(scope());
    tap("card_chordpro");
    chooser->files.push_back({write("a.cho", "{title: A}\nla"), write("b.cho", "{title: B}\nlo"),
                              write("c.cho", "{title: C}\nli")});
    tap("card_files");
    ASSERT_TRUE(waitFor([&] { return !snack().empty(); }));
    // By the time the summary shows, the progress dialog must have closed.
    EXPECT_FALSE(has("import_progress_dialog"));
    EXPECT_EQ(songs(), 3);
    EXPECT_EQ(snack(), "3 songs imported");
    shoot("batch_summary");
}

TEST_F(ImportScreensTest, ProgressDialogIgnoresEscAndClicks) {
    auto token = std::make_shared<int>();
    // The interface gets only a weak pointer to the token, so the test keeps the token alive for
    // as long as it uses the dialog.
    auto ui = std::make_shared<GtkImportUi>(scope(), std::weak_ptr<void>(std::static_pointer_cast<void>(token)));
    // No cancel callback is passed, so the dialog has no way out for the user: Esc must neither
    // close it nor reach the page behind it.
    ui->showProgress("Reading the ChordPro file…");
    settle();
    shoot("progress_dialog");
    press(GDK_KEY_Escape);
    EXPECT_TRUE(has("import_progress_dialog"));
    EXPECT_EQ(router().location(), "/");
    ui->closeProgress();
    settle();
    EXPECT_FALSE(has("import_progress_dialog"));
}

// "Reading the ChordPro file…" on a FIFO never closed and had no Esc: a read
// the user can stop offers Cancel, and Esc does the same.
TEST_F(ImportScreensTest, ALongReadCanBeCancelledWithItsButtonOrEsc) {
    auto token = std::make_shared<int>();
    auto ui = std::make_shared<GtkImportUi>(scope(), std::weak_ptr<void>(std::static_pointer_cast<void>(token)));
    struct Case {
        const char* locale;
        bool byEsc;
        const char* label;
    };
    // Covers both ways to cancel, the button and Esc, and checks the button's label in each
    // language.
    for (const Case& c : {Case{"en", false, "Cancel"}, Case{"it", true, "Annulla"}, Case{"es", false, "Cancelar"}}) {
        scope().get(appMessagesProvider).setLocale(c.locale);
        int cancelled = 0;
        // Passing a callback is what gives the dialog its Cancel button. The counter, not a flag,
        // shows that one cancel calls it exactly once.
        ui->showProgress("…", [&] { ++cancelled; });
        settle();
        EXPECT_EQ(named("import_progress_cancel").get_label(), c.label);
        shoot(std::string("progress_cancel_") + c.locale);
        if (c.byEsc) {
            press(GDK_KEY_Escape);
        } else {
            tap("import_progress_cancel");
        }
        settle();
        EXPECT_EQ(cancelled, 1) << c.locale;
        EXPECT_FALSE(has("import_progress_dialog")) << c.locale;
        ui->closeProgress();  // the caller's own close afterwards cancels nothing more
        EXPECT_EQ(cancelled, 1) << c.locale;
    }
    scope().get(appMessagesProvider).setLocale("en");
}

// A folder holding a link to "/" walked the whole disk and ended on a raw
// "filesystem error … Permission denied". Its own songs come in, and the
// message says one link was skipped.
TEST_F(ImportScreensTest, AFolderWithALinkToTheWholeDiskImportsItsOwnSongsAndSaysSo) {
    write("Gig/a.cho", "{title: Alpha}\nla");
    // The link sits inside the chosen folder but points outside it, so it must be counted and not
    // followed.
    std::filesystem::create_directory_symlink("/", sources.path() / "Gig" / "disk");
    showAddSongSheet(scope());
    tap("card_chordpro");
    chooser->folders.push_back((sources.path() / "Gig").string());
    tap("card_folder");
    ASSERT_TRUE(waitFor([&] { return router().location() == "/import/folder" && folderView(); }));
    auto* view = folderView();
    ASSERT_TRUE(waitFor([&] { return view->controller().value().phase == FolderImportPhase::ready; }));
    EXPECT_EQ(snack(), "1 link to a place outside the folder was skipped");
    ASSERT_TRUE(view->controller().value().preview);
    ASSERT_EQ(view->controller().value().preview->songs.size(), 1u);
    // Paths are relative to the chosen folder, so the song is "a.cho" and not "Gig/a.cho".
    EXPECT_EQ(view->controller().value().preview->songs[0].path, "a.cho");
    shoot("folder_link_skipped_narrow");
}

TEST_F(ImportScreensTest, AFolderOpensTheImportScreenAndRuns) {
    write("Gig/Rock/a.cho", "{title: Alpha}\n{artist: Band}\nla");
    write("Gig/Rock/b.cho", "{title: Beta}\nlo");
    write("Gig/Jazz/c.cho", "{title: Gamma}\nli");
    write("Gig/top.cho", "{title: Top}\nlu");
    // The first line is the setlist's name. "Alpha - Band" matches a song of the folder, while
    // Nowhere matches none and brings up the missing songs sheet later.
    write("Gig/Set.lst", "Friday\nAlpha - Band\nNowhere");
    showAddSongSheet(scope());
    tap("card_chordpro");
    chooser->folders.push_back((sources.path() / "Gig").string());
    tap("card_folder");
    ASSERT_TRUE(waitFor([&] { return router().location() == "/import/folder" && folderView(); }));
    auto* view = folderView();
    ASSERT_TRUE(waitFor([&] { return view->controller().value().phase == FolderImportPhase::ready; }));
    shoot("folder_ready_narrow");
    // Select: open the Rock folder and drop one song.
    view->controller().toggleExpanded("Rock");
    // Leaves three of the four songs selected, which is the number stored at the end.
    view->controller().toggleSong(0);
    settle();
    shoot("folder_selection_narrow");

    // Back during a run opens the leave sheet; keep importing.
    auto& db = scope().get(appDatabaseProvider);
    // Holds the database worker so that the run stays in its running phase while the screen is
    // pictured and the leave sheet is tried. Nothing in between may wait for the database.
    auto gate = std::make_shared<std::promise<void>>();
    auto opened = gate->get_future().share();
    db.runThen([opened](DatabaseSession&) { opened.wait(); }, [](Outcome<std::monostate>) {});
    // The same button starts the import, stops it while it runs and leaves the screen once it is
    // done; the phase decides which.
    tap("folder_import_primary");
    EXPECT_EQ(view->controller().value().phase, FolderImportPhase::running);
    shoot("folder_running_narrow");
    tap("folder_import_back");
    EXPECT_TRUE(view->leaveSheetOpen());
    shoot("folder_leave_sheet");
    tap("folder_import_keep");
    EXPECT_FALSE(view->leaveSheetOpen());
    // Stop from the top bar: back to ready, nothing stored.
    tap("folder_import_primary");
    // Opened only after Stop was clicked, so the run cannot have stored its songs before the
    // request came.
    gate->set_value();
    ASSERT_TRUE(waitFor([&] { return view->controller().value().phase == FolderImportPhase::ready; }));
    EXPECT_EQ(songs(), 0);
    // Resume: it runs to the end and the missing songs sheet comes first.
    tap("folder_import_primary");
    // The summary message waits until this sheet is closed, so the test has to confirm it before
    // looking for a snack bar.
    ASSERT_TRUE(waitFor([&] { return has("missing_setlist_songs_sheet"); }));
    shoot("folder_missing_songs");
    tap("missing_songs_ok");
    ASSERT_TRUE(waitFor([&] { return !snack().empty(); }));
    EXPECT_EQ(view->controller().value().phase, FolderImportPhase::done);
    EXPECT_EQ(songs(), 3);
    shoot("folder_done_narrow");
    tap("folder_import_primary");  // Done leaves
    ASSERT_TRUE(waitFor([&] { return folderView() == nullptr; }));
}

TEST_F(ImportScreensTest, TheFolderListTakesSpaceAndEnter) {
    router().push("/import/folder", PickedFolder{"Keys", {{"Rock/a.cho", "{title: Alpha}\nla"},
                                                          {"Rock/b.cho", "{title: Beta}\nlo"},
                                                          {"c.cho", "{title: Gamma}\nli"}}});
    ASSERT_TRUE(waitFor([&] {
        auto* v = folderView();
        return v && v->controller().value().phase == FolderImportPhase::ready;
    }));
    auto* view = folderView();
    // Gives the first row of a kind, or the number of rows when there is none, which the ASSERT_LT
    // after each call catches.
    auto position = [&](FolderImportRow::Kind kind) {
        const auto& rows = view->rows();
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (rows[i].kind == kind) return i;
        }
        return rows.size();
    };
    const std::size_t before = view->rows().size();
    const std::size_t folder = position(FolderImportRow::Kind::folder);
    ASSERT_LT(folder, before);
    // Keys go to the focused widget, so the list must have the focus before any press; the cursor
    // then says which row they act on.
    view->list().grab_focus();
    view->list().setCursor(folder);
    press(GDK_KEY_Return);  // Enter opens the folder: its two songs show under it
    // The rows of the view and the count of the list widget are checked together, since the two
    // must stay in step.
    EXPECT_EQ(view->rows().size(), before + 2);
    EXPECT_EQ(view->list().rowCount(), before + 2);
    press(GDK_KEY_Return);  // and closes it
    EXPECT_EQ(view->rows().size(), before);

    const auto selected = view->controller().value().selectedSongs.size();
    // The folder is closed again, so the first song row is c.cho, which lies outside any folder.
    const std::size_t song = position(FolderImportRow::Kind::song);
    ASSERT_LT(song, view->rows().size());
    view->list().setCursor(song);
    press(GDK_KEY_space);  // Space leaves the song out
    EXPECT_EQ(view->controller().value().selectedSongs.size(), selected - 1);
    press(GDK_KEY_space);  // and takes it back
    EXPECT_EQ(view->controller().value().selectedSongs.size(), selected);
}

TEST_F(ImportScreensTest, TheFolderScreenWideAndDark) {
    scope().get(appSettingsProvider).updateThemeMode(AppThemeMode::dark);
    wide();
    router().push("/import/folder", PickedFolder{"Wide", {{"Rock/a.cho", "{title: A}"}, {"b.cho", "{title: B}"},
                                                          {"Set.lst", "Set\nA"}}});
    // The folder is read after the route opens, so the picture has to wait for the ready phase.
    ASSERT_TRUE(waitFor([&] {
        auto* v = folderView();
        return v && v->controller().value().phase == FolderImportPhase::ready;
    }));
    shoot("folder_ready_wide_dark");
}

TEST_F(ImportScreensTest, EverythingInTheLibraryLeavesNothingToImport) {
    router().push("/import/folder", PickedFolder{"Broken", {{"a.cho", "{title: A}"}}});
    ASSERT_TRUE(waitFor([&] { return folderView() != nullptr; }));
    auto* view = folderView();
    ASSERT_TRUE(waitFor([&] { return view->controller().value().phase == FolderImportPhase::ready; }));
    // A folder whose every song is in the library.
    tap("folder_import_primary");
    ASSERT_TRUE(waitFor([&] { return view->controller().value().phase == FolderImportPhase::done; }));
    router().pop();
    settle();
    // The folder has another name but the same file, and the song must be recognised by itself and
    // not by where it came from.
    router().push("/import/folder", PickedFolder{"Again", {{"a.cho", "{title: A}"}}});
    ASSERT_TRUE(waitFor([&] {
        auto* v = folderView();
        return v && v->controller().value().phase == FolderImportPhase::ready;
    }));
    // With nothing to select the button is disabled, and the header says why.
    EXPECT_FALSE(named("folder_import_primary").get_sensitive());
    EXPECT_EQ(named<Gtk::Label>("folder_import_header_text").get_text(), "Everything is already in your library");
    shoot("folder_everything_in_library");
}

// A SongBook Pro backup of three songs (one a PDF), two songs that cannot
// come in, folders, labels and two setlists.
std::string songbookProBackup() {
    using nlohmann::json;
    // Only Gamma's PDF is packed. Lost names lost.pdf, which is not in the archive, and Odd has a
    // type the import does not take, so these two end up as skipped. Alpha is the one song with a
    // folder and a tag.
    const std::string pdf = sbp::tinyPdf("Gamma");
    const json data{
        {"folders", json::array({json{{"Id", 1}, {"Name", "Live"}}})},
        {"songs", json::array({
                      json{{"Id", 1}, {"name", "Alpha"}, {"author", "Band"}, {"type", 1}, {"content", "[C]alpha"},
                           {"_tags", {"Rock"}}, {"_folders", {1}}},
                      json{{"Id", 2}, {"name", "Beta"}, {"type", 1}, {"content", "[D]beta"}},
                      json{{"Id", 3}, {"name", "Gamma"}, {"type", 2}, {"content", "gamma.pdf"}},
                      json{{"Id", 4}, {"name", "Odd"}, {"type", 3}, {"content", "x"}},
                      json{{"Id", 5}, {"name", "Lost"}, {"author", "Band"}, {"type", 2}, {"content", "lost.pdf"}},
                  })},
        {"sets", json::array({
                     json{{"details", {{"Id", 1}, {"name", "Sunday"}}},
                          {"contents", json::array({json{{"SongId", 2}}, json{{"SongId", 1}}})}},
                     json{{"details", {{"Id", 2}, {"name", "Pdfs"}}}, {"contents", json::array({json{{"SongId", 3}}})}},
                 })},
    };
    return sbp::backup(sbp::dataFileText(data), true, {{"pdf/gamma.pdf", pdf}});
}

// From the first window: the add button, another app, SongBook Pro, the
// file, the progress dialog, the import screen with what is left out and
// why, Import, Done; the songs in the library, the setlists on their tab.
TEST_F(ImportScreensTest, ASongbookProBackupComesInFromTheAddButton) {
    scope().get(appSettingsProvider).updateThemeMode(AppThemeMode::light);
    auto& db = scope().get(appDatabaseProvider);
    // Puts one song of the user's own in the library first, which is why 4 songs are expected
    // after three come in.
    db.run([](DatabaseSession& s) {
        SqliteScoreRepository::saveIn(s, Score::create(TextContent{"[G]mine"}, "Mine"), &DateTime::nowLocal);
    }).get();
    ASSERT_TRUE(waitFor([&] { return has("library_add"); }));
    tap("library_add");
    ASSERT_TRUE(waitFor([&] { return has("add_new_score_sheet"); }));
    tap("card_other_app");
    shoot("sbp_other_app_card");
    chooser->files.push_back({write("my.backup.sbpbackup", songbookProBackup())});
    {
        // The dialog is up until the read's answer reaches the main loop, and a
        // backup this small can be read within the click's own loop turns: the
        // worker that reads it waits behind this job until the dialog was seen.
        std::promise<void> gate;
        scope().get(backupWorkerProvider).post([seen = gate.get_future().share()] { seen.wait(); });
        // Opens the gate when the block ends, also when a failed assertion leaves it early, so the
        // worker is not held for good. It is declared after the promise and therefore destroyed
        // before it.
        const std::unique_ptr<std::promise<void>, void (*)(std::promise<void>*)> open(
            &gate, [](std::promise<void>* g) { g->set_value(); });
        tap("card_songbook_pro");
        auto* progress = findNamed<Gtk::Label>(root(), "import_progress_message");
        ASSERT_NE(progress, nullptr);
        EXPECT_EQ(progress->get_text(), "Reading the SongBook Pro backup…");
    }
    ASSERT_TRUE(waitFor([&] {
        return folderView() && folderView()->controller().value().phase == FolderImportPhase::ready;
    }));
    EXPECT_EQ(router().location(), "/import/folder");
    EXPECT_FALSE(has("add_new_score_sheet"));
    EXPECT_FALSE(has("import_progress_dialog"));
    // Only the last extension is cut off, so the dot inside "my.backup" stays.
    EXPECT_EQ(named<Gtk::Label>("folder_import_title").get_text(), "my.backup");
    // The two songs that cannot come in are not part of the 3.
    EXPECT_EQ(named<Gtk::Label>("folder_import_facts").get_text(), "SongBook Pro  ·  3 songs  ·  2 setlists");
    std::vector<std::string> skipped;
    // Reads the skipped rows as the list shows them. The artist stands before the reason when the
    // backup names one, as for Lost; Odd has no author and shows the reason alone.
    for (const auto& row : folderView()->rows()) {
        if (row.kind == FolderImportRow::Kind::skipped) skipped.push_back(row.title + " — " + row.subtitle);
    }
    EXPECT_EQ(skipped, (std::vector<std::string>{"Odd — Song type not supported",
                                                 "Lost — Band · PDF missing from the backup"}));
    folderView()->controller().toggleExpanded("Live");
    shoot("sbp_preview_narrow");
    folderView()->list().setCursor(folderView()->rows().size() - 1);  // down to what is left out
    shoot("sbp_skipped_narrow");

    tap("folder_import_primary");
    ASSERT_TRUE(waitFor([&] { return folderView()->controller().value().phase == FolderImportPhase::done; }));
    EXPECT_EQ(songs(), 4);
    shoot("sbp_done_narrow");
    tap("folder_import_primary");  // Done leaves
    // Done has to lead back to the library and not to the sheet the import began from.
    ASSERT_TRUE(waitFor([&] { return folderView() == nullptr && router().location() == "/"; }));
    shoot("sbp_library_narrow");
    tap("nav_setlists");
    ASSERT_TRUE(waitFor([&] { return router().location() == "/setlists"; }));
    const auto setlists = db.run([](DatabaseSession& s) {
        return s.select("SELECT COUNT(*) AS n FROM setlists WHERE deleted_at IS NULL").front().readInt("n");
    }).get();
    EXPECT_EQ(setlists, 2);
    shoot("sbp_setlists_narrow");
}

// Imported again, wide, dark and in Spanish: no song doubles, and the
// setlists come in under new names. Then in Italian with the ink palette,
// the messages of a broken and of an empty backup.
TEST_F(ImportScreensTest, ASongbookProBackupImportedAgainAndItsMessages) {
    scope().get(appSettingsProvider).updateThemeMode(AppThemeMode::dark);
    scope().get(appMessagesProvider).setLocale("es");
    wide();
    const auto file = write("Backup.sbpbackup", songbookProBackup());
    // The second round takes the same file. Its songs are all known by then, but the setlists can
    // still be chosen, so the import button works and the run reaches done.
    for (int round = 0; round < 2; ++round) {
        showAddSongSheet(scope());
        tap("card_other_app");
        chooser->files.push_back({file});
        tap("card_songbook_pro");
        ASSERT_TRUE(waitFor([&] {
            return folderView() && folderView()->controller().value().phase == FolderImportPhase::ready;
        }));
        if (round == 1) shoot("sbp_again_wide_dark_es");
        tap("folder_import_primary");
        ASSERT_TRUE(waitFor([&] { return folderView()->controller().value().phase == FolderImportPhase::done; }));
        tap("folder_import_primary");
        ASSERT_TRUE(waitFor([&] { return folderView() == nullptr; }));
    }
    EXPECT_EQ(songs(), 3);
    const auto names = scope().get(appDatabaseProvider).run([](DatabaseSession& s) {
        std::vector<std::string> out;
        for (const auto& row : s.select("SELECT name FROM setlists WHERE deleted_at IS NULL ORDER BY name")) {
            out.push_back(row.readText("name"));
        }
        return out;
    }).get();
    // The second copy of each setlist gets the app's name as a suffix, so nothing of the first
    // import is overwritten or merged.
    EXPECT_EQ(names, (std::vector<std::string>{"Pdfs", "Pdfs (SongBook Pro)", "Sunday", "Sunday (SongBook Pro)"}));

    // The first run's summary goes before the messages are read.
    for (int i = 0; i < 5 && !snack().empty(); ++i) {
        scope().get(snackBarHostProvider).current()->close();
        settle();
    }
    scope().get(appSettingsProvider).updateThemeMode(AppThemeMode::light);
    scope().get(appSettingsProvider).updateColorPalette(AppColorPalette::mono);
    scope().get(appMessagesProvider).setLocale("it");
    struct Case {
        const char* name;
        std::string bytes;
        const char* message;
    };
    using nlohmann::json;
    // The second case is a well-formed backup whose one song has an unsupported type. It shows
    // that a backup with nothing to import gets its own message and is not called invalid.
    const Case cases[] = {
        {"broken", "not a zip", "Il file non è un backup SongBook Pro valido."},
        {"empty", sbp::backup(sbp::dataFileText(json{{"songs", json::array({json{{"Id", 1}, {"type", 7}}})}}), true),
         "Il backup non contiene brani o scalette importabili."},
    };
    for (const auto& c : cases) {
        showAddSongSheet(scope());
        tap("card_other_app");
        chooser->files.push_back({write(std::string(c.name) + ".sbpbackup", c.bytes)});
        tap("card_songbook_pro");
        ASSERT_TRUE(waitFor([&] { return !snack().empty(); })) << c.name;
        EXPECT_EQ(snack(), c.message);
        EXPECT_TRUE(has("add_new_score_sheet")) << "the sheet stays for another choice";
        shoot(std::string("sbp_message_") + c.name + "_it_ink");
        // Closed before the next case, whose wait for a message would otherwise end at once on
        // this text.
        scope().get(snackBarHostProvider).current()->close();
        press(GDK_KEY_Escape);
        press(GDK_KEY_Escape);
    }
}

}  // namespace
}  // namespace bramet
