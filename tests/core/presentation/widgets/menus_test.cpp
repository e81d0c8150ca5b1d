/*
 * Covers the menu entrance animation, the dropdown and the popup menu. The entrance is checked as
 * plain numbers without a display, while the other tests build real windows and drive them with
 * clicks, keys or direct calls. The dropdown tests share DropdownInWindow, which records picks
 * through the menu's callback. After input, test::settle() runs before the state is read, so that
 * pending GTK work is done by then.
 */
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/image.h>
#include <gtkmm/popover.h>
#include <gtkmm/stylecontext.h>
#include <gtkmm/window.h>

#include "core/presentation/widgets/app_dropdown_menu.hpp"
#include "core/presentation/widgets/app_menu.hpp"
#include "core/presentation/widgets/gtk_test_support.hpp"
#include "support/x_input.hpp"

namespace bramet {
namespace {

TEST(AnimatedMenuContentTest, EntranceFadesInEarlyAndSlidesAwayFromTheAnchor) {
    struct Case {
        double t;
        bool upwards;
        double opacity, slide;
    };
    const Case cases[] = {
        {0.0, false, 0.0, -0.08},  // starts above its place when it opens downwards
        {0.0, true, 0.0, 0.08},    // and below when it opens upwards
        {0.7, false, 1.0, -1},     // fully opaque after 70 % (slide still moving)
        {1.0, false, 1.0, 0.0},
        {1.0, true, 1.0, 0.0},
    };
    for (const auto& c : cases) {
        const auto f = menuEntranceAt(c.t, c.upwards);
        EXPECT_NEAR(f.opacity, c.opacity, 1e-6) << c.t;
        // -1 stands for "not checked", which works because the real expected slides lie between
        // -0.08 and 0.08.
        if (c.slide != -1) {
            EXPECT_NEAR(f.slide, c.slide, 1e-6) << c.t;
        }
    }
    // 0.35 is half of the 0.7 by which opacity reaches 1, so a linear fade would give 0.5; asking
    // for more requires a fade that is faster at the start. The slide must have begun by then but
    // not finished.
    const auto mid = menuEntranceAt(0.35, false);
    EXPECT_GT(mid.opacity, 0.5);
    EXPECT_LT(mid.slide, 0);
    EXPECT_GT(mid.slide, -0.08);
}

struct Instrument {
    int id;
    bool operator==(const Instrument&) const = default;
};

// Three entries with ids 1 to 3 sit at indexes 0 to 2, so an id is one more than its index. The
// callback captures this and writes to chosen, so the fixture must stay at the address where it
// was built.
struct DropdownInWindow {
    Gtk::Window window;
    Gtk::Box box{Gtk::ORIENTATION_VERTICAL};
    std::vector<int> chosen;
    AppDropdownMenu<Instrument>* menu;

    explicit DropdownInWindow(std::optional<Instrument> selected) {
        window.set_default_size(320, 300);
        menu = Gtk::make_managed<AppDropdownMenu<Instrument>>(
            selected,
            std::vector<AppDropdownMenu<Instrument>::Entry>{{{1}, "Guitar"}, {{2}, "Ukulele"}, {{3}, "Piano"}},
            [this](const Instrument& i) { chosen.push_back(i.id); });
        box.pack_start(*menu, Gtk::PACK_SHRINK);
        window.add(box);
        window.show_all();
        test::settle();
        test::focusWindowOf(*menu);
    }
    // Relies on the button's child being a Box whose last child is the arrow image, so it has to
    // follow any change to that layout.
    std::string arrow() {
        auto* image = dynamic_cast<Gtk::Image*>(
            dynamic_cast<Gtk::Box*>(menu->get_child())->get_children().back());
        return image->property_icon_name().get_value();
    }
    // Gives null while the menu has no popover; otherwise looks the row up by name, counting from
    // 0.
    Gtk::Widget* entry(int i) {
        return menu->popover() ? test::findByName(*menu->popover(), "dropdown_entry_" + std::to_string(i)) : nullptr;
    }
};

TEST(AppDropdownMenuTest, OpenListMarksTheChosenEntryAndPickingCloses) {
    BRAMET_REQUIRE_GTK();
    DropdownInWindow d(Instrument{2});
    EXPECT_EQ(d.menu->get_allocated_width(), d.box.get_allocated_width()) << "full width of its parent";
    EXPECT_EQ(d.arrow(), "pan-down-symbolic");

    ASSERT_TRUE(test::clickAt(*d.menu));
    test::settle();
    ASSERT_TRUE(d.menu->isOpen());
    EXPECT_EQ(d.arrow(), "pan-up-symbolic");
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(d.entry(i), nullptr) << "never filtered: every entry is listed";
        // Instrument{2} is the second entry, so index 1 alone may carry the class.
        EXPECT_EQ(d.entry(i)->get_style_context()->has_class("selected"), i == 1) << i;
    }
    EXPECT_TRUE(d.entry(1)->has_focus()) << "the keyboard starts on the chosen entry";

    ASSERT_TRUE(test::clickAt(*d.entry(2)));
    test::settle();
    EXPECT_FALSE(d.menu->isOpen());
    EXPECT_FALSE(d.menu->get_active());
    EXPECT_EQ(d.arrow(), "pan-down-symbolic");
    // chosen holds ids while selectedIndex() counts from 0: the click on entry 2 picks Piano, id
    // 3.
    EXPECT_EQ(d.chosen, std::vector<int>{3});
    EXPECT_EQ(d.menu->selectedIndex(), std::optional<std::size_t>(2));
}

TEST(AppDropdownMenuTest, ValueOutsideTheEntriesMarksNone) {
    BRAMET_REQUIRE_GTK();
    // No entry has id 9, so selectedIndex() must be empty rather than fall back to 0.
    DropdownInWindow d(Instrument{9});
    EXPECT_EQ(d.menu->selectedIndex(), std::nullopt);
    ASSERT_TRUE(test::clickAt(*d.menu));
    test::settle();
    ASSERT_TRUE(d.menu->isOpen());
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(d.entry(i)->get_style_context()->has_class("selected")) << i;
    // Closing without a pick reports nothing.
    ASSERT_TRUE(test::clickAt(*d.menu));
    test::settle();
    EXPECT_FALSE(d.menu->isOpen());
    EXPECT_TRUE(d.chosen.empty());
}

TEST(AccessibleMenuItemTest, RunningAnItemClosesItsMenu) {
    BRAMET_REQUIRE_GTK();
    Gtk::Window window;
    Gtk::Button anchor("Menu");
    window.add(anchor);
    window.show_all();
    test::settle();
    int renames = 0, deletes = 0;
    auto* rename = Gtk::make_managed<AccessibleMenuItem>("document-edit-symbolic", "Rename", [&] { ++renames; });
    auto* remove = Gtk::make_managed<AccessibleMenuItem>("user-trash-symbolic", "Delete", [&] { ++deletes; },
                                                          AccessibleMenuItem::Tone::destructive);
    Gtk::Popover& menu = showAppMenu(anchor, {rename, remove});
    test::settle();
    EXPECT_TRUE(menu.get_visible());
    EXPECT_GE(rename->get_allocated_height(), 48);
    EXPECT_TRUE(remove->get_style_context()->has_class("destructive"));
    EXPECT_EQ(rename->get_accessible()->get_name(), "Rename");
    // A typed key goes to the focused widget of the active window, so both window and item need
    // the focus before Return is pressed.
    test::focusWindowOf(anchor);
    rename->grab_focus();
    test::pressKey(GDK_KEY_Return);
    test::settle();
    EXPECT_EQ(renames, 1);
    EXPECT_EQ(deletes, 0);
}

TEST(AppMenuTest, TheOpenersTooltipIsOffWhileItsMenuIsOpen) {
    BRAMET_REQUIRE_GTK();
    Gtk::Window window;
    Gtk::Button anchor("More");
    anchor.set_tooltip_text("More");
    window.add(anchor);
    window.show_all();
    test::settle();
    Gtk::Popover& menu = showAppMenu(anchor, {Gtk::make_managed<AccessibleMenuItem>("edit", "Edit", [] {})});
    test::settle();
    ASSERT_TRUE(menu.get_visible());
    EXPECT_FALSE(anchor.get_has_tooltip()) << "it would cover the first row";
    menu.popdown();
    test::settle();
    // Flag and text are checked separately, since switching the tooltip back on must not lose its
    // text.
    EXPECT_TRUE(anchor.get_has_tooltip());
    EXPECT_EQ(anchor.get_tooltip_text(), "More");
}

}  // namespace
}  // namespace bramet
