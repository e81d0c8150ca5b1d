#include "core/layout/scaffold_with_nav_bar.hpp"

#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include <filesystem>
#include <optional>

#include <cairo.h>

#include "core/data/database_test_support.hpp"
#include "app/presentation/app_root.hpp"
#include "core/providers/app_providers.hpp"
#include "core/router/app_router_provider.hpp"
#include "core/router/keys.hpp"
#include "core/theme/app_fonts.hpp"
#include "core/utils/asset_bundle.hpp"
#include "features/setlists/data/sqlite_setlist_repository.hpp"
#include "features/setlists/presentation/views/setlists_view.hpp"
#include "features/setlists/presentation/widgets/setlist_list_item.hpp"
#include "support/main_loop_pump.hpp"
#include "support/gtk_test_support.hpp"
#include "support/x_input.hpp"

namespace bramet {
namespace {

class TabShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
        // The bar's and the pages' symbols are drawn in the shipped icon font.
        registerAppFonts(FileAssetBundle().assetsDir() / "fonts");
        // The search page reads the library.
        db = file.openMain();
        start(360, 560);
    }
    void TearDown() override { stop(); }
    // A root of its own in a window of that size, as at a start.
    void start(int width, int height) {
        stop();
        scope = std::make_unique<ProviderScope>(std::vector<ProviderOverride>{appDatabaseProvider.overrideWithValue(db)});
        root = std::make_unique<AppRoot>(*scope);
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(width, height);
        window->add(root->widget());
        setlistsInFirstFrame.reset();
        window->signal_draw().connect(
            [this](const Cairo::RefPtr<Cairo::Context>&) {
                if (!setlistsInFirstFrame) {
                    setlistsInFirstFrame = test::findNamedWidget<SetlistsView>(root->widget(), "setlists_view") != nullptr;
                }
                return false;
            },
            false);
        window->show_all();
        test::pumpIdle();
    }
    void stop() {
        if (window) window->remove();
        root.reset();
        window.reset();
        scope.reset();
    }

    Router& router() { return scope->get(appRouterProvider); }
    ScaffoldWithNavBar& shell() {
        auto* page = root->widget().rootNavigator().pageFor("shell:tabShell");
        return dynamic_cast<ScaffoldWithNavBar&>(page->screen());
    }
    // A key (with modifiers held) typed on the keyboard into the window.
    void press(guint keyval, guint modifiers) {
        test::focusWindowOf(*window);
        test::pressKey(keyval, modifiers);
        test::pumpIdle();
    }
    void tap(Gtk::Widget& button) {
        ASSERT_TRUE(test::clickAt(button));
        test::pumpIdle();
    }

    test::LibraryFile file;
    std::shared_ptr<AppDatabase> db;
    std::unique_ptr<ProviderScope> scope;
    std::unique_ptr<AppRoot> root;
    std::unique_ptr<Gtk::Window> window;
    // Whether the window's first frame had a Setlists tab built (none before that frame).
    std::optional<bool> setlistsInFirstFrame;
};

TEST_F(TabShellTest, TheBarSwitchesTabsAndTheCurrentItemGoesToItsFirstScreen) {
    EXPECT_EQ(shell().bar().currentIndex(), 0);
    tap(shell().bar().item(1));
    EXPECT_EQ(router().location(), "/setlists");
    EXPECT_EQ(shell().bar().currentIndex(), 1);
    EXPECT_EQ(shell().branches().get_visible_child_name(), "setlists");
    router().go("/setlists");
    tap(shell().bar().item(0));
    EXPECT_EQ(router().location(), "/");
    // The selected item goes back to its tab's first screen.
    router().go("/setlists");
    tap(shell().bar().item(1));
    EXPECT_EQ(router().location(), "/setlists");
}

// The first frame builds the library tab only: the Setlists tab is built
// after it, in either form, and its first tap shows the library's setlists.
TEST_F(TabShellTest, TheSetlistsTabIsBuiltAfterTheFirstFrameAndItsTapListsTheSetlists) {
    db->transaction([](DatabaseSession& s) {
          SqliteSetlistRepository::createWithSetsIn(s, "Friday at the Blue Door", {}, {{}}, 0, DateTime::nowLocal());
      }).get();
    struct Form {
        const char* name;
        int width, height;
        const char* location;
    };
    for (const Form& form : {Form{"narrow", 360, 560, "/setlists"}, Form{"wide", 1280, 720, "/wide/setlists"}}) {
        SCOPED_TRACE(form.name);
        start(form.width, form.height);
        ScaffoldWithNavBar* tabs = nullptr;
        ASSERT_TRUE(test::pumpMainContextUntil(nullptr, [&] {
            tabs = test::findNamedWidget<ScaffoldWithNavBar>(root->widget(), "tab_shell");
            return tabs && tabs->get_mapped() && setlistsInFirstFrame.has_value();
        }, 5));
        EXPECT_FALSE(*setlistsInFirstFrame);
        // Ready before the tap, so that the tap shows it in its next frame.
        ASSERT_TRUE(test::pumpMainContextUntil(nullptr, [&] {
            return test::findNamedWidget<SetlistsView>(root->widget(), "setlists_view") != nullptr;
        }, 5));

        tap(tabs->bar().item(1));
        EXPECT_EQ(router().location(), form.location);
        SetlistsView* view = nullptr;
        ASSERT_TRUE(test::pumpMainContextUntil(nullptr, [&] {
            view = test::findNamedWidget<SetlistsView>(root->widget(), "setlists_view");
            return view && view->get_mapped() && view->bodyState() == "list" && view->rows().size() == 1 &&
                   view->rows().front()->get_mapped();
        }, 5));
        EXPECT_EQ(tabs->branches().get_visible_child_name(), "setlists");
        test::pumpIdle();
        window->check_resize();
        const int w = window->get_allocated_width(), h = window->get_allocated_height();
        auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, w, h);
        auto cr = Cairo::Context::create(surface);
        gtk_widget_draw(GTK_WIDGET(window->gobj()), cr->cobj());
        const char* binary = std::getenv("BRAMET_BINARY_DIR");
        const auto dir = std::filesystem::path(binary ? binary : ".") / "screenshots" / "tab_shell";
        std::filesystem::create_directories(dir);
        surface->write_to_png((dir / (std::string("setlists_first_tap_") + form.name + ".png")).string());

        // Back and forth: the one tab built stays.
        tap(tabs->bar().item(0));
        tap(tabs->bar().item(1));
        EXPECT_EQ(test::findNamedWidget<SetlistsView>(root->widget(), "setlists_view"), view);
    }
}

TEST_F(TabShellTest, SearchOpensFromTheButtonAndFromCtrlFWhileTheShellIsInFront) {
    tap(shell().bar().searchButton());
    EXPECT_EQ(router().location(), "/search");
    router().pop();
    test::pumpIdle();
    ASSERT_EQ(router().location(), "/");
    press(GDK_KEY_f, GDK_CONTROL_MASK);
    EXPECT_EQ(router().location(), "/search");
    // Covered by the search page: Ctrl+F does nothing more (no second
    // search page: one step back is the library).
    press(GDK_KEY_f, GDK_CONTROL_MASK);
    EXPECT_EQ(router().location(), "/search");
    router().pop();
    test::pumpIdle();
    EXPECT_EQ(router().location(), "/");
    router().go("/setlists");
    test::pumpIdle();
    press(GDK_KEY_f, GDK_CONTROL_MASK);
    EXPECT_EQ(router().location(), "/search");
}

TEST_F(TabShellTest, TheBarSlidesAwayWhileASelectionIsActive) {
    EXPECT_TRUE(shell().barShown());
    scope->get(isSwipeEnabledProvider).set(false);
    EXPECT_FALSE(shell().barShown());
    scope->get(isSwipeEnabledProvider).set(true);
    EXPECT_TRUE(shell().barShown());
}

TEST_F(TabShellTest, TheBarIsCentredFrom600PixelsAndSpreadBelow) {
    auto& bar = shell().bar();
    bar.setMediaWidth(600);
    EXPECT_TRUE(bar.centred());
    bar.setMediaWidth(599);
    EXPECT_FALSE(bar.centred());
    window->resize(800, 600);
    test::pumpMainContextUntil(nullptr, [&] { return bar.centred(); }, 5);
    EXPECT_TRUE(bar.centred());
}

}  // namespace
}  // namespace bramet

namespace bramet {
namespace {

TEST_F(TabShellTest, SwipesChangeTabsExceptFromTheEdgesOrDuringASelection) {
    window->resize(360, 560);
    test::pumpIdle();
    auto& s = shell();
    // Called directly: only touch drags and touchpad swipes (smooth scroll
    // deltas) move between tabs, and the X server's test input has neither.
    EXPECT_FALSE(s.swipe(10, 50));  // edge strip
    EXPECT_EQ(router().location(), "/");
    EXPECT_FALSE(s.swipe(180, -50));  // nothing left of the library
    EXPECT_TRUE(s.swipe(180, 50));
    EXPECT_EQ(router().location(), "/setlists");
    scope->get(isSwipeEnabledProvider).set(false);
    EXPECT_FALSE(s.swipe(180, -50));
    scope->get(isSwipeEnabledProvider).set(true);
    EXPECT_TRUE(s.swipe(180, -50));
    EXPECT_EQ(router().location(), "/");
}

}  // namespace
}  // namespace bramet
