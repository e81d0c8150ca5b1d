/*
 * Drives the scrub menu from input to choice: pressing the button and sliding opens a list below
 * it, the row under the pointer is highlighted, and letting go chooses it. Taps, keys, a held
 * press and a controller open or close the same menu. ScrubScreen builds the button, anchor and
 * card in one window and records what the callbacks report. Tests send an event, let the widgets
 * settle where layout matters, then read the anchor's state, the card or those records.
 */
#include "core/presentation/widgets/scrub_menu.hpp"

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/offscreenwindow.h>
#include <gtkmm/overlay.h>
#include <gtkmm/window.h>

#include <memory>
#include <vector>

#include "core/presentation/widgets/gtk_test_support.hpp"
#include "core/theme/app_fonts.hpp"
#include "core/theme/theme_providers.hpp"
#include "core/utils/asset_bundle.hpp"
#include "support/fake_timer_source.hpp"
#include "support/gtk_test_support.hpp"
#include "support/x_input.hpp"

namespace bramet {
namespace {

using namespace std::chrono_literals;

// A screen with one scrub menu button centred at the top: the window is the
// "screen", its overlay the layer the menu opens in. Off the display unless
// `shown`: a shown window of the X server's takes keys typed on it.
struct ScrubScreen {
    // The inputs are filled in before the anchor is made, because its constructor takes them. The
    // callbacks keep `this`, so the object has to stay at one address.
    explicit ScrubScreen(int rows, int current, double rowHeight = 60, int width = 400, int height = 600,
                         bool shown = false)
        : window(shown ? std::make_unique<Gtk::Window>() : std::make_unique<Gtk::OffscreenWindow>()) {
        inputs.itemCount = rows;
        inputs.currentIndex = current;
        inputs.rowHeight = rowHeight;
        inputs.menuWidth = 320;
        inputs.onSelected = [this](int i) { chosen.push_back(i); };
        inputs.onOpened = [this] { ++opened; };
        inputs.onClosed = [this] { ++closed; };
        inputs.onInteraction = [this] { ++interactions; };
        // Runs when a menu is built, not here, and reads the members at that moment. A test can
        // therefore still set `action` after construction, as long as the menu has not been
        // opened.
        inputs.menuBuilder = [this](const ScrubMenuContext& c) -> Gtk::Widget& {
            ScrubMenuCard::Inputs card{inputs.itemCount, inputs.currentIndex, inputs.rowHeight, c.screenHeight,
                                       action, [](int i, bool highlighted) -> Gtk::Widget& {
                                           auto* label = Gtk::make_managed<Gtk::Label>("Version " + std::to_string(i + 1));
                                           label->set_xalign(0);
                                           label->set_margin_start(16);
                                           if (highlighted) label->set_markup("<b>Version " + std::to_string(i + 1) + "</b>");
                                           return *label;
                                       }};
            // Refers to the card built last; a rebuild puts a new one here.
            card_ = Gtk::make_managed<ScrubMenuCard>(card, c.hovered, c.scroll);
            return *card_;
        };
        // The anchor gets the fake timers, so a held press is timed by the test and not by
        // waiting. The button it builds receives the toggle to call on a click.
        anchor = std::make_unique<ScrubMenuAnchor>(
            controller, inputs,
            [this](std::function<void()> toggle) -> Gtk::Widget& {
                button = Gtk::make_managed<ScrubMenuButton>("Version " + std::to_string(inputs.currentIndex + 1),
                                                            std::move(toggle), ScrubMenuButton::Weight::normal, 132);
                return *button;
            },
            &timers);
        anchor->set_halign(Gtk::ALIGN_CENTER);
        anchor->set_valign(Gtk::ALIGN_START);
        anchor->set_margin_top(20);
        page.pack_start(*anchor, Gtk::PACK_SHRINK);
        host.add(page);
        window->set_size_request(width, height);
        window->add(host);
        window->show_all();
        test::settle();
    }
    // The anchor belongs to the unique_ptr and not to `page`, so it is taken out of the page first
    // and destroyed while the controller, timers and host still exist.
    ~ScrubScreen() {
        page.remove(*anchor);
        anchor.reset();
    }

    // Press on the button's middle, slide to (x, y) of the window, let go.
    void slide(double x, double y, bool release = true) {
        const double bx = button->get_allocated_width() / 2.0, by = button->get_allocated_height() / 2.0;
        int ox = 0, oy = 0;
        // Events go to the button in its own coordinates, while the target is given in the
        // window's. The button's origin in the host is what has to be subtracted.
        button->translate_coordinates(host, 0, 0, ox, oy);
        test::sendButton(*button, GDK_BUTTON_PRESS, bx, by, 1, 100);
        test::sendDragMotion(*button, bx, by + 12, 120);  // past the drag threshold
        test::sendDragMotion(*button, x - ox, y - oy, 140);
        test::settle();
        // Without the release the menu stays open, so a test can look at the hover and move on
        // from there.
        if (release) {
            test::sendButton(*button, GDK_BUTTON_RELEASE, x - ox, y - oy, 1, 160);
            test::settle();
        }
    }

    ScrubMenuInputs inputs;
    // Empty unless a test sets it before opening the menu.
    std::optional<ScrubMenuAction> action;
    ScrubMenuController controller;
    test::FakeTimerSource timers;
    std::unique_ptr<Gtk::Window> window;
    Gtk::Overlay host;
    Gtk::Box page{Gtk::ORIENTATION_VERTICAL};
    std::unique_ptr<ScrubMenuAnchor> anchor;
    ScrubMenuButton* button = nullptr;
    ScrubMenuCard* card_ = nullptr;
    std::vector<int> chosen;
    int opened = 0, closed = 0, interactions = 0;
};

TEST(ScrubMenuTest, ASlideChoosesTheRowItIsReleasedOn) {
    BRAMET_REQUIRE_GTK();
    struct Case {
        const char* name;
        double dx;  // from the menu's left edge
        double dy;  // from the menu's top
        std::optional<int> chosen;
    };
    // Rows are 60 high, so 150 / 60 = 2.5 falls in row 2, and 60 * 3 + 30 is the middle of row 3,
    // the current one.
    const Case cases[] = {
        {"150 px below the top is row 2", 100, 150, 2},
        {"the first row", 100, 10, 0},
        {"the current row is chosen again", 100, 60 * 3 + 30, 3},
        {"20 px left of the menu still counts", -20, 150, 2},
        {"more than 20 px left chooses nothing", -21, 150, std::nullopt},
        {"above the menu chooses nothing", 100, -4, std::nullopt},
    };
    for (const auto& c : cases) {
        // A new screen for each case, so `chosen` and the counters start from nothing.
        ScrubScreen screen(5, 3);
        ASSERT_NE(screen.button, nullptr);
        screen.slide(200, 300, false);  // opens; the menu's box is known now
        ASSERT_TRUE(screen.anchor->isOpen()) << c.name;
        ASSERT_TRUE(screen.anchor->isScrubbing()) << c.name;
        // The cases are relative to the menu, whose box exists only once it is open. So the first
        // slide goes just anywhere, and a second motion goes to the exact point.
        const auto box = *screen.anchor->menuBox();
        const double x = box.left + c.dx, y = box.top + c.dy;
        int ox = 0, oy = 0;
        screen.button->translate_coordinates(screen.host, 0, 0, ox, oy);
        test::sendDragMotion(*screen.button, x - ox, y - oy, 200);
        test::settle();
        EXPECT_EQ(screen.anchor->hovered(), c.chosen) << c.name;
        if (c.chosen) {
            EXPECT_TRUE(screen.card_->isHighlighted(*c.chosen)) << c.name;
        } else {
            EXPECT_TRUE(screen.card_->isHighlighted(3)) << c.name << ": the current row shows with nothing hovered";
        }
        test::sendButton(*screen.button, GDK_BUTTON_RELEASE, x - ox, y - oy, 1, 220);
        test::settle();
        EXPECT_FALSE(screen.anchor->isOpen()) << c.name;
        EXPECT_EQ(screen.chosen, c.chosen ? std::vector<int>{*c.chosen} : std::vector<int>{}) << c.name;
        EXPECT_EQ(screen.opened, 1) << c.name;
        EXPECT_EQ(screen.closed, 1) << c.name;
        EXPECT_GE(screen.interactions, 2) << c.name << ": the start and each move restart the owner's timer";
    }
}

TEST(ScrubMenuTest, PlacementFollowsTheScreenEdges) {
    BRAMET_REQUIRE_GTK();
    struct Case {
        int screenWidth;
        double left, width;
    };
    // The button is centred: at x 200 on a 400 screen, 150 on a 300 one.
    for (const Case& c : {Case{400, 40, 320}, Case{300, 16, 268}, Case{1000, 340, 320}}) {
        ScrubScreen screen(3, 0, 52, c.screenWidth, 500);
        screen.anchor->toggle();
        test::settle();
        ASSERT_TRUE(screen.anchor->menuBox()) << c.screenWidth;
        EXPECT_DOUBLE_EQ(screen.anchor->menuBox()->left, c.left) << c.screenWidth;
        EXPECT_DOUBLE_EQ(screen.anchor->menuBox()->width, c.width) << c.screenWidth;
        Gtk::Widget& menu = *screen.anchor->menuWidget();
        int mx = 0, my = 0, ox = 0, oy = 0;
        // The box is only what was worked out; the widget's own place and width must agree with
        // it, give or take nothing.
        menu.translate_coordinates(screen.host, 0, 0, mx, my);
        screen.anchor->translate_coordinates(screen.host, 0, 0, ox, oy);
        EXPECT_EQ(mx, static_cast<int>(c.left)) << c.screenWidth;
        EXPECT_EQ(menu.get_allocated_width(), static_cast<int>(c.width)) << c.screenWidth;
        EXPECT_EQ(my, oy + screen.anchor->get_allocated_height() + 8) << c.screenWidth;
    }
}

TEST(ScrubMenuTest, OpeningScrollsTheCurrentRowIntoView) {
    BRAMET_REQUIRE_GTK();
    struct Case {
        int rows, current;
        double scroll;
    };
    // 0.55 x 600 = 330 px of list: 20 rows of 60 scroll up to 870; 10 rows up to 270.
    for (const Case& c : {Case{20, 10, 480}, Case{10, 9, 270}, Case{20, 1, 0}}) {
        ScrubScreen screen(c.rows, c.current);
        screen.anchor->toggle();
        test::settle();
        EXPECT_DOUBLE_EQ(screen.anchor->scrollAdjustment()->get_value(), c.scroll) << c.rows << "/" << c.current;
        EXPECT_EQ(screen.anchor->menuWidget()->get_allocated_height(), 330 + 12) << "list capped, plus the card's padding";
        screen.controller.close();
    }
}

TEST(ScrubMenuTest, TapsKeysAndTheController) {
    BRAMET_REQUIRE_GTK();
    // Shown for real, because pressKey types on the window that has the focus and an offscreen one
    // gets no keys from the X server.
    ScrubScreen screen(6, 2, 60, 400, 600, true);
    // The pointer away from the window: only the keys below move the highlight.
    test::movePointerTo({1900, 1060});
    // A tap toggles through the button's own click.
    test::click(*screen.button, 10, 10);
    test::settle();
    EXPECT_TRUE(screen.anchor->isOpen());
    EXPECT_FALSE(screen.anchor->isScrubbing());
    test::click(*screen.button, 10, 10, 1, 400);
    test::settle();
    EXPECT_FALSE(screen.anchor->isOpen());

    // A press outside the open menu closes it; one inside does not.
    screen.anchor->toggle();
    test::settle();
    auto box = *screen.anchor->menuBox();
    // Both presses go to the host in its coordinates. This one lies inside the box: it neither
    // closes the menu nor, as the check on `chosen` below shows, picks a row.
    test::click(screen.host, box.left + 20, box.top + 20, 1, 600);
    test::settle();
    EXPECT_TRUE(screen.anchor->isOpen());
    test::click(screen.host, 5, 590, 1, 700);
    test::settle();
    EXPECT_FALSE(screen.anchor->isOpen());
    EXPECT_TRUE(screen.chosen.empty());

    // Keyboard, typed on the window with the button focused (as Tab puts it
    // there): Enter opens, Down twice from the current row, Enter chooses.
    screen.button->grab_focus();
    test::focusWindowOf(*screen.button);
    test::pressKey(GDK_KEY_Return);
    test::settle();
    ASSERT_TRUE(screen.anchor->isOpen());
    test::pressKey(GDK_KEY_Down);
    test::pressKey(GDK_KEY_Down);
    EXPECT_EQ(screen.anchor->hovered(), 4);
    // Back from 4 to 3, so that Enter picks a row that is neither the current one nor the furthest
    // reached.
    test::pressKey(GDK_KEY_Up);
    test::pressKey(GDK_KEY_Return);
    test::settle();
    EXPECT_FALSE(screen.anchor->isOpen());
    EXPECT_EQ(screen.chosen, std::vector<int>{3});
    // Esc closes without a choice; arrows stop at the ends.
    test::pressKey(GDK_KEY_space);
    test::settle();
    ASSERT_TRUE(screen.anchor->isOpen());
    // The current row is still 2, as a choice does not change the inputs. Nine steps would lead to
    // 11, but the last of the six rows is 5.
    for (int i = 0; i < 9; ++i) test::pressKey(GDK_KEY_Down);
    EXPECT_EQ(screen.anchor->hovered(), 5);
    test::pressKey(GDK_KEY_Escape);
    test::settle();
    EXPECT_FALSE(screen.anchor->isOpen());
    EXPECT_EQ(screen.chosen, std::vector<int>{3});

    // The controller: closing when closed does nothing; rebuild keeps it open.
    const int closedBefore = screen.closed;
    screen.controller.close();
    EXPECT_EQ(screen.closed, closedBefore);
    screen.anchor->toggle();
    test::settle();
    screen.controller.rebuild();
    test::settle();
    EXPECT_TRUE(screen.controller.isOpen());
    screen.controller.close();
    EXPECT_FALSE(screen.anchor->isOpen());
    EXPECT_EQ(screen.closed, closedBefore + 1);

    ScrubMenuController detached;
    detached.close();  // no anchor: nothing happens
    detached.rebuild();
    EXPECT_FALSE(detached.isOpen());
}

TEST(ScrubMenuTest, AHeldPressStartsASlideAndAMovedControllerFollows) {
    BRAMET_REQUIRE_GTK();
    ScrubScreen screen(4, 0);
    test::sendButton(*screen.button, GDK_BUTTON_PRESS, 10, 10, 1, 100);
    test::settle();
    EXPECT_FALSE(screen.anchor->isOpen());
    // One millisecond short of the hold time, then the last one: the slide must start at 500 ms
    // exactly, without the pointer having moved.
    screen.timers.advance(499ms);
    EXPECT_FALSE(screen.anchor->isOpen());
    screen.timers.advance(1ms);
    test::settle();
    EXPECT_TRUE(screen.anchor->isScrubbing());
    EXPECT_TRUE(screen.anchor->isOpen());
    // Letting go on the button itself (above the menu) chooses nothing and
    // does not click the button open again.
    test::sendButton(*screen.button, GDK_BUTTON_RELEASE, 10, 10, 1, 700);
    test::settle();
    EXPECT_FALSE(screen.anchor->isOpen());
    EXPECT_TRUE(screen.chosen.empty());

    // Another controller takes over; the old one lets go.
    ScrubMenuController other;
    screen.anchor->setController(other);
    screen.anchor->toggle();
    test::settle();
    // The first controller no longer has a say, so the menu stays open until `other` closes it.
    screen.controller.close();
    EXPECT_TRUE(screen.anchor->isOpen());
    other.close();
    EXPECT_FALSE(screen.anchor->isOpen());
    // `other` is destroyed before `screen`, so the anchor is given back a controller that lives as
    // long as it does.
    screen.anchor->setController(screen.controller);
}

TEST(ScrubMenuTest, Screenshots) {
    BRAMET_REQUIRE_GTK();
    registerAppFonts(FileAssetBundle().assetsDir() / "fonts");
    for (const char* style : {"light", "dark", "ink"}) {
        ProviderScope scope;
        AppearanceInputs appearance;
        appearance.mode = std::string(style) == "dark" ? AppThemeMode::dark : AppThemeMode::light;
        if (std::string(style) == "ink") appearance.palette = AppColorPalette::mono;
        // The theme is applied before the screen is built, so its widgets start out in the style
        // to be pictured.
        scope.get(themeControllerProvider).apply(appearance);
        ScrubScreen screen(8, 2, 52, 400, 600);
        // In time for the card, which is built when the slide below opens the menu.
        screen.action = ScrubMenuAction{"search", "Search the whole library", [] {}};
        screen.slide(200, 0, false);
        const auto box = *screen.anchor->menuBox();
        int ox = 0, oy = 0;
        screen.button->translate_coordinates(screen.host, 0, 0, ox, oy);
        // 20 px into row 4 of rows 52 high. It is not the current row, 2, so the picture shows the
        // hover and not the resting highlight.
        test::sendDragMotion(*screen.button, box.left + 100 - ox, box.top + 52 * 4 + 20 - oy, 300);
        test::settle();
        ASSERT_EQ(screen.anchor->hovered(), 4);
        bramet::test::writeWindowPng(*screen.window, "scrub_menu", std::string("sliding_") + style);
        // The button's corner lies above the menu, so this ends the slide without a choice.
        test::sendButton(*screen.button, GDK_BUTTON_RELEASE, 0, 0, 1, 400);
        test::settle();
    }
}

// A rebuilt card replaces the old one for good, scrolls with an adjustment of
// its own and shows the rows where the old card had them.
TEST(ScrubMenuTest, ARebuiltCardTakesTheOldOnesPlaceAndScroll) {
    BRAMET_REQUIRE_GTK();
    ScrubScreen screen(20, 10);
    screen.anchor->toggle();
    test::settle();
    // Holding this reference keeps the old adjustment alive after its card is gone. It can still
    // be moved below, and its address cannot be reused by the new one.
    auto first = screen.anchor->scrollAdjustment();
    ASSERT_DOUBLE_EQ(first->get_value(), 480);
    // Neither 0 nor the 480 of a fresh opening, so a carried-over scroll can be told from both.
    first->set_value(200);
    gpointer oldCard = screen.card_->gobj();
    // GObject sets the variable to null when the card is destroyed, which is how the test learns
    // of it.
    g_object_add_weak_pointer(G_OBJECT(oldCard), &oldCard);

    screen.controller.rebuild();
    test::settle();
    EXPECT_EQ(oldCard, nullptr) << "the replaced card is still alive";
    // If the card did survive, it must forget the variable's address before this function returns,
    // or it would later write to a dead local.
    if (oldCard) g_object_remove_weak_pointer(G_OBJECT(oldCard), &oldCard);
    auto second = screen.anchor->scrollAdjustment();
    EXPECT_NE(first.get(), second.get());
    EXPECT_DOUBLE_EQ(second->get_value(), 200);
    // The old adjustment moving reaches no card.
    first->set_value(0);
    // Also sends the signal for changed bounds, so a card still listening to either would show
    // itself in the new scroll value.
    first->changed();
    test::settle();
    EXPECT_DOUBLE_EQ(second->get_value(), 200);

    // A fresh opening starts at the current row again.
    screen.controller.close();
    test::settle();
    screen.anchor->toggle();
    test::settle();
    // The 200 was kept for the rebuild alone: opening again works out 10 * 60 - 120 anew.
    EXPECT_DOUBLE_EQ(screen.anchor->scrollAdjustment()->get_value(), 480);
    screen.controller.close();
}

}  // namespace
}  // namespace bramet
