/*
 * Drives bottom sheets in a real GTK window with keys, clicks and drags, and checks where focus,
 * size and result end up. Each test puts a SheetHost in a window and opens a sheet with
 * showBrametBottomSheet, whose builder callback gets the SheetRef that can close the sheet with a
 * value. That value comes back through the Pending the call returns. The work happens in the main
 * loop, so test::settle() stands between most actions and their checks; where it is left out, the
 * state must hold at once. HostInWindow holds the common setup and remembers the sheet it opened
 * last.
 */
#include "core/presentation/widgets/sheet_host.hpp"

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtkmm/entry.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/window.h>

#include <string>

#include "core/presentation/widgets/gtk_test_support.hpp"
#include "support/main_loop_pump.hpp"
#include "support/x_input.hpp"

namespace bramet {
namespace {

// A window with a page (one button) under a sheet host, as the root overlay holds them.
struct HostInWindow {
    // Members are destroyed in reverse order, so the host and the button go before the overlay and
    // the window that hold them.
    Gtk::Window window;
    Gtk::Overlay overlay;
    Gtk::Button pageButton{"Page"};
    SheetHost host;

    explicit HostInWindow(int width = 900, int height = 700) {
        window.set_default_size(width, height);
        overlay.add(pageButton);
        overlay.add_overlay(host);
        window.add(overlay);
        window.show_all();
        // show_all() has shown the host too. With no sheet in it, it is hidden again, the state an
        // empty host is expected to be in.
        host.hide();
        // The window has to be on the screen before it can be given the keyboard.
        test::settle();
        test::focusWindowOf(pageButton);
        // The focus starts on the page, so a test can tell that a closed sheet gave it back.
        pageButton.grab_focus();
    }
    // A key typed on the keyboard into the window.
    void type(guint keyval, guint modifiers = 0) {
        test::pressKey(keyval, modifiers);
        // The main loop handles the key here, so a caller can check its effect as soon as type()
        // returns.
        test::settle();
    }

    // A sheet with two buttons: "A" closes it with 1, "B" with 2.
    Pending<std::optional<int>> open(SheetOptions options = {}) {
        // The builder runs inside this call: lastA, lastB and lastSheet are set when open()
        // returns, before any settle.
        return showBrametBottomSheet<int>(
            host,
            [this](SheetRef<int> sheet) -> Gtk::Widget& {
                // Each open() overwrites these pointers. A test with two sheets must keep the
                // lower one's before it opens the upper one.
                lastSheet = sheet;
                auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
                auto* a = Gtk::make_managed<Gtk::Button>("A");
                auto* b = Gtk::make_managed<Gtk::Button>("B");
                a->set_name("sheet_a");
                b->set_name("sheet_b");
                // The ref is captured by value, so a button closes its own sheet even after
                // lastSheet has moved on to another.
                a->signal_clicked().connect([sheet] { sheet->close(1); });
                b->signal_clicked().connect([sheet] { sheet->close(2); });
                box->pack_start(*a);
                box->pack_start(*b);
                box->set_size_request(-1, 120);
                lastA = a;
                lastB = b;
                return *box;
            },
            options);
    }
    Gtk::Button* lastA = nullptr;
    Gtk::Button* lastB = nullptr;
    SheetRef<int> lastSheet;
    Gtk::Widget* focus() { return window.get_focus(); }
};

TEST(SheetHostTest, ContentClosesWithAValueAndFocusComesBack) {
    BRAMET_REQUIRE_GTK();
    HostInWindow f;
    auto result = f.open();
    test::settle();
    EXPECT_TRUE(f.host.hasOpenSheet());
    EXPECT_TRUE(f.host.get_visible());
    EXPECT_EQ(f.focus(), f.lastA) << "focus moves into the sheet";
    ASSERT_TRUE(test::clickAt(*f.lastB));
    f.lastSheet->close(1);  // a second close is ignored
    test::settle();
    ASSERT_TRUE(result.isComplete());
    // The click on B gave 2 and close(1) came after it: the first value stands.
    EXPECT_EQ(*result.result(), std::optional<int>(2));
    EXPECT_FALSE(f.host.hasOpenSheet());
    EXPECT_FALSE(f.host.get_visible()) << "an empty host lets clicks through to the page";
    EXPECT_EQ(f.focus(), &f.pageButton);
}

// The focus goes back to the row it came from without moving the list under
// the sheet: neither to a row just built again (no frame has placed it yet,
// as when a choice rebuilt the rows a moment before) nor to a row scrolled
// out of sight.
TEST(SheetHostTest, FocusComingBackLeavesTheListUnderTheSheetWhereItWas) {
    BRAMET_REQUIRE_GTK();
    struct Case {
        // The first case rebuilds a row within the visible part at the list's end; the second
        // focuses a row far above it.
        const char* name;
        int row;
        bool builtAgain;
    };
    for (const Case c : {Case{"a row built again, not placed yet", 28, true}, Case{"a row out of sight", 0, false}}) {
        Gtk::Window window;
        Gtk::Overlay overlay;
        Gtk::ScrolledWindow list;
        Gtk::Box rows(Gtk::ORIENTATION_VERTICAL);
        SheetHost host;
        auto makeRow = [&rows](int i) {
            auto* row = Gtk::make_managed<Gtk::Button>("Row " + std::to_string(i));
            row->set_size_request(-1, 60);
            rows.pack_start(*row, Gtk::PACK_SHRINK);
            return row;
        };
        for (int i = 0; i < 30; ++i) makeRow(i);
        list.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
        list.add(rows);
        overlay.add(list);
        overlay.add_overlay(host);
        window.set_default_size(400, 500);
        window.add(overlay);
        window.show_all();
        host.hide();
        test::settle();
        test::focusWindowOf(list);
        auto adjustment = list.get_vadjustment();
        // The largest value the adjustment can take. Thirty rows of 60 make 1800, and less a view
        // of 500 that is about 1300, well over the 1000 asked for below.
        const double bottom = adjustment->get_upper() - adjustment->get_page_size();
        ASSERT_GT(bottom, 1000) << c.name;
        Gtk::Widget* focused = rows.get_children()[static_cast<std::size_t>(c.row)];
        if (c.builtAgain) {
            // The row is managed, so taking it out of the box ends it; the pointer is set to the
            // new row before it is used again.
            rows.remove(*focused);
            focused = makeRow(c.row);
            // makeRow() packs at the end, here position 29 counted from 0, so the row is moved
            // back to 28.
            rows.reorder_child(*focused, c.row);
            // The window's show_all() ran before this row was made, so it needs its own show().
            focused->show();
        }
        focused->grab_focus();
        // Comes after grab_focus(), which scrolls the list to the focused row: with row 0 the
        // sheet would otherwise open over a list at its top.
        adjustment->set_value(bottom);

        Gtk::Button* choice = nullptr;
        showBrametBottomSheet<int>(host, [&choice](SheetRef<int> sheet) -> Gtk::Widget& {
            choice = Gtk::make_managed<Gtk::Button>("Choice");
            choice->signal_clicked().connect([sheet] { sheet->close(1); });
            return *choice;
        });
        ASSERT_NE(choice, nullptr);
        // In the same loop turn as the rebuild, before any frame places the
        // row: a real click would wait for the layout this case is without.
        choice->clicked();
        EXPECT_EQ(window.get_focus(), focused) << c.name;
        EXPECT_DOUBLE_EQ(adjustment->get_value(), bottom) << c.name;
        // The rows are placed in these loop turns, and a late scroll to the focused row would
        // happen here, so the position is checked again afterwards.
        test::settle();
        EXPECT_FALSE(host.hasOpenSheet()) << c.name;
        EXPECT_DOUBLE_EQ(adjustment->get_value(), bottom) << c.name << ", once the rows are placed";
        rows.get_children()[2]->grab_focus();
        // Rows 0 and 1 take 120, so row 2 starts there and a larger value would cut off its top.
        // Keeping the list still for a closing sheet must not switch off this normal scrolling.
        EXPECT_LE(adjustment->get_value(), 120) << c.name << ": the list still follows the keyboard's focus";
    }
}

// A sheet whose field takes the focus as it shows (a link to paste, a name
// to type) keeps it: the host only moves the focus in when nothing inside
// the sheet has it yet.
TEST(SheetHostTest, AFieldThatTakesTheFocusOnShowingKeepsIt) {
    BRAMET_REQUIRE_GTK();
    HostInWindow f;
    Gtk::Entry* field = nullptr;
    auto result = showBrametBottomSheet<int>(f.host, [&](SheetRef<int>) -> Gtk::Widget& {
        auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
        auto* before = Gtk::make_managed<Gtk::Button>("Before");
        field = Gtk::make_managed<Gtk::Entry>();
        auto* after = Gtk::make_managed<Gtk::Button>("After");
        // The field asks for the focus when it is mapped. "Before" stands ahead of it in the box,
        // so a host that moved the focus to the first widget regardless would land there instead.
        field->signal_map().connect([field] { field->grab_focus(); });
        box->pack_start(*before);
        box->pack_start(*field);
        box->pack_start(*after);
        return *box;
    });
    test::settle();
    EXPECT_EQ(f.focus(), field);
    f.host.handleEscape();
    test::settle();
}

TEST(SheetHostTest, SheetIsCentredAndAtMost640Wide) {
    BRAMET_REQUIRE_GTK();
    struct Case {
        int windowWidth;
        int sheetWidth;
    };
    // At 1200 the sheet stops at 640 and the other 560 is split, so it starts at x = 280. At 500
    // it is under the limit and fills the window from x = 0.
    for (const Case c : {Case{1200, 640}, Case{500, 500}}) {
        HostInWindow f(c.windowWidth, 700);
        f.open();
        test::settle();
        auto* sheet = f.host.topSheet();
        ASSERT_NE(sheet, nullptr);
        int x = 0, y = 0;
        ASSERT_TRUE(sheet->translate_coordinates(f.window, 0, 0, x, y));
        EXPECT_EQ(sheet->get_allocated_width(), c.sheetWidth) << c.windowWidth;
        EXPECT_EQ(x, (c.windowWidth - c.sheetWidth) / 2) << c.windowWidth;
        // Top plus height gives the sheet's lower edge, which must meet the window's height of
        // 700.
        EXPECT_EQ(y + sheet->get_allocated_height(), 700) << "stands on the bottom edge";
        EXPECT_LT(sheet->get_allocated_height(), 700) << "as tall as its content";
    }
}

TEST(SheetHostTest, TallContentScrollsWithinItsShareOfTheWindow) {
    BRAMET_REQUIRE_GTK();
    struct Case {
        double maxHeightFraction;
        int sheetHeight;
    };
    // The content asks for 2000, more than either limit, so the fraction decides: 700 * 1.0 = 700
    // and 700 * 0.85 = 595.
    for (const Case c : {Case{1.0, 700}, Case{0.85, 595}}) {
        HostInWindow f(900, 700);
        showBrametBottomSheet<int>(
            f.host,
            [](SheetRef<int>) -> Gtk::Widget& {
                auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
                // Without this the scroller would ask for a small height of its own instead of its
                // content's, and the sheet would not grow to its limit.
                scroller->set_propagate_natural_height(true);
                auto* tall = Gtk::make_managed<Gtk::Box>();
                tall->set_size_request(-1, 2000);
                scroller->add(*tall);
                return *scroller;
            },
            {.maxHeightFraction = c.maxHeightFraction});
        test::settle();
        auto* sheet = f.host.topSheet();
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->get_allocated_height(), c.sheetHeight) << c.maxHeightFraction;
    }
}

TEST(SheetHostTest, DismissalsGiveNone) {
    BRAMET_REQUIRE_GTK();
    struct Case {
        const char* name;
        SheetOptions options;
        std::function<void(HostInWindow&)> act;
        bool closes;
    };
    // An ASSERT that fails in one of these lambdas leaves the lambda alone; the loop below still
    // runs its checks for that case.
    const auto clickScrim = [](HostInWindow& f) {
        auto* scrim = test::findByName(f.host, "sheet_scrim");
        ASSERT_NE(scrim, nullptr);
        // A point near the scrim's corner, clear of the sheet, which stands in the middle of the
        // bottom edge.
        ASSERT_TRUE(test::clickAt(*scrim, 20, 20));
    };
    const auto escape = [](HostInWindow& f) { f.type(GDK_KEY_Escape); };
    const auto dragDown = [](HostInWindow& f) {
        auto* sheet = f.host.topSheet();
        // The drag's points are taken from where the sheet is on the screen, so it must have
        // stopped moving first.
        ASSERT_TRUE(test::settles(*sheet));
        // Paced as a hand drags: steps sent all at once can reach the sheet in one turn.
        test::dragFromTo(test::screenPointOf(*sheet, 100, 10), test::screenPointOf(*sheet, 100, 150), 12, 10);
    };
    const Case cases[] = {
        {"click on the scrim", {}, clickScrim, true},
        {"Esc", {}, escape, true},
        {"drag down", {}, dragDown, true},
        {"click on the scrim, undismissible", {.isDismissible = false, .enableDrag = false}, clickScrim, false},
        {"Esc, undismissible", {.isDismissible = false, .enableDrag = false}, escape, false},
        {"drag down, drag off", {.isDismissible = false, .enableDrag = false}, dragDown, false},
        {"Esc the content takes (back a page)", {.onEscape = [] { return true; }}, escape, false},
        {"Esc the content leaves to the sheet", {.onEscape = [] { return false; }}, escape, true},
    };
    for (const auto& c : cases) {
        HostInWindow f;
        int pagePresses = 0;
        // Counts presses that fall through to the page, which must not happen even when the click
        // or drag closes the sheet.
        f.pageButton.signal_clicked().connect([&] { ++pagePresses; });
        auto result = f.open(c.options);
        test::settle();
        c.act(f);
        test::settle();
        // The sheet's slide out can end a few turns later on a busy machine.
        if (c.closes) test::pumpMainContextUntil(nullptr, [&] { return result.isComplete(); }, 5);
        EXPECT_EQ(result.isComplete(), c.closes) << c.name;
        // The EXPECT above does not stop the test, so the value is read only once there is one. A
        // dismissal completes with an empty optional, which a caller can tell from any value
        // passed to close().
        if (c.closes && result.isComplete()) {
            EXPECT_EQ(*result.result(), std::nullopt) << c.name;
        }
        EXPECT_EQ(f.host.hasOpenSheet(), !c.closes) << c.name;
        EXPECT_EQ(pagePresses, 0) << c.name << ": nothing under the sheet is touched";
    }
}

TEST(SheetHostTest, TabStaysInsideTheTopSheet) {
    BRAMET_REQUIRE_GTK();
    HostInWindow f;
    f.open();
    test::settle();
    std::vector<Gtk::Widget*> seen;
    // The focus starts on A, so five Tabs give B, A, B, A, B. The loop ends on B, which is why
    // Shift+Tab below must lead to A.
    for (int i = 0; i < 5; ++i) {
        f.type(GDK_KEY_Tab);
        seen.push_back(f.focus());
    }
    for (auto* w : seen) EXPECT_TRUE(w == f.lastA || w == f.lastB) << "focus left the sheet";
    EXPECT_EQ(seen[0], f.lastB);
    EXPECT_EQ(seen[1], f.lastA) << "wraps round";
    f.type(GDK_KEY_Tab, GDK_SHIFT_MASK);
    EXPECT_EQ(f.focus(), f.lastA) << "Shift+Tab goes back";
}

TEST(SheetHostTest, ASheetOverASheetClosesFirst) {
    BRAMET_REQUIRE_GTK();
    HostInWindow f;
    auto lower = f.open();
    test::settle();
    // The next open() replaces lastA, and this button is where the focus has to return.
    auto* lowerA = f.lastA;
    auto upper = f.open();
    test::settle();
    EXPECT_EQ(f.host.openCount(), 2u);
    f.type(GDK_KEY_Escape);
    EXPECT_TRUE(upper.isComplete());
    EXPECT_FALSE(lower.isComplete()) << "Esc closes only the top sheet";
    EXPECT_EQ(f.focus(), lowerA) << "focus goes back into the sheet below";
}

TEST(SheetHostTest, ClosedWhileBuildingOpensNothing) {
    BRAMET_REQUIRE_GTK();
    HostInWindow f;
    auto result = showBrametBottomSheet<int>(f.host, [](SheetRef<int> sheet) -> Gtk::Widget& {
        sheet->close(7);
        // The builder returns a reference, so it owes a widget even when it has already closed the
        // sheet.
        return *Gtk::make_managed<Gtk::Label>("gone");
    });
    // Read without a settle: the value is there as soon as the call returns.
    EXPECT_EQ(*result.result(), std::optional<int>(7));
    EXPECT_FALSE(f.host.hasOpenSheet());
}

}  // namespace
}  // namespace bramet
