// The home screen on the real root, with a fixed clock: the welcome of an
// empty library and the example song (which leaves the library file as it
// was), the greeting and resume card over a small library, the header
// folding as the list scrolls, and selection cleared by Esc and back.
// Pictures go to <build>/screenshots/home/ (run with GDK_SCALE=2 for @2x).

#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <set>

#include "core/layout/scaffold_with_nav_bar.hpp"
#include "core/layout/swipe_enabled.hpp"
#include "app/presentation/app_root.hpp"
#include "core/presentation/widgets/virtual_list.hpp"
#include "core/providers/app_providers.hpp"
#include "core/router/app_router_provider.hpp"
#include "core/router/keys.hpp"
#include "core/theme/app_fonts.hpp"
#include "core/theme/app_icon.hpp"
#include "core/theme/theme_providers.hpp"
#include "core/utils/asset_bundle.hpp"
#include "features/songs/data/score_library_fixture.hpp"
#include "features/library/presentation/filters/library_filter_badge_button.hpp"
#include "features/library/presentation/home/example_song.hpp"
#include "features/library/presentation/home/example_song_view.hpp"
#include "features/library/presentation/home/home_header.hpp"
#include "features/library/presentation/home/homepage.hpp"
#include "features/covers/presentation/cover_art_providers.hpp"
#include "features/library/presentation/library_view.hpp"
#include "features/library/presentation/score_library_list.hpp"
#include "features/viewer/presentation/providers/viewer_providers.hpp"
#include "features/settings/presentation/providers/app_settings_notifier.hpp"
#include "l10n/app_messages_provider.hpp"
#include "support/gtk_test_support.hpp"
#include "support/list_row_clicks.hpp"
#include "support/offline_cover_art.hpp"
#include "support/main_loop_pump.hpp"
#include "support/worker_gate.hpp"
#include "support/x_input.hpp"

namespace bramet::test {
namespace {

// Local times in a pinned zone.
struct PinnedZone {
    std::optional<std::string> saved;
    PinnedZone() {
        if (const char* tz = std::getenv("TZ")) saved = tz;
        setenv("TZ", "Europe/Rome", 1);
        tzset();
    }
    ~PinnedZone() {
        if (saved) {
            setenv("TZ", saved->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }
};

WallTime localTime(int year, int month, int day, int hour, int minute) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&tm));
}

struct HomeOnRoot {
    PinnedZone zone;
    ScoreLibrary lib;
    std::shared_ptr<AppDatabase> db{lib.db.get(), [](AppDatabase*) {}};
    WallTime now = localTime(2026, 3, 12, 9, 30);
    std::shared_ptr<HomeClock> clock = std::make_shared<HomeClock>(HomeClock{[this] { return now; }});
    ProviderScope scope{{appDatabaseProvider.overrideWithValue(db), test::offlineCoverArt(),
                         homeClockProvider.overrideWithValue(clock)}};
    std::unique_ptr<AppRoot> root;
    // A shown window on the test's X server, so the tests can click through it.
    Gtk::Window window;

    HomeOnRoot() { registerAppFonts(FileAssetBundle().assetsDir() / "fonts"); }
    ~HomeOnRoot() {
        window.remove();
        root.reset();
    }
    void show(int width, int height) {
        root = std::make_unique<AppRoot>(scope);
        window.set_size_request(width, height);
        window.add(root->widget());
        window.show_all();
    }
    void look(AppThemeMode mode, AppColorPalette palette, const char* locale) {
        AppearanceInputs in;
        in.mode = mode;
        in.palette = palette;
        scope.get(themeControllerProvider).apply(in);
        scope.get(appMessagesProvider).setLocale(locale);
    }
    Router& router() { return scope.get(appRouterProvider); }
    // A real click through the X server at the widget's place (or at the one
    // of its name, when a rebuild dropped it).
    void tap(Gtk::Widget& widget) {
        ASSERT_TRUE(clickAtNamedSibling(widget, window));
        pumpIdle();
    }
    void tap(const std::string& name) {
        auto* widget = findNamedWidget<Gtk::Widget>(window, name);
        ASSERT_NE(widget, nullptr) << name << " is not on the screen";
        tap(*widget);
    }
    // Runs what is pending on the main loop and on the library's worker.
    void settle() {
        pumpIdle();
        lib.rows("SELECT 1");
        pumpIdle();
    }
    Homepage& waitForHome(const std::string& panel) {
        Homepage* home = nullptr;
        EXPECT_TRUE(pumpMainContextUntil(nullptr, [&] {
            home = findNamedWidget<Homepage>(root->widget(), "homepage");
            return home && home->get_mapped() && home->panelState() == panel;
        })) << (home ? home->panelState() : "no home");
        return *home;
    }
    void addSongs(int count) {
        const char* artists[] = {"Nina Holt", "The Tides", "Ørjan Vik"};
        for (int i = 0; i < count; ++i) {
            const std::string title = std::string(1, static_cast<char>('A' + i % 26)) + "song " + std::to_string(i);
            auto id = lib.addSong({.uuid = "s" + std::to_string(i), .title = title, .artist = artists[i % 3]});
            // The third song was opened yesterday evening: the song to resume.
            std::optional<std::int64_t> accessed;
            if (i == 2) {
                accessed = std::chrono::duration_cast<std::chrono::milliseconds>(
                               localTime(2026, 3, 11, 20, 15).time_since_epoch())
                               .count();
            }
            lib.addVersion(id, {.uuid = "v" + std::to_string(i), .key = "G", .text = "[G]La la", .accessedMs = accessed});
        }
    }
};

// The library file's change counter (header bytes 24-27) and the sizes of the file and its journal.
std::tuple<std::uint32_t, std::uintmax_t, std::uintmax_t> fileState(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    unsigned char header[28] = {};
    in.read(reinterpret_cast<char*>(header), sizeof header);
    const std::uint32_t counter = (header[24] << 24) | (header[25] << 16) | (header[26] << 8) | header[27];
    std::error_code ec;
    const auto wal = std::filesystem::file_size(file.string() + "-wal", ec);
    return {counter, std::filesystem::file_size(file), ec ? 0 : wal};
}

TEST(HomeOnTheRoot, AnEmptyLibraryWelcomesAndTheExampleLeavesTheLibraryAlone) {
    if (!initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    HomeOnRoot app;
    app.show(420, 820);
    Homepage& home = app.waitForHome("welcome");
    EXPECT_FALSE(isExampleSong(app.scope));
    for (const char* card : {"home_welcome_bring", "home_welcome_add", "home_welcome_example"}) {
        EXPECT_NE(findNamedWidget<Gtk::Button>(home, card), nullptr) << card;
    }
    writeWindowPng(app.window, "home", "welcome_en_light_narrow");
    app.settle();
    const auto before = fileState(app.lib.file.file());

    ASSERT_NE(findNamedWidget<Gtk::Button>(home, "home_welcome_example"), nullptr);
    app.tap("home_welcome_example");
    EXPECT_EQ(app.router().location(), "/example");
    ExampleSongView* view = nullptr;
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] {
        view = findNamedWidget<ExampleSongView>(app.root->widget(), "example_song_view");
        return view && view->exampleScope() != nullptr;
    }));
    ProviderScope& inside = *view->exampleScope();
    EXPECT_TRUE(isExampleSong(inside));
    const std::string uuid = *view->versionUuid();
    auto& settings = inside.get(viewerSettingsProvider);
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return settings.currentScoreUuid() == uuid; }));
    settings.updateTranspose(2);
    EXPECT_EQ(settings.value().transposeOffset, 2);
    writeWindowPng(app.window, "home", "example_en_light_narrow");
    std::weak_ptr<AppDatabase> memory = view->database();

    app.router().back();
    app.waitForHome("welcome");
    EXPECT_TRUE(memory.expired()) << "the in-memory library is closed with the screen";
    app.settle();
    EXPECT_EQ(fileState(app.lib.file.file()), before);
    EXPECT_EQ(app.lib.rows("SELECT uuid FROM scores").size(), 0u);

    // A new visit starts from the asset again: not transposed.
    app.tap("home_welcome_example");
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] {
        view = findNamedWidget<ExampleSongView>(app.root->widget(), "example_song_view");
        return view && view->exampleScope() != nullptr;
    }));
    auto& again = view->exampleScope()->get(viewerSettingsProvider);
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return again.currentScoreUuid().has_value(); }));
    EXPECT_EQ(again.value().transposeOffset, 0);
    // Back while the example is still preparing leaves nothing open either:
    // its text is held back until Back comes.
    app.router().back();
    app.waitForHome("welcome");
    WorkerGate gate;
    app.scope.get(exampleSongSourceProvider).load = [opened = gate.opened()](const std::string& key) {
        opened.wait();
        return FileAssetBundle().loadString(key);
    };
    app.tap("home_welcome_example");
    view = findNamedWidget<ExampleSongView>(app.root->widget(), "example_song_view");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->exampleScope(), nullptr) << "still preparing";
    memory = view->database();
    // Let go in the same turn as Back: the prepared text reaches the main
    // loop only after it.
    gate.open();
    app.router().back();
    pumpIdle();
    EXPECT_TRUE(memory.expired());
}

// A start on an empty library shows the welcome and builds no list; the
// first song stored brings the list, with the collection pill and the filter
// button in its header, and a tap on its row opens the song.
TEST(HomeOnTheRoot, AnEmptyLibraryBuildsItsListWithTheFirstSong) {
    if (!initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    HomeOnRoot app;
    app.show(420, 820);
    Homepage& home = app.waitForHome("welcome");
    EXPECT_EQ(findNamedWidget<ScoreLibraryList>(home, "library_list"), nullptr);
    EXPECT_EQ(findNamedWidget<Gtk::Widget>(home, "collection_pill"), nullptr);
    // The styles of the list and of its pull wrapper are on the screen
    // already: the list's coming adds no sheet (each one restyles every
    // widget of the window).
    const auto minHeightOf = [](const char* cssClass) {
        Gtk::Button probe;
        probe.get_style_context()->add_class(cssClass);
        int height = 0;
        gtk_style_context_get(probe.get_style_context()->gobj(), GTK_STATE_FLAG_NORMAL, "min-height", &height, nullptr);
        return height;
    };
    EXPECT_EQ(minHeightOf("library-add"), 40);
    Gtk::Box chip;
    chip.get_style_context()->add_class("sync-pull-chip");
    EXPECT_EQ(chip.get_style_context()->get_padding().get_top(), 8);

    app.addSongs(1);
    app.waitForHome("list");
    auto* list = findNamedWidget<ScoreLibraryList>(home, "library_list");
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return list->get_mapped() && list->view().sorted.size() == 1; }));
    auto* pill = findNamedWidget<Gtk::Widget>(*list, "collection_pill");
    ASSERT_NE(pill, nullptr);
    EXPECT_TRUE(pill->get_mapped());
    EXPECT_TRUE(home.filterButton().get_mapped());
    EXPECT_TRUE(home.filterButton().is_ancestor(*list));
    writeWindowPng(app.window, "home", "first_song_en_light_narrow");

    ASSERT_TRUE(clickListRow(list->list(), 0));
    EXPECT_TRUE(pumpMainContextUntil(nullptr, [&] { return app.router().location() == "/score/v0"; }))
        << app.router().location();
}

// The app bar's logo, the header's reserved room and the wide form's empty
// pane logo take no input: each paints into its parent's window instead of
// mapping one of its own.
TEST(HomeOnTheRoot, ThePicturesAndTheHeadersRoomHaveNoWindowOfTheirOwn) {
    if (!initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    HomeOnRoot app;
    app.show(1280, 800);
    Homepage& home = app.waitForHome("welcome");
    auto* pane = findNamedWidget<Gtk::Widget>(app.root->widget(), "empty_pane");
    ASSERT_NE(pane, nullptr);
    const std::pair<Gtk::Widget*, const char*> pieces[] = {
        {findNamedWidget<Gtk::Widget>(home, "home_logo"), "home_logo"},
        {findNamedWidget<Gtk::Widget>(home, "home-ghost-header"), "home-ghost-header"},
        {findNamedWidget<Gtk::Widget>(*pane, "app_logo"), "app_logo"},
    };
    for (const auto& [widget, name] : pieces) {
        ASSERT_NE(widget, nullptr) << name;
        ASSERT_TRUE(widget->get_mapped()) << name;
        EXPECT_EQ(widget->get_window(), widget->get_parent()->get_window()) << name;
    }
    writeWindowPng(app.window, "home", "welcome_logos_en_light_wide");
}

// The welcome's cards are rounded cards from the first frame (before any
// sheet brought their styles) and say their whole text, wrapped.
TEST(HomeOnTheRoot, TheWelcomeCardsAreCardsFromTheFirstFrameAndSayAllTheirText) {
    if (!initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    HomeOnRoot app;
    app.show(1280, 800);
    app.look(AppThemeMode::dark, AppColorPalette::bramet, "es");
    Homepage& home = app.waitForHome("welcome");
    app.settle();
    for (const char* name : {"home_welcome_bring", "home_welcome_add", "home_welcome_example"}) {
        SCOPED_TRACE(name);
        auto* card = findNamedWidget<Gtk::Button>(home, name);
        ASSERT_NE(card, nullptr);
        auto context = card->get_style_context();
        GdkRGBA* fill = nullptr;
        gtk_style_context_get(context->gobj(), gtk_style_context_get_state(context->gobj()),
                              GTK_STYLE_PROPERTY_BACKGROUND_COLOR, &fill, nullptr);
        ASSERT_NE(fill, nullptr);
        EXPECT_GT(fill->alpha, 0.5) << "a filled card";
        gdk_rgba_free(fill);
        std::function<void(Gtk::Widget&)> check = [&](Gtk::Widget& w) {
            if (auto* label = dynamic_cast<Gtk::Label*>(&w)) {
                EXPECT_FALSE(label->get_layout()->is_ellipsized()) << label->get_text();
            }
            if (auto* container = dynamic_cast<Gtk::Container*>(&w)) {
                for (auto* child : container->get_children()) check(*child);
            }
        };
        check(*card);
    }
    writeWindowPng(app.window, "home", "welcome_cards_es_dark_wide");
}

TEST(HomeOnTheRoot, GreetingResumeCardFoldingHeaderAndSelection) {
    if (!initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    HomeOnRoot app;
    app.addSongs(60);
    app.show(420, 820);
    Homepage& home = app.waitForHome("list");
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return home.visibleHeader().resumeUuid().has_value(); }));
    const GreetingPeriod period = GreetingPeriod::morning;
    EXPECT_EQ(home.visibleHeader().greeting(),
              greetingText("en", period, greetingIndexForDate(app.now, period)));
    EXPECT_EQ(*home.visibleHeader().resumeUuid(), "v2");
    EXPECT_EQ(home.visibleHeader().resumeSubtitle(), "Ørjan Vik - yesterday evening");
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return home.headerScroll().maximum() > 100; }));
    EXPECT_FALSE(home.panelFlat());
    EXPECT_EQ(home.list().inputs().partial, false);
    writeWindowPng(app.window, "home", "home_en_light_narrow");

    // Scrolling folds the header away (one click), flattens the panel and shows the rail.
    auto& haptics = app.scope.get(homeHapticsProvider);
    home.scrollBy(home.headerScroll().maximum() + 40);
    pumpIdle();
    EXPECT_TRUE(home.headerScroll().collapsed());
    EXPECT_TRUE(home.panelFlat());
    EXPECT_TRUE(home.list().inputs().railAllowed);
    EXPECT_EQ(haptics.selectionClicks, 1);
    EXPECT_NEAR(home.list().list().offset(), 40, 0.5);
    writeWindowPng(app.window, "home", "home_en_light_narrow_scrolled");
    home.scrollBy(-5000);
    pumpIdle();
    EXPECT_FALSE(home.panelFlat());
    EXPECT_EQ(home.headerScroll().offset(), 0);

    // A right click selects; Esc and back only clear the selection.
    auto& swipe = app.scope.get(isSwipeEnabledProvider);
    for (int way = 0; way < 2; ++way) {
        ASSERT_TRUE(clickListRow(home.list().list(), way, 3));
        ASSERT_TRUE(clickListRow(home.list().list(), way + 1, 3));
        EXPECT_TRUE(pumpMainContextUntil(nullptr, [&] { return home.selection().size() == 2u; }));
        EXPECT_TRUE(home.appBar().selectionShown());
        EXPECT_FALSE(swipe.get());
        if (way == 0) {
            writeWindowPng(app.window, "home", "home_en_light_narrow_selection");
            focusWindowOf(app.window);
            pressKey(GDK_KEY_Escape);
        } else {
            app.router().back();
        }
        pumpIdle();
        EXPECT_TRUE(home.selection().empty());
        EXPECT_FALSE(home.appBar().selectionShown());
        EXPECT_TRUE(swipe.get());
        EXPECT_EQ(app.router().location(), "/");
    }

    // The resume card stores the visit, then opens the song.
    app.tap(home.visibleHeader().resumeCard());
    EXPECT_TRUE(pumpMainContextUntil(nullptr, [&] { return app.router().location() == "/score/v2"; }));
    const auto accessed = app.lib.rows("SELECT last_accessed_at FROM scores WHERE uuid = 'v2'");
    ASSERT_EQ(accessed.size(), 1u);
}

// Delete from the selection bar takes the bar away with the button that had
// the focus: the focus goes back to the list at the row in view, never on
// to the Settings button of the bar that comes back (with its tooltip).
TEST(HomeOnTheRoot, AfterDeleteTheFocusIsBackOnTheList) {
    if (!initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    HomeOnRoot app;
    app.addSongs(30);
    app.show(420, 820);
    Homepage& home = app.waitForHome("list");
    ASSERT_TRUE(clickListRow(home.list().list(), 1, 3));
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return home.appBar().selectionShown(); }));
    auto* remove = findNamedWidget<Gtk::Button>(app.root->widget(), "home_selection_delete");
    ASSERT_NE(remove, nullptr);
    remove->grab_focus();
    ASSERT_EQ(app.window.get_focus(), remove);
    app.tap("home_selection_delete");
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return home.selection().empty(); }));
    app.settle();
    EXPECT_EQ(app.window.get_focus(), &home.list().list());
    writeWindowPng(app.window, "home", "home_en_light_narrow_after_delete");
}

// The selection bar's select-all toggle draws the app's own symbols, one
// glyph each (a name the font lacks would be spelt out as a word), and
// turns into "deselect" once every song is selected, in both themes.
TEST(HomeOnTheRoot, TheSelectAllToggleShowsItsSymbolBothWays) {
    if (!initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    HomeOnRoot app;
    app.addSongs(4);
    app.show(420, 820);
    Homepage& home = app.waitForHome("list");
    for (AppThemeMode mode : {AppThemeMode::light, AppThemeMode::dark}) {
        SCOPED_TRACE(mode == AppThemeMode::dark ? "dark" : "light");
        app.look(mode, AppColorPalette::bramet, "en");
        ASSERT_TRUE(clickListRow(home.list().list(), 1, 3));
        ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return home.appBar().selectionShown(); }));
        auto* toggle = findNamedWidget<Gtk::Button>(app.root->widget(), "selection_toggle_all");
        ASSERT_NE(toggle, nullptr);
        auto symbol = [&] {
            auto* icon = dynamic_cast<AppIcon*>(toggle->get_child());
            EXPECT_NE(icon, nullptr) << "the toggle holds the app's icon, not a theme image";
            return icon;
        };
        ASSERT_NE(symbol(), nullptr);
        EXPECT_EQ(symbol()->icon(), "select_all");
        app.tap("selection_toggle_all");
        ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return home.selection().size() == 4; }));
        app.settle();
        EXPECT_EQ(symbol()->icon(), "deselect");
        EXPECT_EQ(toggle->get_tooltip_text(), "Deselect all");
        int minimum = 0, natural = 0;
        symbol()->get_preferred_width(minimum, natural);
        EXPECT_LE(natural, 36) << "one glyph, not the word";
        writeWindowPng(app.window, "home",
                       std::string("home_all_selected_en_") + (mode == AppThemeMode::dark ? "dark" : "light") +
                           "_narrow");
        app.tap("selection_toggle_all");
        ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return home.selection().empty(); }));
        app.settle();
    }
    app.look(AppThemeMode::light, AppColorPalette::bramet, "en");
}

// Each list the library sends redoes what depends on its songs, once: the
// selection stays, "all selected" and the letter rail follow the new songs,
// and the last song gone brings the welcome back.
TEST(HomeOnTheRoot, ALibraryUpdateKeepsTheSelectionAndRedoesWhatFollowsTheSongs) {
    if (!initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    HomeOnRoot app;
    app.addSongs(4);  // Asong 0 .. Dsong 3
    app.show(420, 820);
    Homepage& home = app.waitForHome("list");
    auto& list = home.list();
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return list.view().sorted.size() == 4; }));
    auto toggleIcon = [&] {
        auto* toggle = findNamedWidget<Gtk::Button>(app.root->widget(), "selection_toggle_all");
        auto* icon = toggle ? dynamic_cast<AppIcon*>(toggle->get_child()) : nullptr;
        return icon ? icon->icon() : std::string("none");
    };
    auto letterActive = [&](char letter) { return list.rail().rail().isActive(railIndexOf(letter)); };

    ASSERT_TRUE(clickListRow(list.list(), 1, 3));
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return home.appBar().selectionShown(); }));
    home.selectAll();
    ASSERT_EQ(home.selection().size(), 4u);
    app.settle();
    EXPECT_EQ(toggleIcon(), "deselect");
    EXPECT_FALSE(letterActive('E'));

    struct Step {
        const char* what;
        std::function<void()> change;
        std::size_t rows;
        std::size_t selected;
        const char* icon;
        char letter;
        bool letterShown;
    };
    const Step steps[] = {
        {"a fifth song comes", [&] {
             auto id = app.lib.addSong({.uuid = "s4", .title = "Esong 4", .artist = "Nina Holt"});
             app.lib.addVersion(id, {.uuid = "v4", .key = "D", .text = "[D]La"});
         }, 5, 4, "select_all", 'E', true},
        {"it is selected too", [&] { home.toggleSelection("v4"); }, 5, 5, "deselect", 'E', true},
        {"the first song goes", [&] { app.lib.execute("UPDATE songs SET deleted_at = updated_at WHERE uuid = 's0'"); },
         4, 5, "deselect", 'A', false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return list.view().sorted.size() == step.rows; }))
            << list.view().sorted.size();
        app.settle();
        EXPECT_EQ(home.panelState(), "list");
        EXPECT_EQ(home.selection().size(), step.selected);
        EXPECT_TRUE(home.appBar().selectionShown());
        EXPECT_EQ(toggleIcon(), step.icon);
        EXPECT_EQ(letterActive(step.letter), step.letterShown);
        EXPECT_EQ(list.list().rowCount(), step.rows + 1) << "the rows and the count under them";
    }

    home.clearSelection();
    app.lib.execute("UPDATE songs SET deleted_at = updated_at WHERE deleted_at IS NULL");
    app.waitForHome("welcome");
}

// A sync lands a large change in one transaction: the list takes the new
// songs and drops the removed ones in one step, shows its rows on every
// turn on the way, and the rows in view stay where they were.
TEST(HomeOnTheRoot, ALargeWriteReachesTheListInOneStepWithItsRowsKept) {
    if (!initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    HomeOnRoot app;
    const int songs = static_cast<int>(ScoreLibraryList::kViewAwaySongs) + 500;
    auto write = [&](const std::vector<std::string>& statements) {
        app.lib.db
            ->run([statements](DatabaseSession& s) {
                s.transaction([&] {
                    for (const auto& sql : statements) s.execute(sql, {stamp(0)});
                });
                return 0;
            })
            .get();
    };
    // Titles "Song 00000" on: the row order is the number order.
    auto addSongs = [](int from, int to) {
        return std::vector<std::string>{
            "WITH RECURSIVE n(i) AS (SELECT " + std::to_string(from) + " UNION ALL SELECT i + 1 FROM n WHERE i < " +
                std::to_string(to - 1) +
                ") INSERT INTO songs (uuid, title, collection_id, created_at, updated_at) "
                "SELECT 's' || i, printf('Song %05d', i), 1, ?1, ?1 FROM n",
            "INSERT INTO scores (uuid, song_id, content_type, text_raw_chord_pro, created_at, updated_at, has_tab) "
            "SELECT 'v' || substr(uuid, 2), id, 'text', '[G]La', ?1, ?1, 0 FROM songs "
            "WHERE id NOT IN (SELECT song_id FROM scores)"};
    };
    write(addSongs(0, songs));
    app.show(420, 820);
    Homepage& home = app.waitForHome("list");
    auto& list = home.list();
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return list.view().sorted.size() == std::size_t(songs); }));
    app.settle();
    ASSERT_TRUE(scrollAt(list.list(), 30));
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return list.list().offset() > 0; }));
    // Until the wheel's last steps have landed: the offset holds still for a while.
    double offset = list.list().offset();
    for (int i = 0, still = 0; i < 400 && still < 10; ++i) {
        g_usleep(5000);
        app.settle();
        const double now = list.list().offset();
        still = now == offset ? still + 1 : 0;
        offset = now;
    }
    const std::size_t top = list.list().visibleRows().first;
    ASSERT_GT(top, 0u);
    const std::string topUuid = list.view().sorted[top].uuid();

    // 60 songs come after the last one, the last 40 go.
    auto change = addSongs(songs, songs + 60);
    change.push_back("UPDATE songs SET deleted_at = ?1 WHERE CAST(substr(uuid, 2) AS INTEGER) >= " +
                     std::to_string(songs - 40) + " AND CAST(substr(uuid, 2) AS INTEGER) < " + std::to_string(songs));
    write(change);
    const std::size_t after = std::size_t(songs + 20);
    std::set<std::size_t> rowCounts;
    std::set<std::string> panels;
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] {
        rowCounts.insert(list.list().rowCount());
        panels.insert(home.panelState());
        return list.view().sorted.size() == after;
    }));
    app.settle();
    EXPECT_EQ(rowCounts, (std::set<std::size_t>{std::size_t(songs) + 1, after + 1})) << "the old rows, then the new";
    EXPECT_EQ(panels, std::set<std::string>{"list"});
    EXPECT_EQ(list.view().sorted.back().uuid(), "v" + std::to_string(songs + 59));
    EXPECT_EQ(list.view().sorted[std::size_t(songs - 41)].uuid(), "v" + std::to_string(songs - 41));
    EXPECT_EQ(list.view().sorted[std::size_t(songs - 40)].uuid(), "v" + std::to_string(songs)) << "the gone ones left no row";
    EXPECT_DOUBLE_EQ(list.list().offset(), offset);
    EXPECT_EQ(list.list().visibleRows().first, top);
    EXPECT_EQ(list.view().sorted[top].uuid(), topUuid);
}

// The first sync into an empty library writes thousands of songs at once:
// what the panel showed stays on every frame until the frame that shows
// their rows, never an empty list or a list without rows between.
TEST(HomeOnTheRoot, AFirstLargeWriteIntoAnEmptyLibraryKeepsTheWelcomeUntilItsRowsShow) {
    if (!initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    HomeOnRoot app;
    app.show(420, 820);
    Homepage& home = app.waitForHome("welcome");
    app.settle();
    const int songs = static_cast<int>(ScoreLibraryList::kViewAwaySongs) + 500;
    // What each drawn frame showed from now on: the panel, and for the list its rows.
    std::vector<std::string> frames{"welcome"};
    auto* clock = gtk_widget_get_frame_clock(GTK_WIDGET(app.window.gobj()));
    ASSERT_NE(clock, nullptr);
    struct Watch {
        Homepage* home;
        std::vector<std::string>* frames;
    } watch{&home, &frames};
    const gulong painted = g_signal_connect(clock, "after-paint", G_CALLBACK(+[](GdkFrameClock*, gpointer data) {
        auto* w = static_cast<Watch*>(data);
        std::string frame = w->home->panelState();
        if (frame == "list") {
            auto& rows = w->home->list().list();
            frame += rows.get_mapped() ? " " + std::to_string(rows.rowCount()) : " unmapped";
        }
        if (w->frames->empty() || w->frames->back() != frame) w->frames->push_back(frame);
    }), &watch);
    app.lib.db
        ->run([songs](DatabaseSession& s) {
            s.transaction([&] {
                s.execute("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                              std::to_string(songs - 1) +
                              ") INSERT INTO songs (uuid, title, collection_id, created_at, updated_at) "
                              "SELECT 's' || i, printf('Song %05d', i), 1, ?1, ?1 FROM n",
                          {stamp(0)});
                s.execute("INSERT INTO scores (uuid, song_id, content_type, text_raw_chord_pro, created_at, "
                          "updated_at, has_tab) SELECT 'v' || substr(uuid, 2), id, 'text', '[G]La', ?1, ?1, 0 FROM songs",
                          {stamp(0)});
            });
            return 0;
        })
        .get();
    const bool landed =
        pumpMainContextUntil(nullptr, [&] { return frames.back() == "list " + std::to_string(songs + 1); });
    g_signal_handler_disconnect(clock, painted);
    ASSERT_TRUE(landed) << frames.back();
    auto& list = home.list();
    // The write's notice may show the progress circle while the library is
    // read again; a list frame always shows the rows.
    const std::set<std::string> allowed{"welcome", "loading", "list " + std::to_string(songs + 1)};
    for (const auto& frame : frames) EXPECT_TRUE(allowed.count(frame)) << frame;
    EXPECT_EQ(std::count(frames.begin(), frames.end(), frames.back()), 1) << "the rows come once, at the end";
    EXPECT_EQ(list.view().sorted.front().uuid(), "v0");
    writeWindowPng(app.window, "home", "first_large_write_en_light_narrow");
}

TEST(HomeOnTheRoot, TheHeaderSwitchesDecideItsHeightAndThePanelsCorners) {
    if (!initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    struct Case {
        const char* name;
        bool greeting, resume, withResumeSong;
        bool headerEmpty, band, flat;
    };
    const Case cases[] = {
        {"both off: no header, a flat panel with its rail", false, false, true, true, false, true},
        {"greeting off, nothing to resume: no header", false, true, false, true, false, true},
        {"greeting off, a song to resume: a 32 px band above the card", false, true, true, false, true, false},
        {"greeting only", true, false, true, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HomeOnRoot app;
        app.addSongs(c.withResumeSong ? 30 : 0);
        if (!c.withResumeSong) {
            auto id = app.lib.addSong({.uuid = "s", .title = "Never opened"});
            app.lib.addVersion(id, {.uuid = "v", .text = "[C]x"});
        }
        app.show(420, 820);
        auto& settings = app.scope.get(appSettingsProvider);
        ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return settings.state().get().value().has_value(); }));
        settings.updateShowHomeGreeting(c.greeting);
        settings.updateShowHomeResume(c.resume);
        Homepage& home = app.waitForHome("list");
        ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] {
            const bool wantsSong = c.resume && c.withResumeSong;
            return home.visibleHeader().resumeUuid().has_value() == wantsSong &&
                   (home.headerScroll().maximum() == 0) == c.headerEmpty && home.panelFlat() == c.flat;
        }));
        auto* band = findNamedWidget<Gtk::Widget>(home, "home_greeting_band");
        ASSERT_NE(band, nullptr);
        EXPECT_EQ(band->get_visible(), c.band);
        if (c.band) EXPECT_TRUE(pumpMainContextUntil(nullptr, [&] { return band->get_allocated_height() == 32; }));
        EXPECT_EQ(home.list().inputs().railAllowed, c.flat);
        EXPECT_EQ(home.visibleHeader().greeting().empty(), !c.greeting);
    }
}

// The pixel (x, y) of a picture of the window, as 0xRRGGBB.
std::uint32_t pixelOf(Gtk::Window& window, int x, int y) {
    window.check_resize();
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, window.get_allocated_width(), window.get_allocated_height());
    cairo_t* cr = cairo_create(surface);
    gtk_widget_draw(GTK_WIDGET(window.gobj()), cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    const auto* row = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
    const std::uint32_t pixel = reinterpret_cast<const std::uint32_t*>(row)[x] & 0xFFFFFF;
    cairo_surface_destroy(surface);
    return pixel;
}

bool near(std::uint32_t a, std::uint32_t b) {
    for (int shift : {0, 8, 16}) {
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 2) return false;
    }
    return true;
}

// The panel reaches the window's bottom: the fade under the bar goes to
// the panel's colour, not to the page's surface around the panel.
TEST(HomeOnTheRoot, TheFadeUnderTheBarGoesToThePanelsColour) {
    if (!initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    struct Look {
        const char* name;
        int width, height;
        AppThemeMode mode;
    };
    const Look looks[] = {
        {"fade_narrow_dark", 420, 820, AppThemeMode::dark},
        {"fade_narrow_light", 420, 820, AppThemeMode::light},
        {"fade_wide_dark", 1280, 800, AppThemeMode::dark},
    };
    for (const auto& look : looks) {
        SCOPED_TRACE(look.name);
        HomeOnRoot app;
        app.addSongs(40);
        app.show(look.width, look.height);
        app.look(look.mode, AppColorPalette::bramet, "en");
        Homepage& home = app.waitForHome("list");
        ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return home.visibleHeader().resumeUuid().has_value(); }));
        app.settle();
        const auto theme = app.scope.get(themeDataProvider).get();
        ASSERT_TRUE(theme);
        const std::uint32_t panel = (*theme)[color::ColorRole::surfaceContainerLow] & 0xFFFFFF;
        const std::uint32_t surface = (*theme)[color::ColorRole::surface] & 0xFFFFFF;
        ASSERT_FALSE(near(panel, surface)) << "the two colours must differ for the test to tell them apart";
        // The panel's left edge: above the fade, inside it and at the window's bottom.
        const int h = look.height;
        EXPECT_TRUE(near(pixelOf(app.window, 2, h - ScaffoldWithNavBar::kFadeHeight - 4), panel));
        EXPECT_TRUE(near(pixelOf(app.window, 2, h - ScaffoldWithNavBar::kFadeHeight / 2), panel));
        EXPECT_TRUE(near(pixelOf(app.window, 2, h - 2), panel)) << std::hex << pixelOf(app.window, 2, h - 2);
        writeWindowPng(app.window, "home", look.name);
    }
}

TEST(HomeOnTheRoot, PicturesInEveryLook) {
    if (!initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    struct Shot {
        const char* name;
        int width, height;
        AppThemeMode mode;
        AppColorPalette palette;
        const char* locale;
        bool empty;
    };
    const Shot shots[] = {
        {"home_en_dark_narrow", 420, 820, AppThemeMode::dark, AppColorPalette::bramet, "en", false},
        {"home_en_ink_narrow", 420, 820, AppThemeMode::light, AppColorPalette::mono, "en", false},
        {"home_es_light_wide", 1280, 800, AppThemeMode::light, AppColorPalette::bramet, "es", false},
        {"home_it_dark_wide", 1280, 800, AppThemeMode::dark, AppColorPalette::bramet, "it", false},
        {"welcome_es_dark_wide", 1280, 800, AppThemeMode::dark, AppColorPalette::bramet, "es", true},
        {"welcome_it_ink_narrow", 420, 820, AppThemeMode::light, AppColorPalette::mono, "it", true},
    };
    for (const auto& shot : shots) {
        SCOPED_TRACE(shot.name);
        HomeOnRoot app;
        if (!shot.empty) app.addSongs(40);
        app.show(shot.width, shot.height);
        app.look(shot.mode, shot.palette, shot.locale);
        Homepage& home = app.waitForHome(shot.empty ? "welcome" : "list");
        if (!shot.empty) {
            ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return home.visibleHeader().resumeUuid().has_value(); }));
        }
        app.settle();
        writeWindowPng(app.window, "home", shot.name);
    }
}

}  // namespace
}  // namespace bramet::test
