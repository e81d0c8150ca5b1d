/*
 * Runs a pane, its back buttons and its back guard in a real window, where the pages of a stack
 * play the part of tabs. Turning the stack to another page takes the pane off the screen, which
 * sets its muted state and decides whether a back request narrows the pane or goes on to the
 * router. Clicks pass through the display and visibility changes through the main loop, so the
 * tests show the window and pump before they look.
 */
#include "core/layout/pane_scope.hpp"

#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/stack.h>
#include <gtkmm/window.h>

#include "core/router/app_route_table.hpp"
#include "core/router/router.hpp"
#include "l10n/app_messages_provider.hpp"
#include "support/gtk_test_support.hpp"
#include "support/x_input.hpp"

namespace bramet {
namespace {

// The pane is the stack's first page, so it is the one on screen once the window is shown. The raw
// pointers belong to their containers and are valid only until TearDown drops the window.
class PaneScopeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // TearDown still runs after a skip; both owners are then empty, and resetting them does
        // nothing.
        if (!test::initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
        scope = std::make_unique<ProviderScope>();
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(400, 300);
        stack = Gtk::manage(new Gtk::Stack());
        pane = Gtk::manage(new PaneScope(PaneTab::setlists));
        inner = Gtk::manage(new Gtk::Box());
        pane->add(*inner);
        stack->add(*pane, "pane");
        stack->add(*Gtk::manage(new Gtk::Label("other tab")), "other");
        window->add(*stack);
    }
    void TearDown() override {
        window.reset();
        scope.reset();
    }

    // Outlives the window: the buttons read it until they go.
    std::unique_ptr<ProviderScope> scope;
    std::unique_ptr<Gtk::Window> window;
    Gtk::Stack* stack = nullptr;
    PaneScope* pane = nullptr;
    Gtk::Box* inner = nullptr;
};

TEST_F(PaneScopeTest, APageFindsItsPaneAndHearsWhenItIsHiddenAndShownAgain) {
    auto* button = Gtk::manage(new Gtk::Label("deep"));
    inner->add(*button);
    EXPECT_EQ(PaneScope::maybeOf(*button), pane);
    EXPECT_EQ(PaneScope::maybeOf(*stack), nullptr);
    EXPECT_EQ(pane->tab(), PaneTab::setlists);

    std::vector<bool> heard;
    // The pane is muted already and connecting reports nothing, so the first entry heard is the
    // change to false. The handler writes to a local while the pane lives until TearDown, which is
    // why it is disconnected at the end of the body.
    sigc::connection listening = pane->signalMutedChanged().connect([&](bool muted) { heard.push_back(muted); });
    EXPECT_TRUE(pane->muted());  // never shown yet
    window->show_all();
    test::pumpIdle();
    EXPECT_FALSE(pane->muted());
    stack->set_visible_child("other");  // its tab is not shown
    test::pumpIdle();
    EXPECT_TRUE(pane->muted());
    stack->set_visible_child("pane");
    test::pumpIdle();
    EXPECT_EQ(heard, (std::vector<bool>{false, true, false}));
    listening.disconnect();
}

TEST_F(PaneScopeTest, TheBackButtonGoesBackOutsideAPaneAndWidensOrNarrowsInsideOne) {
    int actions = 0;
    auto* outside = Gtk::manage(new PaneAwareBackButton(*scope, [&] { ++actions; }));
    auto* inside = Gtk::manage(new PaneAwareBackButton(*scope, [&] { ++actions; }));
    auto* box = Gtk::manage(new Gtk::Box());
    box->add(*outside);
    stack->add(*box, "plain");
    inner->add(*inside);
    window->show_all();
    test::pumpIdle();

    EXPECT_EQ(outside->pane(), nullptr);
    EXPECT_EQ(outside->iconName(), "arrow_back");
    EXPECT_EQ(outside->get_tooltip_text(), "Back");
    // A real click needs the button's page on screen, so the stack turns to it first and back to
    // the pane afterwards.
    stack->set_visible_child("plain");
    ASSERT_TRUE(test::clickAt(*outside));
    EXPECT_EQ(actions, 1);
    stack->set_visible_child("pane");

    auto& expanded = scope->get(paneExpandedProvider, PaneTab::setlists);
    EXPECT_EQ(inside->pane(), pane);
    struct Step {
        bool expandedAfter;
        const char* icon;
        const char* tooltip;
    };
    // Icon and tooltip tell what the next click will do: once widened, the button offers the
    // library again.
    for (const Step& step : {Step{true, "keyboard_double_arrow_right", "Show the library"},
                             Step{false, "keyboard_double_arrow_left", "Widen the song"}}) {
        ASSERT_TRUE(test::clickAt(*inside));
        EXPECT_EQ(expanded.get(), step.expandedAfter);
        EXPECT_EQ(inside->iconName(), step.icon);
        EXPECT_EQ(inside->get_tooltip_text(), step.tooltip);
    }
    EXPECT_EQ(actions, 1);  // its own action is not used inside a pane
    EXPECT_FALSE(scope->get(paneExpandedProvider, PaneTab::library).get());  // the other tab's pane is its own
}

TEST_F(PaneScopeTest, BackNarrowsAWidenedPaneOnScreenBeforeItLeavesThePage) {
    Router router(makeAppRouteTable(), {});
    router.start();
    router.push("/search");
    PaneExpandedNotifier expanded;
    auto* guard = Gtk::manage(new PaneBackGuard(router, expanded, *Gtk::manage(new Gtk::Label("song"))));
    inner->add(*guard);
    window->show_all();
    test::pumpIdle();

    expanded.toggle();
    // True comes back both when the pane takes the request and when the router leaves the page, so
    // the notifier and the location have to tell the two apart.
    EXPECT_TRUE(router.back());
    EXPECT_FALSE(expanded.get());
    EXPECT_EQ(router.location(), "/search");  // the first back only narrowed

    // Hidden behind another tab, the widened pane leaves the back request alone.
    expanded.toggle();
    stack->set_visible_child("other");
    test::pumpIdle();
    EXPECT_TRUE(router.back());
    EXPECT_TRUE(expanded.get());
    EXPECT_EQ(router.location(), "/");

    // A guard that is gone asks nothing.
    stack->set_visible_child("pane");
    // The router and the notifier are locals that go before TearDown drops the window, so the
    // guard is destroyed while both still exist.
    gtk_widget_destroy(GTK_WIDGET(guard->gobj()));
    router.push("/search");
    // The notifier is still true and the pane is the visible page again, so a guard still
    // listening would narrow it and leave the location at /search.
    EXPECT_TRUE(router.back());
    EXPECT_EQ(router.location(), "/");
}

}  // namespace
}  // namespace bramet
