// The wide form driven through the real root: the first form, crossing the
// threshold by resizing the window, the pane widening and narrowing, the
// moves and the wide tab slide.

#include "core/layout/two_pane.hpp"

#include <gtest/gtest.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include "core/layout/scaffold_with_nav_bar.hpp"
#include "core/data/database_test_support.hpp"
#include "app/presentation/app_root.hpp"
#include "core/providers/app_providers.hpp"
#include "core/router/app_router_provider.hpp"
#include "core/router/keys.hpp"
#include "core/router/wide_form.hpp"
#include "core/theme/app_fonts.hpp"
#include "core/utils/asset_bundle.hpp"
#include "support/gtk_test_support.hpp"
#include "support/x_input.hpp"

namespace bramet {
namespace {

template <typename T>
T* findWidget(Gtk::Widget& root, const std::function<bool(T&)>& match = [](T&) { return true; }) {
    if (auto* t = dynamic_cast<T*>(&root); t && match(*t)) return t;
    if (auto* container = dynamic_cast<Gtk::Container*>(&root)) {
        for (auto* child : container->get_children()) {
            if (auto* found = findWidget<T>(*child, match)) return found;
        }
    }
    return nullptr;
}

// Turns GTK's animations on for one test and back off after it.
struct AnimationsOn {
    AnimationsOn() { Gtk::Settings::get_default()->property_gtk_enable_animations() = true; }
    ~AnimationsOn() { Gtk::Settings::get_default()->property_gtk_enable_animations() = false; }
};

class WideFormGuiTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
        registerAppFonts(FileAssetBundle().assetsDir() / "fonts");
        // The search page reads the library.
        db = file.openMain();
        scope = std::make_unique<ProviderScope>(std::vector<ProviderOverride>{appDatabaseProvider.overrideWithValue(db)});
        root = std::make_unique<AppRoot>(*scope);
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(1280, 800);
        window->add(root->widget());
        // The form is chosen when the root is put in the window, before it is shown.
        locationBeforeShown = router().location();
        window->show_all();
        settle();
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
    TwoPaneLayout* layout(PaneTab tab) {
        return findWidget<TwoPaneLayout>(shell().branches(), [tab](TwoPaneLayout& l) { return l.tab() == tab; });
    }
    void resize(int width, int height) {
        window->resize(width, height);
        test::pumpMainContextUntil(
            nullptr, [&] { return window->get_allocated_width() == width && window->get_allocated_height() == height; },
            5);
        settle();
    }
    // Navigations leave a layout pending; do it now.
    void settle() {
        test::pumpIdle();
        window->check_resize();
        test::pumpIdle();
    }
    // Esc typed on the keyboard into the window.
    void escape() {
        test::focusWindowOf(*window);
        test::pressKey(GDK_KEY_Escape);
        test::pumpIdle();
    }
    PaneExpandedNotifier& expanded(PaneTab tab) { return scope->get(paneExpandedProvider, tab); }

    test::LibraryFile file;
    std::shared_ptr<AppDatabase> db;
    std::unique_ptr<ProviderScope> scope;
    std::unique_ptr<AppRoot> root;
    std::unique_ptr<Gtk::Window> window;
    std::string locationBeforeShown;
};

TEST_F(WideFormGuiTest, AWideWindowOpensOnTheWideLibraryWithItsEmptyPane) {
    EXPECT_EQ(locationBeforeShown, "/wide/library");
    EXPECT_TRUE(scope->get(wideLayoutProvider).get());
    TwoPaneLayout* two = layout(PaneTab::library);
    ASSERT_NE(two, nullptr);
    EXPECT_TRUE(two->paneEmpty());
    auto* message = findWidget<Gtk::Label>(two->pane(), [](Gtk::Label& l) { return l.get_name() == "empty_pane_message"; });
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->get_text(), "Pick a song from the library");
    // The pane page lives in the library's pane scope, shown.
    EXPECT_EQ(PaneScope::maybeOf(*message), &two->pane());
    EXPECT_FALSE(two->pane().muted());

    struct Case {
        int width;
        int list;
    };
    for (const Case& c : {Case{1280, 420}, Case{999, 400}, Case{1000, 420}}) {
        resize(c.width, 800);
        EXPECT_EQ(two->frame().listWidth, c.list) << c.width;
        EXPECT_EQ(two->pane().get_allocation().get_x() - two->get_allocation().get_x(), c.list + 1) << c.width;
        EXPECT_EQ(shell().bar().get_allocated_width() + 32, c.list) << c.width;  // the bar spans the list column
    }
}

TEST_F(WideFormGuiTest, ResizingAcrossTheThresholdMovesTheLocationAndKeepsThePageInFront) {
    struct Case {
        int width, height;
        bool wide;
    };
    for (const Case& c : {Case{839, 600, false}, Case{840, 600, true}, Case{840, 599, false}, Case{1280, 800, true}}) {
        resize(c.width, c.height);
        EXPECT_EQ(router().location(), c.wide ? "/wide/library" : "/") << c.width << "x" << c.height;
        EXPECT_EQ(scope->get(wideLayoutProvider).get(), c.wide);
    }
    router().push("/search");
    test::pumpIdle();
    Page* search = root->widget().rootNavigator().topPage();
    for (bool wide : {false, true}) {
        resize(wide ? 1280 : 600, 800);
        EXPECT_EQ(router().baseLocation(), wide ? "/wide/library" : "/");
        EXPECT_EQ(router().location(), "/search");
        // The same page: what runs in it goes on.
        EXPECT_EQ(root->widget().rootNavigator().topPage(), search);
    }
}

TEST_F(WideFormGuiTest, EscNarrowsAWidenedPaneBeforeItLeavesThePage) {
    router().go("/setlists/s1/live", 2);
    settle();
    EXPECT_EQ(router().location(), "/wide/setlists/s1/live");
    TwoPaneLayout* two = layout(PaneTab::setlists);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two->listIdentity(), "live-s1");
    EXPECT_FALSE(shell().barShown());  // live mode in the pane

    expanded(PaneTab::setlists).toggle();
    test::pumpIdle();
    EXPECT_TRUE(two->expanded());
    EXPECT_FALSE(two->list().get_mapped());  // the covered list column is unmapped
    escape();
    EXPECT_FALSE(expanded(PaneTab::setlists).get());
    EXPECT_TRUE(two->list().get_mapped());
    EXPECT_EQ(router().location(), "/wide/setlists/s1/live");
    escape();
    EXPECT_EQ(router().location(), "/wide/setlists/s1");
    EXPECT_EQ(two->listIdentity(), "list");
    EXPECT_TRUE(shell().barShown());
}

TEST_F(WideFormGuiTest, TheBarHidesWhileThePaneIsWidenedAndAnEmptyPaneIsNeverWidened) {
    router().go("/wide/setlists/s1");
    settle();
    TwoPaneLayout* two = layout(PaneTab::setlists);
    ASSERT_NE(two, nullptr);
    expanded(PaneTab::setlists).toggle();
    test::pumpIdle();
    EXPECT_TRUE(two->expanded());
    EXPECT_FALSE(shell().barShown());
    // The other tab's pane has a value of its own.
    EXPECT_FALSE(expanded(PaneTab::library).get());

    // Back to the empty pane: the widened state is dropped at once and the
    // tab's value after the frame.
    router().go("/wide/setlists");
    EXPECT_FALSE(two->expanded());
    test::pumpIdle();
    EXPECT_FALSE(expanded(PaneTab::setlists).get());
    EXPECT_TRUE(two->list().get_mapped());
    EXPECT_TRUE(shell().barShown());
}

TEST_F(WideFormGuiTest, MovesDrawFromPicturesThatGoWhenTheyEnd) {
    router().go("/wide/setlists/s1");
    settle();
    TwoPaneLayout* two = layout(PaneTab::setlists);
    ASSERT_NE(two, nullptr);
    AnimationsOn animations;
    two->driveMovesByHand();
    auto& move = two->moveAnimator();

    expanded(PaneTab::setlists).toggle();
    EXPECT_EQ(two->runningMove(), PaneMove::expand);
    EXPECT_TRUE(two->hasOldRight());
    EXPECT_FALSE(two->hasOldLeft());
    EXPECT_TRUE(two->list().get_mapped());  // shown while it moves
    move.tickAt(0);
    move.tickAt(200'000);
    EXPECT_NEAR(two->frame().boxLeft, 421 * (1 - 0.950612), 0.01);
    // A new move while one runs starts from the screen as it is now.
    expanded(PaneTab::setlists).toggle();
    EXPECT_EQ(two->runningMove(), PaneMove::collapse);
    EXPECT_TRUE(two->hasOldRight());
    move.tickAt(0);
    move.tickAt(400'000);
    EXPECT_EQ(two->runningMove(), std::nullopt);
    EXPECT_FALSE(two->hasOldRight());

    // Live mode moves the setlist's detail into the list column and back;
    // another live setlist shifts forward again.
    struct Step {
        const char* location;
        PaneMove move;
        const char* identity;
    };
    for (const Step& step : {Step{"/wide/setlists/s1/live", PaneMove::shiftForward, "live-s1"},
                             Step{"/wide/setlists/s2/live", PaneMove::shiftForward, "live-s2"},
                             Step{"/wide/setlists/s2", PaneMove::shiftBack, "list"}}) {
        settle();
        router().go(step.location);
        EXPECT_EQ(two->runningMove(), step.move) << step.location;
        EXPECT_EQ(two->listIdentity(), step.identity);
        EXPECT_TRUE(two->hasOldLeft());
        EXPECT_TRUE(two->hasOldRight());
        move.tickAt(0);
        move.tickAt(400'000);
        EXPECT_FALSE(two->hasOldLeft());
    }
}

TEST_F(WideFormGuiTest, WithAnimationsOffThePaneSwitchesAtOnce) {
    router().go("/wide/setlists/s1");
    settle();
    TwoPaneLayout* two = layout(PaneTab::setlists);
    ASSERT_NE(two, nullptr);
    expanded(PaneTab::setlists).toggle();
    EXPECT_EQ(two->runningMove(), std::nullopt);
    EXPECT_TRUE(two->expanded());
    router().go("/wide/setlists/s1/live");
    EXPECT_EQ(two->runningMove(), std::nullopt);
    EXPECT_EQ(two->listIdentity(), "live-s1");
}

TEST_F(WideFormGuiTest, AWideTabSwitchSlidesTheNewListInUnderThePictureOfTheOldTab) {
    AnimationsOn animations;
    auto& s = shell();
    s.driveTabSlideByHand();
    ASSERT_TRUE(test::clickAt(s.bar().item(1)));
    settle();
    EXPECT_EQ(router().location(), "/wide/setlists");
    EXPECT_TRUE(s.hasTabPicture());
    EXPECT_EQ(s.branches().get_visible_child_name(), "setlists");  // the new tab at once, underneath
    EXPECT_DOUBLE_EQ(s.branchSlide(1).slide().get(), 1.0);
    s.tabAnimator().tickAt(0);
    s.tabAnimator().tickAt(200'000);
    EXPECT_NEAR(s.branchSlide(1).slide().get(), 0.049388, 1e-4);
    EXPECT_NEAR(layout(PaneTab::setlists)->frame().listOffset, 0.049388 * 420, 0.05);
    s.tabAnimator().tickAt(400'000);
    EXPECT_FALSE(s.hasTabPicture());
    EXPECT_EQ(s.branchSlide(1).slide().get(), 0.0);
    // Back to the library: the slide comes from the left.
    ASSERT_TRUE(test::clickAt(s.bar().item(0)));
    EXPECT_DOUBLE_EQ(s.branchSlide(0).slide().get(), -1.0);
}

// Between a window narrowing past the threshold and the move to the narrow
// form, the layout is placed once at a width that leaves the pane's column
// almost nothing; its children must still get their minimum, not a negative
// width (GTK warns and lays them out at nonsense sizes).
TEST(TwoPaneLayoutGuiTest, ASqueezedPaneStillGetsItsMinimumWidth) {
    if (!test::initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    PaneExpandedNotifier expanded;
    Gtk::Label list("list");
    Gtk::Label pane("pane");
    pane.set_size_request(300, -1);
    TwoPaneLayout two(PaneTab::library, expanded, list, pane);
    Gtk::Window window;
    window.add(two);
    window.show_all();
    Gtk::Allocation narrow(0, 0, 400, 700);
    two.size_allocate(narrow);
    EXPECT_GE(pane.get_allocated_width(), 300);
    EXPECT_GE(two.pane().get_allocated_width(), 300);
    window.remove();
}

}  // namespace
}  // namespace bramet
