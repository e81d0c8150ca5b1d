#include "core/layout/scaffold_with_nav_bar.hpp"

#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include <cairo.h>

#include "core/data/database_test_support.hpp"
#include "core/presentation/app_root.hpp"
#include "core/providers/app_providers.hpp"
#include "core/router/app_router_provider.hpp"
#include "core/router/keys.hpp"
#include "support/gtk_test_support.hpp"

namespace bramet {
namespace {

class TabShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
        // The search page reads the library.
        db = file.openMain();
        scope = std::make_unique<ProviderScope>(std::vector<ProviderOverride>{appDatabaseProvider.overrideWithValue(db)});
        root = std::make_unique<AppRoot>(*scope);
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(360, 560);
        window->add(root->widget());
        window->show_all();
        test::pumpIdle();
    }
    void TearDown() override {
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
    bool press(guint keyval, guint state, guint16 code) {
        auto& keys = scope->get(windowKeysProvider);
        bool handled = keys.press(test::keyEvent(keyval, state, code));
        auto release = test::keyEvent(keyval, state, code);
        release.type = GDK_KEY_RELEASE;
        keys.release(release);
        test::pumpIdle();
        return handled;
    }

    test::LibraryFile file;
    std::shared_ptr<AppDatabase> db;
    std::unique_ptr<ProviderScope> scope;
    std::unique_ptr<AppRoot> root;
    std::unique_ptr<Gtk::Window> window;
};

TEST_F(TabShellTest, TheBarSwitchesTabsAndTheCurrentItemGoesToItsFirstScreen) {
    EXPECT_EQ(shell().bar().currentIndex(), 0);
    shell().bar().item(1).clicked();
    test::pumpIdle();
    EXPECT_EQ(router().location(), "/setlists");
    EXPECT_EQ(shell().bar().currentIndex(), 1);
    EXPECT_EQ(shell().branches().get_visible_child_name(), "setlists");
    router().go("/setlists");
    shell().bar().item(0).clicked();
    EXPECT_EQ(router().location(), "/");
    // The selected item goes back to its tab's first screen.
    router().go("/setlists");
    shell().bar().item(1).clicked();
    EXPECT_EQ(router().location(), "/setlists");
}

TEST_F(TabShellTest, SearchOpensFromTheButtonAndFromCtrlFWhileTheShellIsInFront) {
    shell().bar().searchButton().clicked();
    test::pumpIdle();
    EXPECT_EQ(router().location(), "/search");
    router().pop();
    test::pumpIdle();
    EXPECT_TRUE(press(GDK_KEY_f, GDK_CONTROL_MASK, 41));
    EXPECT_EQ(router().location(), "/search");
    // Covered by the search page: Ctrl+F does nothing more.
    EXPECT_FALSE(press(GDK_KEY_f, GDK_CONTROL_MASK, 41));
    router().pop();
    test::pumpIdle();
    router().go("/setlists");
    test::pumpIdle();
    EXPECT_TRUE(press(GDK_KEY_f, GDK_CONTROL_MASK, 41));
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
