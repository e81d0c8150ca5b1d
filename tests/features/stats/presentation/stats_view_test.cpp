// The statistics screen on the real root, from the home screen's chart
// button: the empty page, a seeded history (month line, heatmap growing as
// it scrolls, top songs by range, devices, hours), the wide form's library
// pane, and a song played 31 s on a fake clock that shows up afterwards.
// Pictures go to <build>/screenshots/stats/.

#include <gtest/gtest.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>
#include <gtkmm/stack.h>

#include <ctime>

#include "core/data/database_test_support.hpp"
#include "core/domain/analytics/analytics_service.hpp"
#include "app/presentation/app_root.hpp"
#include "core/presentation/widgets/virtual_list.hpp"
#include "core/providers/app_providers.hpp"
#include "core/providers/preferences_provider.hpp"
#include "core/router/app_router_provider.hpp"
#include "core/theme/app_fonts.hpp"
#include "core/theme/theme_providers.hpp"
#include "core/utils/asset_bundle.hpp"
#include "core/presentation/widgets/gesture_coaching_overlay.hpp"
#include "features/songs/data/score_repository.hpp"
#include "features/song/presentation/score_detail_view.hpp"
#include "core/providers/steady_clock.hpp"
#include "features/stats/application/play_session_tracker.hpp"
#include "features/stats/data/sqlite_play_session_repository.hpp"
#include "features/stats/presentation/hour_chart.hpp"
#include "features/stats/presentation/play_heatmap.hpp"
#include "features/stats/presentation/stats_cards.hpp"
#include "l10n/app_messages_provider.hpp"
#include "support/fake_timer_source.hpp"
#include "support/gtk_test_support.hpp"
#include "support/main_loop_pump.hpp"
#include "support/memory_preferences_store.hpp"
#include "support/offline_cover_art.hpp"
#include "support/list_row_clicks.hpp"
#include "support/x_input.hpp"

namespace bramet::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::system_clock;

// Wall-clock time in the current zone, with summer time left to mktime. StatsOnRoot sets that
// zone, so a call made before one exists would use another.
Clock::time_point localAt(int year, int month, int day, int hour, int minute = 0) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_isdst = -1;
    return Clock::from_time_t(std::mktime(&tm));
}

// A session as it would be stored. Day and hour are worked out here from the start, in the current
// zone, and kept with the row; the version goes into scoreUuid, where the tests put the uuid of a
// saved song.
PlaySession played(const std::string& uuid, const std::string& version, Clock::time_point start,
                   std::chrono::seconds length, const std::string& device) {
    PlaySession s;
    s.uuid = uuid;
    s.scoreUuid = version;
    s.deviceUuid = device;
    s.startedAt = DateTime::local(std::chrono::time_point_cast<std::chrono::microseconds>(start));
    s.localDay = localDayOf(start);
    s.localHour = playLocalHour(start);
    s.duration = length;
    return s;
}

// Whether a placeholder page stands for that screen anywhere under `root`
// (other tabs keep their own placeholders).
bool hasPlaceholderFor(Gtk::Widget& root, const std::string& screen) {
    if (auto* label = dynamic_cast<Gtk::Label*>(&root)) {
        // The widget name marks a placeholder and the text names the screen it stands for; both
        // must match.
        if (label->get_name() == "placeholder_class" && label->get_text() == screen) return true;
    }
    if (auto* container = dynamic_cast<Gtk::Container*>(&root)) {
        for (auto* child : container->get_children()) {
            if (hasPlaceholderFor(*child, screen)) return true;
        }
    }
    return false;
}

// The whole app on a database file of its own, with fake timers and two hand-driven clocks. Build
// it, save songs or seed sessions, then call show(); find() and openStats() need the root that
// show() creates.
struct StatsOnRoot {
    explicit StatsOnRoot(int width, int height, const char* locale = "en", AppThemeMode mode = AppThemeMode::light)
        : db(file.openMain()) {
        registerAppFonts(FileAssetBundle().assetsDir() / "fonts");
        // Set before the scope exists, so nothing in the app can read the preferences without it.
        preferences->flags[GestureCoachingOverlay::kScoreKey] = true;
        auto steady = std::make_shared<SteadyClock>();
        // The clocks read the members at each call, so a test moves time by changing steadyNow or
        // wallNow. Both are declared before the scope and therefore outlive it.
        steady->now = [this] { return steadyNow; };
        auto wall = std::make_shared<PlaySessionClock>();
        wall->now = [this] { return wallNow; };
        // The replacements go in as the scope is built, before a provider can hand out the real
        // database, timers or clocks.
        scope = std::make_unique<ProviderScope>(std::vector<ProviderOverride>{
            appDatabaseProvider.overrideWithValue(db), test::offlineCoverArt(),
            preferencesStoreProvider.overrideWithValue(preferences), timerSourceProvider.overrideWithValue(timers),
            steadyClockProvider.overrideWithValue(steady), playSessionClockProvider.overrideWithValue(wall)});
        // The look, the language and the size are just remembered here; show() applies them.
        look.mode = mode;
        this->locale = locale;
        this->width = width;
        this->height = height;
    }
    // Takes the root's widget out of the window before the root is destroyed, and destroys the
    // root while the scope it was built on still exists.
    ~StatsOnRoot() {
        window.remove();
        root.reset();
    }
    // Theme and language are set before the window appears, so the first layout already has them.
    void show() {
        root = std::make_unique<AppRoot>(*scope);
        scope->get(themeControllerProvider).apply(look);
        scope->get(appMessagesProvider).setLocale(locale);
        window.set_size_request(width, height);
        window.add(root->widget());
        window.show_all();
    }
    // Runs the main loop until the condition holds and tells whether it did. Each check moves the
    // timers and the steady clock on by 20 ms together; wallNow stands still, so waiting never
    // lengthens a played song.
    bool pump(const std::function<bool()>& until) {
        return pumpMainContextUntil(nullptr, [&] {
            timers->advance(20ms);
            steadyNow += 20ms;
            return until();
        });
    }
    // The repository answers through a callback, so the main loop is pumped until it comes. This
    // works before show(), since it needs the scope but no widgets.
    void saveSong(const std::string& uuid, const std::string& title, const std::string& artist) {
        auto t = Clock::time_point{};
        Score s({.uuid = uuid, .title = title, .artist = artist,
                 .content = TextContent{"{title: " + title + "}\n[G]La [D]la\n"}, .createdAt = t, .updatedAt = t});
        bool done = false;
        scope->get(scoreRepositoryProvider).saveScore(s, [&](auto) { done = true; });
        pump([&] { return done; });
    }
    // Writes straight into the database and blocks on the result: the rows are there on return,
    // and the lambda may safely hold its arguments by reference.
    void seed(std::vector<PlaySession> sessions, std::vector<PlayDevice> devices) {
        db->run([&](DatabaseSession& s) { SqlitePlaySessionRepository::mergeIn(s, sessions, devices); }).get();
    }
    template <typename T = Gtk::Widget>
    T* find(const std::string& name) {
        return findNamedWidget<T>(root->widget(), name);
    }
    // From the home screen's chart button to the page's settled state.
    Gtk::Stack& openStats(const std::string& page) {
        Gtk::Button* button = nullptr;
        // The home screen may still be building, so the button is looked up anew at each check and
        // clicked once it is mapped.
        EXPECT_TRUE(pump([&] { return (button = find<Gtk::Button>("home_stats")) && button->get_mapped(); }));
        if (button) {
            EXPECT_TRUE(clickAt(*button));
            pumpIdle();
        }
        Gtk::Stack* pages = nullptr;
        EXPECT_TRUE(pump([&] {
            // The stack is the first child of the view. It is looked up again each time, because
            // the view may not exist yet or may still show another page.
            auto* view = find<Gtk::Box>("stats_view");
            pages = view ? dynamic_cast<Gtk::Stack*>(view->get_children().front()) : nullptr;
            return pages && pages->get_visible_child_name() == page && pages->get_mapped();
        })) << (pages ? std::string(pages->get_visible_child_name()) : "no stats view");
        // Lets timers due within the next 400 ms fire, with the steady clock in step, before the
        // page counts as settled.
        timers->advance(400ms);
        steadyNow += 400ms;
        pumpIdle();
        EXPECT_FALSE(hasPlaceholderFor(root->widget(), "StatsView"));
        return *pages;
    }
    // The titles from top to bottom, leaving out children that are not bar rows. A card that does
    // not exist yet gives an empty list, so this can be polled while the page loads.
    std::vector<std::string> rowTitles(const std::string& card) {
        std::vector<std::string> out;
        auto* box = find<Gtk::Box>(card);
        if (!box) return out;
        for (auto* child : box->get_children()) {
            if (auto* row = dynamic_cast<StatsBarRow*>(child)) out.push_back(row->parts().title);
        }
        return out;
    }
    Router& router() { return scope->get(appRouterProvider); }

    // Must stay the first member: wallNow below is computed by localAt as the members are
    // initialised and needs Rome time by then.
    ScopedTimeZone zone{"Europe/Rome"};
    // Stands before db, which the constructor opens from it.
    LibraryFile file;
    std::shared_ptr<AppDatabase> db;
    std::shared_ptr<FakeTimerSource> timers = std::make_shared<FakeTimerSource>();
    // This version's notes were seen: their sheet would rise over the statistics.
    std::shared_ptr<MemoryPreferencesStore> preferences = notesSeenPreferences();
    std::chrono::steady_clock::time_point steadyNow{};
    // Thursday 12 March 2026, 20:00 in Rome. The days, ranges and heatmap cells that these tests
    // expect are counted from here.
    Clock::time_point wallNow = localAt(2026, 3, 12, 20, 0);
    std::unique_ptr<ProviderScope> scope;
    AppearanceInputs look;
    const char* locale = "en";
    int width = 0, height = 0;
    std::unique_ptr<AppRoot> root;
    // A shown window on the test's X server, so the tests can click through it.
    Gtk::Window window;
};

TEST(StatsViewTest, AnEmptyHistoryShowsOnlyTheEmptyPage) {
    if (!initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    const struct {
        const char* locale;
        AppThemeMode mode;
        int width;
        const char* title;
        const char* shot;
    } looks[] = {
        {"en", AppThemeMode::light, 420, "Nothing to show yet", "empty_en_light_narrow"},
        {"it", AppThemeMode::dark, 420, "Ancora niente da mostrare", "empty_it_dark_narrow"},
    };
    // Each look gets an app of its own, so language, theme and database start afresh.
    for (const auto& look : looks) {
        SCOPED_TRACE(look.shot);
        StatsOnRoot app(look.width, 820, look.locale, look.mode);
        app.show();
        app.openStats("empty");
        auto* title = app.find<Gtk::Label>("stats_empty_title");
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->get_text(), look.title);
        EXPECT_TRUE(title->get_mapped());
        // The narrow form has a route of its own; at 1280 pixels the same screen sits under
        // /wide/library.
        EXPECT_EQ(app.router().location(), "/stats");
        writeWindowPng(app.window, "stats", look.shot);
    }
}

// Adds a history whose totals come out differently for each question the page answers; see the
// sums in the first test that uses it.
struct Seeded : StatsOnRoot {
    using StatsOnRoot::StatsOnRoot;
    void seedHistory() {
        saveSong("harbour", "Harbour Lights", "Ann");
        saveSong("blue", "Blue Morning", "Bo");
        // Session d, on 10 February, lies one day before the last 30 days, which start on 11
        // February. The three hours of c lie far outside and count for all time alone.
        std::vector<PlaySession> sessions{
            played("a", "harbour", localAt(2026, 3, 10, 21, 15), 45min, "studio"),
            played("b", "blue", localAt(2026, 3, 11, 21, 30), 25min, "laptop"),
            played("c", "blue", localAt(2025, 12, 20, 8, 0), 3h, "laptop"),
            played("d", "harbour", localAt(2026, 2, 10, 21, 0), 1h, "studio"),
        };
        // A few months of practice for the heatmap.
        for (int i = 0; i < 40; ++i) {
            // Every third day at 7:00, from 9 March back to 12 November 2025. No clock change
            // falls in between, so steps of 72 hours keep the hour.
            const auto day = localAt(2026, 3, 9, 7) - std::chrono::hours(24 * 3 * i);
            // Even numbers go to Harbour Lights, odd ones to Blue Morning. The lengths run from 5
            // to 54 minutes: number 1 gets 12, number 8 gets 5 + 56 % 50 = 11.
            sessions.push_back(played("p" + std::to_string(i), i % 2 ? "blue" : "harbour", day,
                                      std::chrono::minutes(5 + (i * 7) % 50), "studio"));
        }
        seed(sessions, {{"studio", "Studio", DateTime::local({})}, {"laptop", "Laptop", DateTime::local({})}});
    }
};

TEST(StatsViewTest, ASeededHistoryFillsEverySection) {
    if (!initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    Seeded app(420, 900);
    app.seedHistory();
    app.show();
    app.openStats("content");

    ASSERT_TRUE(app.pump([&] {
        // The line is filled once both month totals have arrived, so the test waits for text and
        // not just for the label.
        auto* line = app.find<Gtk::Label>("stats_month_comparison");
        return line && !line->get_text().empty();
    }));
    // March so far has 45 + 25 + 5 + 12 + 19 = 106 minutes. February has 385, and 174 even if
    // counted only up to the 12th, so it is less either way.
    EXPECT_EQ(app.find<Gtk::Label>("stats_month_comparison")->get_text().raw().find("less than last month") !=
                  std::string::npos,
              true)
        << app.find<Gtk::Label>("stats_month_comparison")->get_text();

    // Top songs: the last 30 days, then all time.
    ASSERT_TRUE(app.pump([&] { return app.rowTitles("stats_top_card").size() == 2; }));
    // In these 30 days Harbour Lights leads narrowly, with 160 minutes against 157.
    const auto recent = app.rowTitles("stats_top_card");
    auto* all = app.find<StatsRangeChip>("stats_range_all_time");
    ASSERT_NE(all, nullptr);
    EXPECT_FALSE(all->selected());
    ASSERT_TRUE(clickAt(*all));
    pumpIdle();
    ASSERT_TRUE(app.pump([&] { return all->selected() && app.rowTitles("stats_top_card").size() == 2; }));
    // Both ranges have two rows, so the number of rows cannot show that the new answer is in; the
    // first title can. Over all time Blue Morning leads with 805 minutes against 665.
    ASSERT_TRUE(app.pump([&] { return app.rowTitles("stats_top_card").front() == "Blue Morning"; }));
    EXPECT_NE(recent, app.rowTitles("stats_top_card"));
    EXPECT_TRUE(app.find<StatsRangeChip>("stats_range_all_time")->selected());
    EXPECT_FALSE(app.find<StatsRangeChip>("stats_range_30_days")->selected());

    // Devices and hours.
    EXPECT_EQ(app.rowTitles("stats_devices_card"), (std::vector<std::string>{"Studio", "Laptop"}));
    auto* chart = app.find<HourChartView>("stats_hour_chart");
    ASSERT_NE(chart, nullptr);
    // Sessions a, b and d all begin between 21:00 and 21:30, local time.
    EXPECT_GT(chart->chart().minutes[21], 0);
    EXPECT_EQ(hourChartTooltip(21, chart->chart().minutes[21]), "21:00\n" + std::to_string(chart->chart().minutes[21]) + " min");

    // The heatmap starts at five months, on the current week, and grows at the oldest end.
    auto* heatmap = app.find<PlayHeatmap>("play_heatmap");
    ASSERT_NE(heatmap, nullptr);
    EXPECT_EQ(heatmap->monthsShown(), 5);
    // Column 0 is the current week and row 0 its Monday, so row 1 is Tuesday the 10th, the day of
    // session a.
    EXPECT_EQ(heatmap->cellText(0, 1), "2026-03-10: 45 minutes");
    // Saturday is still to come, and its text is that of a day without playing.
    EXPECT_EQ(heatmap->cellText(0, 5), "2026-03-14: you did not play");
    writeWindowPng(app.window, "stats", "full_en_light_narrow");

    // The keyboard: from today a day to the left is the same weekday a week
    // earlier, read out as its tooltip; Page Up loads three older months.
    auto* strip = app.find<Gtk::DrawingArea>("play_heatmap_strip");
    ASSERT_NE(strip, nullptr);
    EXPECT_TRUE(strip->get_can_focus());
    // Keys through the X server to the focused strip.
    strip->grab_focus();
    // Key events from the X server go to the focused window, so the widget's own focus is not
    // enough.
    focusWindowOf(*strip);
    pumpIdle();
    EXPECT_EQ(heatmap->monthsShown(), 5) << "the focus alone loads no older months";
    auto press = [&](guint key) {
        pressKey(key);
        pumpIdle();
    };
    press(GDK_KEY_Left);
    ASSERT_TRUE(heatmap->picture().focused);
    // Today is Thursday, column 0 and row 3; one step left is Thursday 5 March. The practice days
    // around it are the 3rd and the 6th, so it is empty.
    EXPECT_EQ(*heatmap->picture().focused, std::make_pair(1, 3));
    // The focused day is also the accessible name, so a screen reader gets the same words as the
    // tooltip.
    EXPECT_EQ(strip->get_accessible()->get_name(), heatmap->cellText(1, 3));
    EXPECT_EQ(heatmap->cellText(1, 3), "2026-03-05: you did not play");
    // Down leads to Friday 6 March. Right of it would be Friday 13 March, which is still to come,
    // so the focus ends on today.
    press(GDK_KEY_Down);
    press(GDK_KEY_Right);
    EXPECT_EQ(*heatmap->picture().focused, std::make_pair(0, 3)) << "days to come are skipped";
    press(GDK_KEY_Page_Up);
    EXPECT_EQ(heatmap->monthsShown(), 8);
    auto h = heatmap->scroller().get_hadjustment();
    EXPECT_NEAR(h->get_value(), h->get_upper() - h->get_page_size(), 1.0) << "starts at the current week";
    // At three months a time, as with Page Up, 8 to 62 takes 18 rounds; the limit of 25 stops the
    // loop if the growth stalls.
    for (int i = 0; i < 25 && heatmap->monthsShown() < 62; ++i) {
        const int before = heatmap->monthsShown();
        h->set_value(h->get_lower());
        ASSERT_TRUE(app.pump([&] {
            // Carries out the pending layout at once, so that the scroll range takes in the new
            // columns.
            app.window.check_resize();
            // Also waits until the position has left the edge. An adjustment reports only real
            // changes, so setting the lower end again while still there would load nothing.
            return heatmap->monthsShown() > before && h->get_value() > h->get_lower() + 40;
        })) << "months " << heatmap->monthsShown();
    }
    EXPECT_EQ(heatmap->monthsShown(), 62);
    // One more visit to the oldest end must add nothing: 62 months is the most the heatmap shows.
    h->set_value(h->get_lower());
    app.pump([] { return true; });
    EXPECT_EQ(heatmap->monthsShown(), 62);
    EXPECT_EQ(heatmap->picture().weeks, 275);
}

TEST(StatsViewTest, TheWideFormShowsTheScreenInTheLibraryPane) {
    if (!initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    const struct {
        const char* locale;
        AppThemeMode mode;
        const char* title;
        const char* shot;
    } looks[] = {
        {"es", AppThemeMode::dark, "DESDE DÓNDE TOCAS", "full_es_dark_wide"},
        {"en", AppThemeMode::light, "WHERE YOU PLAY", "full_en_light_wide"},
    };
    for (const auto& look : looks) {
        SCOPED_TRACE(look.shot);
        // Wide enough for the two-pane form, where the statistics take the library's place.
        Seeded app(1280, 860, look.locale, look.mode);
        app.seedHistory();
        app.show();
        app.openStats("content");
        EXPECT_EQ(app.router().location(), "/wide/library/stats");
        ASSERT_TRUE(app.pump([&] { return app.rowTitles("stats_devices_card").size() == 2; }));
        EXPECT_EQ(app.find<Gtk::Label>("stats_devices_title")->get_text(), look.title);
        // The hours come with their own answer; waiting for the chart gets it into the picture.
        app.pump([&] { return app.find("stats_hour_chart") != nullptr; });
        writeWindowPng(app.window, "stats", look.shot);
    }
}

TEST(StatsViewTest, ASongPlayedOnTheFakeClockShowsUpAfterReopening) {
    if (!initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    StatsOnRoot app(420, 820);
    app.saveSong("harbour", "Harbour Lights", "Ann");
    app.show();
    // The page is opened once while still empty, so the visit at the end has to read the history
    // anew rather than show what it had.
    app.openStats("empty");
    app.router().back();

    VirtualList* songs = nullptr;
    ASSERT_TRUE(app.pump([&] { return (songs = app.find<VirtualList>("library_songs")) && songs->rowCount() >= 1; }));
    ASSERT_TRUE(clickListRow(*songs, 0));
    // The view can be there before its song is loaded, so both are waited for.
    ASSERT_TRUE(app.pump([&] {
        auto* view = app.find<ScoreDetailView>("score_detail_view");
        return view && view->score();
    }));
    auto& tracker = app.scope->get(playSessionTrackerProvider);
    ASSERT_TRUE(app.pump([&] { return tracker.open().has_value(); }));
    // The session is already open. pump() leaves this clock alone, so the jump is the whole length
    // played.
    app.wallNow += 31s;
    app.router().back();
    // Going back closes the session, but its row is written a little later; the page must not be
    // opened before both have happened.
    ASSERT_TRUE(app.pump([&] { return !tracker.open() && test::count(*app.db, "SELECT COUNT(*) FROM play_sessions") == 1; }));

    app.openStats("content");
    ASSERT_TRUE(app.pump([&] { return app.rowTitles("stats_top_card").size() == 1; }));
    EXPECT_EQ(app.rowTitles("stats_top_card").front(), "Harbour Lights");
    ASSERT_TRUE(app.pump([&] { return app.rowTitles("stats_devices_card").size() == 1; }));
    auto* devices = app.find<Gtk::Box>("stats_devices_card");
    auto* row = dynamic_cast<StatsBarRow*>(devices->get_children().front());
    EXPECT_EQ(row->parts().subtitle, "1 session");
    EXPECT_FALSE(row->parts().showBar) << "a single device shows no bar";
    auto* heatmap = app.find<PlayHeatmap>("play_heatmap");
    ASSERT_NE(heatmap, nullptr);
    // The song and the device are listed all the same: the heatmap counts whole minutes, and 31 s
    // makes none. Column 0, row 3 is today.
    EXPECT_EQ(heatmap->cellText(0, 3), "2026-03-12: you did not play") << "31 s is no whole minute";
    writeWindowPng(app.window, "stats", "one_session_en_light_narrow");
}

}  // namespace
}  // namespace bramet::test
