#include "app/presentation/start_up.hpp"

#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/window.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "core/platform/web_process_environment.hpp"
#include "app/presentation/app_root.hpp"
#include "app/presentation/database_error_screen.hpp"
#include "app/providers/sync_providers.hpp"
#include "core/data/network/network_warm_up.hpp"
#include "core/presentation/first_rows_notice.hpp"
#include "core/providers/app_providers.hpp"
#include "features/settings/data/app_settings_repository.hpp"
#include "features/settings/presentation/providers/app_settings_notifier.hpp"
#include "features/songs/data/score_repository.hpp"
#include "features/library/presentation/home/homepage.hpp"
#include "features/covers/presentation/cover_art_providers.hpp"
#include "features/songs/presentation/library_providers.hpp"
#include "features/sync/presentation/sync_controller.hpp"

#include <sqlite3.h>
#include "core/router/app_router_provider.hpp"
#include "support/gtk_test_support.hpp"
#include "support/log_capture.hpp"
#include "support/main_loop_pump.hpp"
#include "support/test_paths.hpp"
#include "support/x_input.hpp"

namespace bramet {
namespace {

std::vector<std::string> errorLines(const test::LogCapture& logs) {
    std::vector<std::string> out;
    for (const auto& r : logs.records()) {
        if (r.level == LogLevel::error) out.push_back(r.line);
    }
    return out;
}

void writeFile(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

class StartUpTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(360, 560);
    }
    void TearDown() override {
        if (window && window->get_child()) window->remove();
        startUp.reset();
        window.reset();
    }

    void start(bool maintenance = false, StartUpOptions options = {}) {
        options.appDataFolder = [folder = dir.path()] { return folder; };
        options.show = [this](Gtk::Widget& root) {
            if (window->get_child()) window->remove();
            window->add(root);
            window->show_all();
        };
        options.maintenance = maintenance;
        options.maintenanceFinished = [this] { maintenanceDone = true; };
        startUp = std::make_unique<AppStartUp>(std::move(options));
        startUp->startApp();
        waitForOutcome();
    }
    void waitForOutcome() {
        ASSERT_TRUE(test::pumpMainContextUntil(nullptr, [&] {
            return startUp->phase() == AppStartUp::Phase::running || startUp->phase() == AppStartUp::Phase::failed;
        }));
        test::pumpIdle();
    }
    // One small song stored through the running app's repository.
    void saveOneSong() {
        const auto t = std::chrono::system_clock::time_point{};
        Score song({.uuid = "11111111-1111-4111-8111-111111111111", .title = "Song", .artist = "A",
                    .content = TextContent{"{title: Song}\n[G]La\n"}, .createdAt = t, .updatedAt = t});
        bool saved = false;
        startUp->scope()->get(scoreRepositoryProvider).saveScore(song, [&](auto) { saved = true; });
        ASSERT_TRUE(test::pumpMainContextUntil(nullptr, [&] { return saved; }));
    }

    test::TempDir dir;
    std::unique_ptr<Gtk::Window> window;
    std::unique_ptr<AppStartUp> startUp;
    bool maintenanceDone = false;
};

TEST_F(StartUpTest, AGoodFolderShowsTheLibraryTab) {
    test::LogCapture logs;
    unsetenv(kSoftwareGlVariable);
    start(true);
    ASSERT_EQ(startUp->phase(), AppStartUp::Phase::running);
    ASSERT_NE(startUp->scope(), nullptr);
    EXPECT_EQ(startUp->scope()->get(appRouterProvider).location(), "/");
    EXPECT_EQ(window->get_child(), &startUp->root()->widget());
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "bramet.sqlite"));
    EXPECT_EQ(window->get_title(), "Bramet");
    // The housekeeping runs after the root shows, without holding it back.
    EXPECT_TRUE(test::pumpMainContextUntil(nullptr, [&] { return maintenanceDone; }));
    EXPECT_TRUE(errorLines(logs).empty());
    // Software GL is for the web view's processes: a start that shows none sets nothing.
    EXPECT_EQ(getenv(kSoftwareGlVariable), nullptr);
}

// The root goes in a window whose size is known beforehand: a wide window gets
// its first page in the wide form at once, not a narrow page first that the
// move to the wide form throws away (a whole page built twice on the way to
// the first frame). A narrow one starts narrow, as before.
TEST_F(StartUpTest, TheFirstPageIsBuiltOnceInTheFormOfTheWindowSize) {
    struct Case {
        int width, height;
        std::vector<std::string> locations;
    };
    const Case cases[] = {
        {1280, 720, {"/wide/library"}},
        {360, 560, {"/"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(c.width, c.height);
        std::vector<std::string> locations;
        StartUpOptions options;
        options.windowSize = [&c] { return std::optional(std::pair{c.width, c.height}); };
        options.overrides.push_back(appRouterProvider.overrideWith([&locations](ProviderScope& scope) {
            auto router = std::make_shared<Router>(makeAppRouteTable(), appRouterOptions(scope));
            router->signalChanged().connect([&locations, r = router.get()] {
                if (locations.empty() || locations.back() != r->location()) locations.push_back(r->location());
            });
            return router;
        }));
        start(false, std::move(options));
        ASSERT_EQ(startUp->phase(), AppStartUp::Phase::running);
        EXPECT_EQ(locations, c.locations);
        window->remove();
        startUp.reset();
    }
}

// The library screen says once, in an idle turn after the frame that draws
// it, that its first content is on screen: the welcome of an empty library,
// the rows of one with songs; never the progress circle shown before them.
TEST_F(StartUpTest, TheLibraryScreenTellsOnceWhenItsFirstContentIsDrawn) {
    struct Case {
        const char* library;
        bool addSong;  // saved in the run before this one
        const char* panel;
    };
    const Case cases[] = {{"empty", false, "welcome"}, {"one song", true, "list"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.library);
        if (c.addSong) {
            start();
            ASSERT_EQ(startUp->phase(), AppStartUp::Phase::running);
            ASSERT_NO_FATAL_FAILURE(saveOneSong());
            window->remove();
            startUp.reset();
        }
        std::vector<std::string> panels;  // the home panel's state at each notice
        auto notice = std::make_shared<FirstRowsNotice>();
        notice->shown = [&] {
            auto* home = test::findNamedWidget<Homepage>(*window, "homepage");
            panels.push_back(home ? home->panelState() : "no home page");
        };
        StartUpOptions options;
        options.overrides.push_back(firstRowsNoticeProvider.overrideWithValue(notice));
        start(false, std::move(options));
        ASSERT_EQ(startUp->phase(), AppStartUp::Phase::running);
        ASSERT_TRUE(test::pumpMainContextUntil(nullptr, [&] { return !panels.empty(); }));
        window->queue_draw();
        for (int i = 0; i < 5; ++i) test::pumpIdle();
        EXPECT_EQ(panels, std::vector<std::string>{c.panel});
        window->remove();
        startUp.reset();
    }
}

// The root goes in the window with what its first frame shows already read:
// the stored settings (not the default look) and, in a library with songs,
// its first rows (not the progress circle that used to be laid out and drawn
// a moment before them, the whole window again after).
TEST_F(StartUpTest, TheRootShowsWithTheSettingsAndTheFirstRowsAlreadyRead) {
    struct Case {
        const char* library;
        bool addSong;
        const char* panel;  // the home panel's state as the root goes in
    };
    const Case cases[] = {{"empty", false, "welcome"}, {"one song", true, "list"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.library);
        test::TempDir folder;
        auto shows = [this, &folder](std::function<void(Gtk::Widget&)> seen) {
            StartUpOptions options;
            options.appDataFolder = [path = folder.path()] { return path; };
            options.show = [this, seen](Gtk::Widget& root) {
                if (seen) seen(root);
                if (window->get_child()) window->remove();
                window->add(root);
                window->show_all();
            };
            options.maintenance = false;
            startUp = std::make_unique<AppStartUp>(std::move(options));
            startUp->startApp();
            waitForOutcome();
        };
        // The run before this one stores a setting, and the song.
        shows({});
        ASSERT_EQ(startUp->phase(), AppStartUp::Phase::running);
        startUp->scope()->get(appSettingsProvider).updateShowCovers(false);
        if (c.addSong) {
            ASSERT_NO_FATAL_FAILURE(saveOneSong());
        }
        window->remove();
        startUp.reset();

        std::optional<bool> showCovers;
        std::string panel = "not shown";
        shows([&](Gtk::Widget& root) {
            const auto& settings = startUp->scope()->get(appSettingsProvider).state().get();
            if (settings.value()) showCovers = settings.value()->showCovers;
            auto* home = test::findNamedWidget<Homepage>(root, "homepage");
            panel = home ? home->panelState() : "no home page";
        });
        ASSERT_EQ(startUp->phase(), AppStartUp::Phase::running);
        EXPECT_EQ(showCovers, std::optional(false)) << "the stored settings, read before the root shows";
        if (c.panel) EXPECT_EQ(panel, c.panel);
        window->remove();
        startUp.reset();
    }
}

// The whole library and the housekeeping wait for the frame that shows the
// first page: at the moment the first rows are on screen neither has run
// (on a small library both used to be done before that frame was laid out;
// on 10,000 songs the read and the list's rebuild landed inside it). A root
// that is never drawn gets both after a wait all the same.
TEST_F(StartUpTest, TheRestOfTheLibraryAndTheHousekeepingWaitForTheFirstFrame) {
    start();
    ASSERT_EQ(startUp->phase(), AppStartUp::Phase::running);
    ASSERT_NO_FATAL_FAILURE(saveOneSong());
    window->remove();
    startUp.reset();

    struct Case {
        const char* what;
        bool drawn;
    };
    for (const Case c : {Case{"drawn", true}, Case{"never drawn", false}}) {
        SCOPED_TRACE(c.what);
        maintenanceDone = false;
        std::optional<bool> libraryReadAtRows;
        std::optional<bool> housekeptAtRows;
        std::optional<bool> backfillAtRows;
        std::string panelAtRows;
        auto notice = std::make_shared<FirstRowsNotice>();
        notice->shown = [&] {
            libraryReadAtRows = !startUp->scope()->get(scoreListControllerProvider).value().isLoading();
            housekeptAtRows = maintenanceDone;
            backfillAtRows = startUp->scope()->exists(durationBackfillProvider);
            auto* home = test::findNamedWidget<Homepage>(*window, "homepage");
            panelAtRows = home ? home->panelState() : "no home page";
        };
        StartUpOptions options;
        options.overrides.push_back(firstRowsNoticeProvider.overrideWithValue(notice));
        options.appDataFolder = [folder = dir.path()] { return folder; };
        options.show = [this, drawn = c.drawn](Gtk::Widget& root) {
            window->add(root);
            if (drawn) window->show_all();
        };
        options.maintenanceFinished = [this] { maintenanceDone = true; };
        startUp = std::make_unique<AppStartUp>(std::move(options));
        const auto started = std::chrono::steady_clock::now();
        startUp->startApp();
        waitForOutcome();
        ASSERT_EQ(startUp->phase(), AppStartUp::Phase::running);
        auto& library = startUp->scope()->get(scoreListControllerProvider);
        ASSERT_TRUE(test::pumpMainContextUntil(nullptr, [&] { return !library.value().isLoading() && maintenanceDone; }));
        ASSERT_TRUE(library.value().value() && *library.value().value());
        EXPECT_EQ((*library.value().value())->size(), 1u);
        if (c.drawn) {
            ASSERT_TRUE(test::pumpMainContextUntil(nullptr, [&] { return libraryReadAtRows.has_value(); }));
            EXPECT_EQ(panelAtRows, "list") << "the first page's rows";
            EXPECT_EQ(libraryReadAtRows, std::optional(false));
            EXPECT_EQ(housekeptAtRows, std::optional(false));
            // The cover and duration checks (a read of every song without a
            // duration, then the network) start after that frame too.
            EXPECT_EQ(backfillAtRows, std::optional(false));
            EXPECT_TRUE(test::pumpMainContextUntil(
                nullptr, [&] { return startUp->scope()->exists(durationBackfillProvider); }));
        } else {
            EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(kAfterFirstFrameWaitMs));
        }
        window->remove();
        startUp.reset();
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(360, 560);
    }
}

// A sync controller whose state says whether sync is on (no engine behind it).
std::shared_ptr<SyncController> startUpTestSyncController(bool enabled) {
    auto controller = std::make_shared<SyncController>();
    controller->replace(SyncUiState{.loaded = true, .enabled = enabled});
    return controller;
}

// The network stack loads on its own thread after the first frame, and only
// for a library that syncs: at once when sync is on by then, when it is
// switched on otherwise, never while it stays off.
TEST_F(StartUpTest, TheNetworkWarmsUpAfterTheFirstFrameOnlyWhenSyncIsOn) {
    struct Case {
        const char* what;
        bool onAtStart;
        bool switchedOnLater;
    };
    for (const Case c : {Case{"on from the start", true, false}, Case{"off", false, false},
                         Case{"switched on later", false, true}}) {
        SCOPED_TRACE(c.what);
        auto runs = std::make_shared<std::atomic<int>>(0);
        auto warmUp = std::make_shared<NetworkWarmUp>([runs] { ++*runs; });
        auto controller = startUpTestSyncController(c.onAtStart);
        StartUpOptions options;
        options.overrides.push_back(networkWarmUpProvider.overrideWithValue(warmUp));
        options.overrides.push_back(syncControllerProvider.overrideWithValue(controller));
        start(true, std::move(options));
        ASSERT_EQ(startUp->phase(), AppStartUp::Phase::running);
        // The housekeeping starts right after the warm-up's turn.
        ASSERT_TRUE(test::pumpMainContextUntil(nullptr, [&] { return maintenanceDone; }));
        EXPECT_EQ(warmUp->started(), c.onAtStart);
        if (c.switchedOnLater) {
            controller->replace(SyncUiState{.loaded = true, .enabled = true});
            EXPECT_TRUE(warmUp->started());
        }
        if (warmUp->started()) {
            auto ready = warmUp->ready();
            ASSERT_TRUE(test::pumpMainContextUntil(nullptr, [&] { return ready.done(); }));
            EXPECT_EQ(runs->load(), 1);
        } else {
            test::pumpIdle();
            EXPECT_EQ(runs->load(), 0);
        }
        window->remove();
        startUp.reset();
        maintenanceDone = false;
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(360, 560);
    }
}

// A quit right after the first frame meets the warm-up still loading: the
// start-up's end waits for its thread, which would otherwise run on inside
// the dynamic loader while the process tears down around it.
TEST_F(StartUpTest, AQuitRightAfterTheFirstFrameWaitsForTheNetworkWarmUp) {
    auto began = std::make_shared<std::atomic<bool>>(false);
    auto finished = std::make_shared<std::atomic<bool>>(false);
    StartUpOptions options;
    options.overrides.push_back(networkWarmUpProvider.overrideWith([began, finished](ProviderScope&) {
        return std::make_shared<NetworkWarmUp>([began, finished] {
            *began = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            *finished = true;
        });
    }));
    options.overrides.push_back(syncControllerProvider.overrideWithValue(startUpTestSyncController(true)));
    start(false, std::move(options));
    ASSERT_EQ(startUp->phase(), AppStartUp::Phase::running);
    ASSERT_TRUE(test::pumpMainContextUntil(nullptr, [&] { return began->load(); }));
    window->remove();
    startUp.reset();
    EXPECT_TRUE(finished->load()) << "the thread was left running";
}

// A library whose rows cannot be read still gets its root, and the home
// page says why instead of a progress circle that never ends: the first page
// fails, and the whole library, which nothing holds back any more, fails too.
TEST_F(StartUpTest, ALibraryThatCannotBeReadShowsTheRootAndTheError) {
    start();
    ASSERT_EQ(startUp->phase(), AppStartUp::Phase::running);
    ASSERT_NO_FATAL_FAILURE(saveOneSong());
    window->remove();
    startUp.reset();
    {
        // The songs' tag links are gone (a damaged library): every read of the rows fails.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((dir.path() / "bramet.sqlite").c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "DROP TABLE song_tags; CREATE VIEW song_tags AS SELECT 1 AS lost",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    test::LogCapture logs;
    start();
    ASSERT_EQ(startUp->phase(), AppStartUp::Phase::running);
    EXPECT_EQ(window->get_child(), &startUp->root()->widget());
    Homepage* home = nullptr;
    ASSERT_TRUE(test::pumpMainContextUntil(nullptr, [&] {
        home = test::findNamedWidget<Homepage>(*window, "homepage");
        return home && home->panelState() == "error";
    })) << (home ? home->panelState() : "no home page");
    auto* error = test::findNamedWidget<Gtk::Label>(*home, "home_error");
    ASSERT_NE(error, nullptr);
    EXPECT_TRUE(error->get_mapped());
    // A sentence for the person; SQLite's words, with the column, in the log.
    EXPECT_NE(error->get_text().raw().find("Something went wrong: try again"), std::string::npos) << error->get_text();
    EXPECT_EQ(error->get_text().raw().find("song_id"), std::string::npos) << error->get_text();
    bool logged = false;
    for (const auto& line : logs.lines()) logged = logged || line.find("song_id") != std::string::npos;
    EXPECT_TRUE(logged);
}

// Settings that never arrive (a stuck read) do not keep the window empty:
// the root shows after its wait, in the default look, and takes the
// settings whenever they come.
TEST_F(StartUpTest, ASettingsReadThatDoesNotAnswerStillShowsTheRoot) {
    struct SilentSettings final : AppSettingsRepository {
        void get(GetDone done) override { waiting.push_back(std::move(done)); }
        void save(AppSettings, Done done) override { done(nullptr); }
        void saveDeviceIdentity(std::string, std::string, Done done) override { done(nullptr); }
        std::vector<GetDone> waiting;
    };
    auto settings = std::make_shared<SilentSettings>();
    StartUpOptions options;
    options.overrides.push_back(appSettingsRepositoryProvider.overrideWithValue(settings));
    start(false, std::move(options));
    ASSERT_EQ(startUp->phase(), AppStartUp::Phase::running);
    EXPECT_EQ(window->get_child(), &startUp->root()->widget());
    EXPECT_TRUE(startUp->scope()->get(appSettingsProvider).state().get().isLoading());
    ASSERT_FALSE(settings->waiting.empty());
    AppSettings stored = AppSettings::defaults();
    stored.showCovers = false;
    settings->waiting.front()(stored, nullptr);
    EXPECT_FALSE(startUp->scope()->get(appSettingsProvider).state().get().value()->showCovers);
}

TEST_F(StartUpTest, ADamagedFileShowsTheErrorScreenAndRetryRecovers) {
    writeFile(dir.path() / "bramet.sqlite", std::string(4096, 'x'));
    test::LogCapture logs;
    start();
    ASSERT_EQ(startUp->phase(), AppStartUp::Phase::failed);
    ASSERT_NE(startUp->errorScreen(), nullptr);
    EXPECT_EQ(window->get_child(), startUp->errorScreen());
    EXPECT_EQ(startUp->scope(), nullptr);
    auto errors = errorLines(logs);
    ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(errors);
    EXPECT_EQ(errors[0], "[Database] Failed to initialize the database");
    EXPECT_TRUE(startUp->errorScreen()->retryButton().is_focus());

    // Retry while the cause persists: the error screen again, logged again.
    ASSERT_TRUE(test::clickAt(startUp->errorScreen()->retryButton()));
    test::pumpIdle();
    waitForOutcome();
    EXPECT_EQ(startUp->phase(), AppStartUp::Phase::failed);
    EXPECT_EQ(errorLines(logs).size(), 2u);

    // Repaired: Retry opens the app in the same process.
    std::filesystem::remove(dir.path() / "bramet.sqlite");
    ASSERT_TRUE(test::clickAt(startUp->errorScreen()->retryButton()));
    test::pumpIdle();
    waitForOutcome();
    EXPECT_EQ(startUp->phase(), AppStartUp::Phase::running);
    EXPECT_EQ(window->get_child(), &startUp->root()->widget());
}

// A library of a newer version and a file that is no library gave the same
// generic screen, the reason only in the log. Each says what is wrong, and
// the technical text waits behind "Details".
TEST_F(StartUpTest, TheErrorScreenSaysWhyTheLibraryDidNotOpen) {
    struct Case {
        const char* what;
        std::function<void(const std::filesystem::path&)> prepare;
        const char* message;
        const char* detail;
    };
    const Case cases[] = {
        {"not a library", [](const std::filesystem::path& file) { writeFile(file, std::string(4096, 'x')); },
         "Bramet could not start.\nThis file is not a Bramet library.", "file is not a database"},
        {"newer version",
         [](const std::filesystem::path& file) {
             sqlite3* db = nullptr;
             ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
             sqlite3_exec(db, "CREATE TABLE t (x); PRAGMA user_version = 999;", nullptr, nullptr, nullptr);
             sqlite3_close(db);
         },
         "Bramet could not start.\nThis library was written by a newer version of Bramet.", "schema 999"},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(dir.path() / "bramet.sqlite");
        c.prepare(dir.path() / "bramet.sqlite");
        test::LogCapture logs;
        start();
        ASSERT_EQ(startUp->phase(), AppStartUp::Phase::failed) << c.what;
        auto* screen = startUp->errorScreen();
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->messageLabel().get_text(), c.message) << c.what;
        EXPECT_EQ(screen->detailsExpander().get_label(), "Details");
        EXPECT_FALSE(screen->detailsExpander().get_expanded()) << "the detail waits behind the expander";
        EXPECT_NE(screen->detailsLabel().get_text().find(c.detail), std::string::npos)
            << c.what << ": " << screen->detailsLabel().get_text();
        window->remove();
        startUp.reset();
    }
    // A newer library is never re-stamped.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dir.path() / "bramet.sqlite").c_str(), &db), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &stmt, nullptr);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(stmt, 0), 999);
    sqlite3_finalize(stmt);
    sqlite3_close(db);

    DatabaseErrorScreen spanish([] {}, StorageErrorKind::readOnly, "attempt to write a readonly database", "es");
    EXPECT_EQ(spanish.messageLabel().get_text(),
              "Bramet no pudo iniciarse.\nLa carpeta de la biblioteca es de solo lectura.");
    EXPECT_EQ(spanish.detailsExpander().get_label(), "Detalles");
    EXPECT_EQ(spanish.retryButton().get_label(), "Reintentar");
    DatabaseErrorScreen italian([] {}, StorageErrorKind::diskFull, "database or disk is full", "it");
    EXPECT_EQ(italian.messageLabel().get_text(),
              "Bramet non è riuscito ad avviarsi.\nIl disco è pieno: libera spazio e salva di nuovo.");
    EXPECT_EQ(italian.retryButton().get_label(), "Riprova");
}

TEST_F(StartUpTest, AFolderThatCannotBeMadeShowsTheErrorScreen) {
    StartUpOptions options;
    options.appDataFolder = []() -> std::filesystem::path { throw std::runtime_error("no home"); };
    options.show = [this](Gtk::Widget& root) { window->add(root); };
    options.maintenance = false;
    startUp = std::make_unique<AppStartUp>(std::move(options));
    startUp->startApp();
    waitForOutcome();
    EXPECT_EQ(startUp->phase(), AppStartUp::Phase::failed);
}

struct LegacyCase {
    std::string name;
    std::vector<std::string> present;
    std::vector<std::string> infoLines;
};

TEST(RemoveLegacyDatabaseFiles, DeletesWhatIsPresent) {
    const std::vector<LegacyCase> cases = {
        {"neither", {}, {}},
        {"only the lock", {"bramet.store.lock"}, {"Removed legacy database file: bramet.store.lock"}},
        {"both",
         {"bramet.store", "bramet.store.lock"},
         {"Removed legacy database file: bramet.store", "Removed legacy database file: bramet.store.lock"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        for (const auto& name : c.present) writeFile(dir.path() / name, "old");
        test::LogCapture logs;
        removeLegacyDatabaseFiles(dir.path());
        EXPECT_EQ(logs.linesTagged("Database"), c.infoLines);
        for (const auto& name : kLegacyDatabaseFiles) EXPECT_FALSE(std::filesystem::exists(dir.path() / name));
    }
}

TEST(RemoveLegacyDatabaseFiles, AFileThatCannotBeDeletedWarnsAndTheOtherIsStillTried) {
    test::TempDir dir;
    // A non-empty folder in place of the data file cannot be removed as a file.
    std::filesystem::create_directories(dir.path() / "bramet.store" / "inner");
    writeFile(dir.path() / "bramet.store.lock", "old");
    test::LogCapture logs;
    removeLegacyDatabaseFiles(dir.path());
    auto lines = logs.linesTagged("Database");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind("Could not remove legacy database file bramet.store: ", 0), 0u);
    EXPECT_EQ(lines[1], "Removed legacy database file: bramet.store.lock");
}

}  // namespace
}  // namespace bramet
