// Clicks on the library's lowest rows, where the floating bar's fade tints
// the list, delivered as a real click is: a press and a release at a point
// of the window, handed to the window GDK finds under that point. The rows
// drawn above the bar, and those showing in the bar's margin and between its
// pill and its search button, open their songs; the pill and the bar's
// buttons still take their clicks. In the wide and the narrow form.

#include <gtest/gtest.h>
#include <gdk/gdk.h>
#include <gtkmm/button.h>
#include <gtkmm/window.h>

#include "core/layout/custom_bottom_nav_bar.hpp"
#include "core/layout/scaffold_with_nav_bar.hpp"
#include "app/presentation/app_root.hpp"
#include "core/presentation/widgets/gtk_test_support.hpp"
#include "core/presentation/widgets/virtual_list.hpp"
#include "core/providers/app_providers.hpp"
#include "core/router/app_router_provider.hpp"
#include "core/theme/app_fonts.hpp"
#include "core/utils/asset_bundle.hpp"
#include "features/songs/data/score_library_fixture.hpp"
#include "features/library/presentation/score_library_list.hpp"
#include "support/gtk_test_support.hpp"
#include "support/main_loop_pump.hpp"
#include "support/offline_cover_art.hpp"

namespace bramet::test {
namespace {

struct LibraryInWindow {
    ScoreLibrary lib;
    std::shared_ptr<AppDatabase> db{lib.db.get(), [](AppDatabase*) {}};
    ProviderScope scope{{appDatabaseProvider.overrideWithValue(db), test::offlineCoverArt()}};
    std::unique_ptr<AppRoot> root;
    // A real window: its clicks go through GDK's search for the window under the pointer.
    Gtk::Window window;

    LibraryInWindow() {
        registerAppFonts(FileAssetBundle().assetsDir() / "fonts");
        for (int i = 0; i < 30; ++i) {
            auto id = lib.addSong({.uuid = "s" + std::to_string(100 + i), .title = "Song " + std::to_string(100 + i),
                                   .artist = std::string("Nina Holt")});
            lib.addVersion(id, {.uuid = "v" + std::to_string(i), .key = "G"});
        }
    }
    ~LibraryInWindow() {
        window.remove();
        root.reset();
    }
    Router& router() { return scope.get(appRouterProvider); }
    void show(int width, int height) {
        root = std::make_unique<AppRoot>(scope);
        window.set_default_size(width, height);
        window.add(root->widget());
        window.show_all();
    }
    ScoreLibraryList& waitForList() {
        ScoreLibraryList* found = nullptr;
        EXPECT_TRUE(pumpMainContextUntil(nullptr, [&] {
            found = findNamedWidget<ScoreLibraryList>(root->widget(), "library_list");
            return found && found->get_mapped() && found->list().rowCount() >= 30 &&
                   window.get_allocated_height() > 1 && gdk_window_is_viewable(window.get_window()->gobj());
        }));
        pumpIdle();
        window.check_resize();
        pumpIdle();
        return *found;
    }
    // The top left of `widget` in the window's coordinates.
    std::pair<int, int> origin(Gtk::Widget& widget) {
        int x = 0, y = 0;
        widget.translate_coordinates(window, 0, 0, x, y);
        return {x, y};
    }
    // A left click at (x, y) of the window, delivered where GDK would deliver it.
    void click(int x, int y) {
        double wx = x, wy = y;
        GdkWindow* target = clickTarget(window.get_window()->gobj(), wx, wy);
        sendButtonTo(target, GDK_BUTTON_PRESS, wx, wy);
        sendButtonTo(target, GDK_BUTTON_RELEASE, wx, wy);
    }

    // GDK's own search: the topmost mapped child window under the point, as
    // deep as it goes; a pass-through window only counts where a child of it
    // is hit. The press then goes to the first window up from there that
    // asks for presses. (x, y) come back in that window's coordinates.
    static GdkWindow* windowUnder(GdkWindow* window, double& x, double& y) {
        for (GList* l = gdk_window_peek_children(window); l; l = l->next) {
            auto* child = GDK_WINDOW(l->data);
            if (!gdk_window_is_visible(child)) continue;
            int cx = 0, cy = 0;
            gdk_window_get_position(child, &cx, &cy);
            double lx = x - cx, ly = y - cy;
            if (lx < 0 || ly < 0 || lx >= gdk_window_get_width(child) || ly >= gdk_window_get_height(child)) continue;
            GdkWindow* hit = windowUnder(child, lx, ly);
            if (hit == child && gdk_window_get_pass_through(child)) continue;
            x = lx;
            y = ly;
            return hit;
        }
        return window;
    }
    static GdkWindow* clickTarget(GdkWindow* toplevel, double& x, double& y) {
        GdkWindow* window = windowUnder(toplevel, x, y);
        while (window != toplevel && !(gdk_window_get_events(window) & GDK_BUTTON_PRESS_MASK)) {
            int cx = 0, cy = 0;
            gdk_window_get_position(window, &cx, &cy);
            x += cx;
            y += cy;
            window = gdk_window_get_parent(window);
        }
        return window;
    }
};

// The middle of the lowest row wholly drawn above the bar, in the window's
// coordinates, with that row's index.
std::pair<int, std::size_t> lowestRowAboveBar(LibraryInWindow& app, ScoreLibraryList& list) {
    auto* bar = findNamedWidget<CustomBottomNavBar>(app.root->widget(), "bottom_nav_bar");
    EXPECT_NE(bar, nullptr);
    // The bar's room starts at its top margin.
    const int barTop = app.origin(*bar).second - bar->get_margin_top();
    const int listY = app.origin(list.list()).second;
    auto rowAt = [&](int y) { return list.list().rowAtView(150, y - listY); };
    int bottom = barTop - 1;
    auto row = rowAt(bottom);
    // A row cut by the bar is not wholly above it: take the one before.
    while (bottom > listY && rowAt(bottom) == row) --bottom;
    row = rowAt(bottom);
    int top = bottom;
    while (top > listY && rowAt(top - 1) == row) --top;
    EXPECT_TRUE(row.has_value());
    return {(top + bottom) / 2, row.value_or(0)};
}

struct Form {
    const char* name;
    int width, height;
};

TEST(LibraryLowRows, ARowDrawnAboveTheBarOpensItsSongInBothForms) {
    if (!initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    for (const Form& form : {Form{"wide", 1280, 720}, Form{"narrow", 600, 800}}) {
        SCOPED_TRACE(form.name);
        LibraryInWindow app;
        app.show(form.width, form.height);
        ScoreLibraryList& list = app.waitForList();
        // The bar's own buttons keep their clicks.
        auto* bar = findNamedWidget<CustomBottomNavBar>(app.root->widget(), "bottom_nav_bar");
        ASSERT_NE(bar, nullptr);
        auto clickMiddle = [&](Gtk::Widget& w) {
            auto [x, y] = app.origin(w);
            app.click(x + w.get_allocated_width() / 2, y + w.get_allocated_height() / 2);
            pumpIdle();
        };
        clickMiddle(bar->item(1));
        EXPECT_EQ(app.router().currentBranch(NavigatorId::home), 1);
        clickMiddle(bar->item(0));
        EXPECT_EQ(app.router().currentBranch(NavigatorId::home), 0);
        clickMiddle(bar->searchButton());
        EXPECT_EQ(app.router().location(), "/search");
        app.router().back();
        ScoreLibraryList& shown = app.waitForList();
        EXPECT_EQ(&shown, &list);

        auto [y, row] = lowestRowAboveBar(app, list);
        // The row lies where the bar's fade tints the list.
        ASSERT_GT(y, app.window.get_allocated_height() - ScaffoldWithNavBar::kFadeHeight);
        const std::string uuid = list.view().sorted.at(row).uuid();
        app.click(150, y);
        EXPECT_TRUE(pumpMainContextUntil(nullptr, [&] { return app.router().location().ends_with("/score/" + uuid); }, 5))
            << app.router().location();
    }
}

TEST(LibraryLowRows, TheBarsMarginAndGapLetClicksThroughToTheRowsBehind) {
    if (!initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    for (const Form& form : {Form{"wide", 1280, 720}, Form{"narrow", 600, 800}}) {
        SCOPED_TRACE(form.name);
        LibraryInWindow app;
        app.show(form.width, form.height);
        app.waitForList();
        auto* bar = findNamedWidget<CustomBottomNavBar>(app.root->widget(), "bottom_nav_bar");
        ASSERT_NE(bar, nullptr);
        const std::string home = app.router().location();
        auto [libraryX, itemY] = app.origin(bar->item(0));
        auto [setlistsX, unused] = app.origin(bar->item(1));
        auto [searchX, searchY] = app.origin(bar->searchButton());
        const int middle = searchY + bar->searchButton().get_allocated_height() / 2;

        // The pill's own room around its items keeps its clicks.
        app.click(libraryX - 4, itemY + bar->item(0).get_allocated_height() / 2);
        pumpIdle();
        EXPECT_EQ(app.router().location(), home);

        const int setlistsEnd = setlistsX + bar->item(1).get_allocated_width();
        const std::pair<int, int> behind[] = {
            {(setlistsEnd + searchX) / 2, middle},                   // between the pill and the search button
            {150, app.origin(*bar).second - bar->get_margin_top() / 2}  // in the margin over the pill
        };
        for (auto [x, y] : behind) {
            SCOPED_TRACE(testing::Message() << "at " << x << "," << y);
            ScoreLibraryList& shown = app.waitForList();
            const int listY = app.origin(shown.list()).second;
            const int listX = app.origin(shown.list()).first;
            auto row = shown.list().rowAtView(x - listX, y - listY);
            ASSERT_TRUE(row.has_value());
            const std::string uuid = shown.view().sorted.at(*row).uuid();
            app.click(x, y);
            EXPECT_TRUE(
                pumpMainContextUntil(nullptr, [&] { return app.router().location().ends_with("/score/" + uuid); }, 5))
                << app.router().location();
            app.router().go(home);
        }
    }
}

}  // namespace
}  // namespace bramet::test
