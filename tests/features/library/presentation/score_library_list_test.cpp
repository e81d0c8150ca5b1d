/*
 * Runs the real list widget in an offscreen window: clicks, the alphabet rail, screenshots, and
 * the timing of views for large libraries. Generated songs go in through setInputs, and the tests
 * read back the view, the row count and the signals. From kViewAwaySongs songs on, a view of new
 * songs is computed on a worker and lands through the main loop, so tests check once straight
 * after setInputs and again after pumping.
 */
#include "features/library/presentation/score_library_list.hpp"

#include <gtest/gtest.h>
#include <gtkmm/offscreenwindow.h>

#include <filesystem>
#include <functional>

#include "core/presentation/widgets/gtk_test_support.hpp"
#include "core/theme/app_fonts.hpp"
#include "core/theme/theme_controller.hpp"
#include "core/utils/asset_bundle.hpp"
#include "features/library/presentation/library_texts.hpp"
#include "support/main_loop_pump.hpp"

namespace bramet {
namespace {

// A song depends only on its index, so a longer list is a shorter one with songs added at the end.
// Every fifth song has no artist, and the keys repeat every eight songs, which the filter counts
// below rest on.
LibraryList generated(int count) {
    static const char* words[] = {"River", "Morning", "Lantern", "Harbour", "Winter", "Copper", "Meadow", "Signal",
                                  "Éclair", "9 to 5", "Quiet", "Northern"};
    static const char* keys[] = {"C", "G", "D", "Am", "Em", "F", "Bb", ""};
    auto out = std::make_shared<std::vector<Score>>();
    for (int i = 0; i < count; ++i) {
        out->push_back(Score({.uuid = "v" + std::to_string(i),
                              .title = std::string(words[i % 12]) + " " + std::to_string(i),
                              .artist = i % 5 == 0 ? std::nullopt : std::optional<std::string>("Artist " + std::to_string(i % 7)),
                              .musicalKey = std::string(keys[i % 8]),
                              .content = UnloadedContent{},
                              .tagIds = {i % 3 == 0 ? "t1" : "t2"},
                              .bookletNumber = std::to_string(i + 1)}));
    }
    return out;
}

// Without BRAMET_BINARY_DIR the pictures go under the current directory. An existing folder is no
// error.
std::filesystem::path shots() {
    const char* build = std::getenv("BRAMET_BINARY_DIR");
    auto dir = std::filesystem::path(build ? build : ".") / "screenshots";
    std::filesystem::create_directories(dir);
    return dir;
}

// A list in its own window, themed and settled before a test touches it. Members go in reverse
// order of declaration, so the list is destroyed before the window that holds it.
struct Shown {
    Gtk::OffscreenWindow window;
    ScoreLibraryList list;
    // The window's own colours (background, header, labels) come from the
    // theme's CSS, as in the app: a dark painter on a light window would
    // hide exactly the faults a dark screenshot is there to show.
    ThemeController theme{Gdk::Screen::get_default()};
    Shown(int width, LibraryListInputs inputs) {
        // Has to be read before the inputs are moved into the list. Inputs without a theme count
        // as light.
        const bool dark = inputs.theme && inputs.theme->isDark();
        theme.apply({.mode = dark ? AppThemeMode::dark : AppThemeMode::light});
        registerAppFonts(FileAssetBundle().assetsDir() / "fonts");  // the icon font
        window.set_default_size(width, 700);
        window.add(list);
        list.setInputs(std::move(inputs));
        window.show_all();
        // A large library's first view lands from the list's worker.
        test::pumpMainContextUntil(nullptr, [&] { return list.list().viewportHeight() > 1 && !list.viewPending(); }, 5);
        // The wait above ends as soon as its condition holds, so whatever is still queued runs
        // here, before a test clicks or takes a picture.
        test::pumpPending();
    }
    void save(const std::string& name) { window.get_pixbuf()->save((shots() / (name + ".png")).string(), "png"); }
};

// The tag ids match those generated() hands out. Sorting and filters stay at their defaults; a
// test that needs others changes its copy.
LibraryListInputs inputs(const std::string& locale, bool dark, int count = 500) {
    LibraryListInputs in;
    in.songs = generated(count);
    in.collectionName = "My scores";
    in.localeName = locale;
    in.tags = std::make_shared<const std::vector<Tag>>(std::vector<Tag>{{"t1", "Gospel", 3}, {"t2", "Live", 8}});
    in.theme = AppTheme::theme({.brightness = dark ? Brightness::dark : Brightness::light});
    return in;
}

TEST(ScoreLibraryList, ViewBeforeAnyInputsIsEmpty) {
    // The home page asks for the view while it is still being built.
    BRAMET_REQUIRE_GTK();
    // Neither inputs nor a window: view() must have something to return from construction on.
    ScoreLibraryList list;
    EXPECT_EQ(list.view().rowCount(), 0u);
    EXPECT_TRUE(list.view().sorted.empty());
    EXPECT_EQ(list.view().collectionSize, 0u);
}

TEST(ScoreLibraryList, RowsOpenToggleAndTheRailJumps) {
    BRAMET_REQUIRE_GTK();
    Shown shown(480, inputs("en", false));
    auto& list = shown.list;
    EXPECT_EQ(list.list().rowCount(), 501u);  // and the footer
    std::vector<std::string> opened, toggled;
    list.signalOpen().connect([&](const Score&, const std::string& uuid) { opened.push_back(uuid); });
    list.signalToggle().connect([&](const std::string& uuid) { toggled.push_back(uuid); });
    // The list is not scrolled yet, so a point 30 down falls in the first row.
    test::click(list.list(), 100, 30);
    test::pumpPending();
    // Stops the test here if nothing opened, since front() on an empty vector is undefined.
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened.front(), list.view().sorted.front().uuid());
    test::click(list.list(), 100, 30, 3);  // a right click selects
    test::pumpPending();
    EXPECT_EQ(toggled, std::vector<std::string>{list.view().sorted.front().uuid()});

    // '#' has cell 0 and A cell 1, so S, the 19th letter, has cell 19; the extra 1 puts the press
    // inside the cell.
    list.rail().rail().pressAt(19 * AlphabetRail::kCellHeight + 1);  // "S"
    EXPECT_TRUE(list.bubble().get_visible());
    EXPECT_EQ(list.bubble().get_text(), "S");
    EXPECT_GT(list.list().offset(), 0);
    list.rail().rail().release();
    // The bubble shows only while the rail is held.
    EXPECT_FALSE(list.bubble().get_visible());
    shown.save("library_list_en_light_narrow");
}

TEST(ScoreLibraryList, StatesAndScreenshots) {
    BRAMET_REQUIRE_GTK();
    {
        Shown wide(1100, inputs("es", true));
        wide.save("library_list_es_dark_wide");
    }
    {
        auto in = inputs("it", false);
        in.numbered = true;
        in.sortBy = "number";
        Shown numbered(480, in);
        EXPECT_FALSE(numbered.list.rail().get_visible());
        numbered.save("library_list_it_light_numbered");
    }
    {
        auto in = inputs("en", false);
        in.filters.keys = {11};  // B: nothing in the generated keys
        Shown none(480, in);
        none.save("library_list_en_light_nomatch");
        in.filters.keys = {7};
        Shown some(480, in);
        // Key 7 matches the songs in G, every eighth from index 1: 1, 9 and so on to 497, which
        // makes 63 of the 500.
        EXPECT_EQ(some.list.view().sorted.size(), 63u);
        EXPECT_EQ(some.list.list().rowCount(), 63u);  // no footer while filtered
    }
    {
        Shown empty(480, inputs("en", true, 0));
        empty.save("library_list_en_dark_empty");
    }
}

// Only new songs for a large library wait for the worker, with the old rows kept meanwhile.
// Another order or a filter on songs already shown applies at once, as do the new songs of a small
// library. The signal is expected only for views that land late.
TEST(ScoreLibraryList, ALargeLibrarysNewSongsKeepTheRowsShownUntilTheirViewLands) {
    BRAMET_REQUIRE_GTK();
    const int large = static_cast<int>(ScoreLibraryList::kViewAwaySongs);
    struct Case {
        const char* what;
        int first;                                   // songs shown before
        std::function<void(LibraryListInputs&)> next;  // the change, from the first inputs
        std::function<void(LibraryListInputs&)> then;  // a second change before anything lands; none: no second
        std::size_t rowsAtOnce;                      // right after the last change
        std::size_t rowsAfter;                       // once the main loop has run
        int viewChanges;                             // late views announced
    };
    // The literal 250 and 255 are one song in eight of 2000 and of 2040, so they hold only for a
    // kViewAwaySongs of about 2000 and must change with it. In the last two cases the second
    // change replaces the view under way: the filter is applied to the new songs at once with no
    // late signal, and of two new lists only the newer is announced.
    const Case cases[] = {
        {"a large library's new songs", large, [&](auto& in) { in.songs = generated(large + 40); }, nullptr,
         std::size_t(large), std::size_t(large + 40), 1},
        {"a small library's new songs", 300, [](auto& in) { in.songs = generated(340); }, nullptr, 340, 340, 0},
        {"another order for a large library", large, [](auto& in) { in.ascending = false; }, nullptr,
         std::size_t(large), std::size_t(large), 0},
        {"a filter on a large library", large, [](auto& in) { in.filters.keys = {7}; }, nullptr, 250, 250, 0},
        {"new songs, then the filter before they land", large, [&](auto& in) { in.songs = generated(large + 40); },
         [](auto& in) { in.filters.keys = {7}; }, 255, 255, 0},
        {"new songs, then newer ones before they land", large, [&](auto& in) { in.songs = generated(large + 40); },
         [&](auto& in) { in.songs = generated(large + 80); }, std::size_t(large), std::size_t(large + 80), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Shown shown(480, inputs("en", false, c.first));
        auto& list = shown.list;
        const std::string firstTop = list.view().sorted.front().uuid();
        int viewChanges = 0;
        list.signalViewChanged().connect([&] { ++viewChanges; });
        // A copy that keeps the same song list pointer, so a case that changes only the order or
        // the filter does not count as new songs.
        auto in = list.inputs();
        c.next(in);
        list.setInputs(in);
        if (c.then) {
            c.then(in);
            list.setInputs(in);
        }
        // Checked before the main loop runs again, so a view from the worker cannot have landed
        // yet.
        EXPECT_EQ(list.view().sorted.size(), c.rowsAtOnce);
        // Never a list without rows on the way: the footer row goes with the songs.
        EXPECT_EQ(list.list().rowCount(), c.rowsAtOnce + (list.inputs().filters.isActive() ? 0 : 1));
        // The result is not tested here; a timeout shows up in the checks below. Where no late
        // view is expected the condition holds at once, and pumpPending then gives a stray signal
        // its chance to appear.
        test::pumpMainContextUntil(nullptr, [&] { return list.view().sorted.size() == c.rowsAfter && viewChanges >= c.viewChanges; }, 10);
        test::pumpPending();
        EXPECT_EQ(list.view().sorted.size(), c.rowsAfter);
        EXPECT_EQ(list.view().collectionSize, list.inputs().songs->size());
        EXPECT_EQ(list.list().rowCount(), c.rowsAfter + (list.inputs().filters.isActive() ? 0 : 1));
        EXPECT_EQ(viewChanges, c.viewChanges);
        // Of these cases only the small library's gets here. Its added "9 to 5" songs are 309, 321
        // and 333, and none of them sorts ahead of the first row, so the top stays the same.
        if (c.rowsAfter == c.rowsAtOnce && !list.inputs().filters.isActive() && list.inputs().ascending) {
            EXPECT_EQ(list.view().sorted.front().uuid(), firstTop);
        }
    }
}

// A large library's first songs (a first sync into an empty library) are
// sorted on the list's worker too: until they land the list has no view and
// no rows (its owner keeps what it showed), then it shows the latest inputs'.
TEST(ScoreLibraryList, ALargeLibrarysFirstSongsShowWhenTheirViewLands) {
    BRAMET_REQUIRE_GTK();
    const int large = static_cast<int>(ScoreLibraryList::kViewAwaySongs);
    struct Case {
        const char* what;
        bool descendingBeforeItLands;
    };
    const Case cases[] = {
        {"the first songs", false},
        {"the first songs, then another order before they land", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Shown is no use here, as its constructor waits until the view has landed. The window is
        // shown empty first, and the songs come after.
        Gtk::OffscreenWindow window;
        ScoreLibraryList list;
        window.set_default_size(480, 700);
        window.add(list);
        window.show_all();
        int viewChanges = 0;
        list.signalViewChanged().connect([&] { ++viewChanges; });
        auto in = inputs("en", false, large);
        list.setInputs(in);
        if (c.descendingBeforeItLands) {
            // With a view already on screen another order applies at once; here there is none yet,
            // so the list must stay pending and empty.
            in.ascending = false;
            list.setInputs(in);
        }
        EXPECT_TRUE(list.viewPending());
        EXPECT_EQ(list.view().collectionSize, 0u);
        EXPECT_EQ(list.list().rowCount(), 0u);
        // Stops the case on a timeout, as the checks below need the landed view.
        ASSERT_TRUE(test::pumpMainContextUntil(nullptr, [&] { return !list.viewPending(); }, 10));
        test::pumpPending();
        EXPECT_EQ(viewChanges, 1) << "one view lands, never an older one";
        EXPECT_EQ(list.view().sorted.size(), std::size_t(large));
        EXPECT_EQ(list.list().rowCount(), std::size_t(large) + 1);
        // The same inputs computed directly, with the names for the locale the list was given.
        // Comparing both ends catches a view left in the earlier order.
        const LibraryView wanted = computeLibraryView({in.songs, in.sortBy, in.ascending, in.filters, libraryNames("en")});
        EXPECT_EQ(list.view().sorted.front().uuid(), wanted.sorted.front().uuid());
        EXPECT_EQ(list.view().sorted.back().uuid(), wanted.sorted.back().uuid());
    }
}

}  // namespace
}  // namespace bramet
