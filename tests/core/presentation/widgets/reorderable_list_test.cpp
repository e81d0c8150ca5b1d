#include "core/presentation/widgets/reorderable_list.hpp"

#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/offscreenwindow.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/window.h>

#include <string>
#include <utility>
#include <vector>

#include "core/presentation/widgets/gtk_test_support.hpp"
#include "support/x_input.hpp"

namespace bramet {
namespace {

// Five rows of 60 pixels, "H" a fixed header row; the owner applies every
// reported move to its names and builds the rows again, as a screen does.
struct Fixture {
    explicit Fixture(std::vector<std::string> start = {"A", "B", "H", "C", "D"}) : names(std::move(start)) {
        list = std::make_unique<ReorderableList>([this](int from, int to) {
            moves.emplace_back(from, to);
            if (!applyMoves) return;
            auto name = names[static_cast<std::size_t>(from)];
            names.erase(names.begin() + from);
            names.insert(names.begin() + to, name);
            rebuild();
        });
        rebuild();
        test::settle();
        window.set_size_request(320, 400);
        window.add(*list);
        window.show_all();
        test::settle();
    }

    void rebuild() {
        list->setRows(static_cast<int>(names.size()), [this](int i) {
            const auto name = names[static_cast<std::size_t>(i)];
            ReorderableList::Row row;
            auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
            box->set_size_request(-1, 60);
            // The row's own tap target, as a tile has one.
            auto* tap = Gtk::make_managed<Gtk::Button>(name);
            tap->signal_clicked().connect([this, name] { taps.push_back(name); });
            box->pack_start(*tap, Gtk::PACK_EXPAND_WIDGET);
            if (name != "H") {
                row.handle = ReorderableList::dragHandle();
                box->pack_end(*row.handle, Gtk::PACK_SHRINK);
                row.onDismiss = [this, name] {
                    dismissed.push_back(name);
                    names.erase(std::find(names.begin(), names.end(), name));
                    rebuild();
                };
                row.onActivate = [this, name] { activated.push_back(name); };
                row.onMenu = [this, name] { menus.push_back(name); };
            }
            row.widget = box;
            row.key = name;
            return row;
        });
    }

    // The names in the order the list shows them.
    std::vector<std::string> shown() {
        std::vector<std::pair<int, std::string>> rows;
        for (int i = 0; i < list->rowCount(); ++i) {
            auto* frame = list->frameAt(i);
            int x = 0;
            int y = 0;
            frame->translate_coordinates(*list, 0, 0, x, y);
            rows.emplace_back(y, frame->get_name().substr(std::string("dismiss_").size()));
        }
        std::sort(rows.begin(), rows.end());
        std::vector<std::string> out;
        for (auto& row : rows) out.push_back(row.second);
        return out;
    }

    Gtk::Widget& handleOf(int index) { return *test::findByName(*list->frameAt(index), "drag_handle"); }

    // Drags row `index` by its handle to `dy` pixels below where it was
    // pressed (in the list), in two motions, and lets go. Each motion is
    // given where the handle is then, as the window system does.
    void drag(int index, double dy) {
        auto& handle = handleOf(index);
        const double startY = listYOf(handle) + 10;
        test::sendButton(handle, GDK_BUTTON_PRESS, 10, 10, 1, 100);
        for (double part : {0.5, 1.0}) {
            test::sendDragMotion(handle, 10, startY + dy * part - listYOf(handle), 120);
            test::settle();
        }
        test::sendButton(handle, GDK_BUTTON_RELEASE, 10, startY + dy - listYOf(handle), 1, 160);
        test::settle();
    }

    double listYOf(Gtk::Widget& widget) {
        int x = 0;
        int y = 0;
        widget.translate_coordinates(*list, 0, 0, x, y);
        return y;
    }

    // A key to row `index`, focused as Tab would bring the focus there.
    void key(int index, guint keyval, guint mods = 0) {
        list->frameAt(index)->grab_focus();
        keyToFocus(keyval, mods);
    }
    // A key to whatever row holds the focus now.
    void keyToFocus(guint keyval, guint mods = 0) {
        test::focusWindowOf(window);
        test::pressKey(keyval, mods);
        test::settle();
    }

    void touchpadSwipe(int index, std::vector<double> deltas) {
        auto* frame = list->frameAt(index);
        double x = 20;
        double y = 20;
        deltas.push_back(0);  // the fingers lift
        for (std::size_t i = 0; i < deltas.size(); ++i) {
            test::sendScroll(*frame, x, y, GDK_SCROLL_SMOOTH, deltas[i], 0, GdkModifierType(0),
                             i + 1 == deltas.size());
        }
        test::settle();
    }

    std::vector<std::string> names;
    bool applyMoves = true;
    std::vector<std::pair<int, int>> moves;
    std::vector<std::string> taps, dismissed, activated, menus;
    std::unique_ptr<ReorderableList> list;
    // A window of the X server's, so that keys typed reach the focused row.
    Gtk::Window window;
};

TEST(ReorderableListTest, DraggingAHandleReportsTheRowsNewIndexWithoutItself) {
    BRAMET_REQUIRE_GTK();
    struct Case {
        const char* name;
        int row;
        double dy;
        std::pair<int, int> move;
        std::vector<std::string> after;
    };
    const std::vector<Case> cases = {
        {"down past two rows", 0, 170, {0, 2}, {"B", "H", "A", "C", "D"}},
        {"to the end", 1, 400, {1, 4}, {"A", "H", "C", "D", "B"}},
        {"up above the header", 3, -70, {3, 2}, {"A", "B", "C", "H", "D"}},
        {"to the top", 4, -400, {4, 0}, {"D", "A", "B", "H", "C"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.drag(c.row, c.dy);
        ASSERT_EQ(f.moves.size(), 1u);
        EXPECT_EQ(f.moves[0], c.move);
        EXPECT_EQ(f.shown(), c.after);
        EXPECT_TRUE(f.taps.empty()) << "a drag is no tap";
    }
}

TEST(ReorderableListTest, AMoveTheOwnerRefusesSpringsBackAndAClickOnTheHandleDoesNothing) {
    BRAMET_REQUIRE_GTK();
    Fixture f;
    f.applyMoves = false;
    f.drag(0, 170);
    EXPECT_EQ(f.moves, (std::vector<std::pair<int, int>>{{0, 2}}));
    EXPECT_EQ(f.shown(), (std::vector<std::string>{"A", "B", "H", "C", "D"}));

    f.moves.clear();
    test::click(f.handleOf(1), 10, 10, 1, 500);
    test::settle();
    EXPECT_TRUE(f.moves.empty());
    EXPECT_TRUE(f.taps.empty());
    // The row itself still takes taps.
    auto* row = dynamic_cast<Gtk::Box*>(dynamic_cast<Gtk::Bin*>(f.list->frameAt(1))->get_child());
    test::click(*row->get_children().front(), 20, 20, 1, 700);
    test::settle();
    EXPECT_EQ(f.taps, (std::vector<std::string>{"B"}));
}

TEST(ReorderableListTest, KeysMoveStepOverFixedRowsAndKeepTheFocusOnTheMovedRow) {
    BRAMET_REQUIRE_GTK();
    Fixture f;
    f.key(1, GDK_KEY_Down, GDK_MOD1_MASK);  // B steps over the header
    EXPECT_EQ(f.moves.back(), (std::pair<int, int>{1, 3}));
    EXPECT_EQ(f.names, (std::vector<std::string>{"A", "H", "C", "B", "D"}));
    EXPECT_TRUE(f.list->frameAt(3)->is_focus());

    f.keyToFocus(GDK_KEY_Up, GDK_CONTROL_MASK);  // the moved row, pressed again
    EXPECT_EQ(f.names, (std::vector<std::string>{"A", "H", "B", "C", "D"}));

    const auto before = f.moves.size();
    f.key(0, GDK_KEY_Up, GDK_MOD1_MASK);  // already first
    f.key(4, GDK_KEY_Down, GDK_MOD1_MASK);  // already last
    f.key(1, GDK_KEY_Down, GDK_MOD1_MASK);  // the header stays put
    EXPECT_EQ(f.moves.size(), before);
}

TEST(ReorderableListTest, KeysActOnTheFocusedRow) {
    BRAMET_REQUIRE_GTK();
    struct Case {
        const char* name;
        guint keyval;
        guint mods;
        std::vector<std::string> Fixture::*record;
    };
    const std::vector<Case> cases = {
        {"Enter taps", GDK_KEY_Return, 0, &Fixture::activated},
        {"Space taps", GDK_KEY_space, 0, &Fixture::activated},
        {"Menu presses long", GDK_KEY_Menu, 0, &Fixture::menus},
        {"Shift+F10 presses long", GDK_KEY_F10, GDK_SHIFT_MASK, &Fixture::menus},
        {"Delete removes", GDK_KEY_Delete, 0, &Fixture::dismissed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.key(3, c.keyval, c.mods);
        EXPECT_EQ(f.*(c.record), (std::vector<std::string>{"C"}));
        f.key(2, c.keyval, c.mods);  // the header has none of it
        EXPECT_EQ((f.*(c.record)).size(), 1u);
    }
    Fixture f;
    f.key(3, GDK_KEY_Delete);
    EXPECT_EQ(f.shown(), (std::vector<std::string>{"A", "B", "H", "D"}));
}

TEST(ReorderableListTest, ATouchpadSwipeTowardTheStartRemovesPastTheThresholdOnly) {
    BRAMET_REQUIRE_GTK();
    struct Case {
        const char* name;
        std::vector<double> deltas;
        bool removed;
    };
    // 320 pixels wide: the swipe must pass 128 pixels (10 pixels per unit).
    const std::vector<Case> cases = {
        {"far enough", {4, 5, 6}, true},
        {"short of it", {4, 5}, false},
        {"toward the end", {-4, -5, -6}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.touchpadSwipe(0, c.deltas);
        EXPECT_EQ(f.dismissed.size(), c.removed ? 1u : 0u);
        EXPECT_EQ(f.list->rowCount(), c.removed ? 4 : 5);
        if (!c.removed) {
            // The row is back in place.
            EXPECT_EQ(f.list->frameAt(0)->get_allocation().get_x(),
                      dynamic_cast<Gtk::Bin*>(f.list->frameAt(0))->get_child()->get_allocation().get_x());
        }
    }
}

TEST(ReorderableListTest, LongListsShowTheirFirstRowsAtOnceAndKeepRowsTheOwnerVouchesFor) {
    BRAMET_REQUIRE_GTK();
    ReorderableList list([](int, int) {});
    Gtk::OffscreenWindow window;
    window.add(list);
    window.show_all();
    int built = 0;
    auto build = [&](std::vector<std::string> keys, std::vector<std::string> kept) {
        list.setRows(static_cast<int>(keys.size()), [&built, keys, kept](int i) {
            ReorderableList::Row row;
            row.key = keys[static_cast<std::size_t>(i)];
            if (std::find(kept.begin(), kept.end(), row.key) != kept.end()) return row;
            ++built;
            row.widget = Gtk::make_managed<Gtk::Label>(row.key);
            return row;
        });
    };
    std::vector<std::string> keys;
    for (int i = 0; i < 40; ++i) keys.push_back("k" + std::to_string(i));
    build(keys, {});
    EXPECT_LT(list.rowCount(), 40) << "the rest comes when idle";
    EXPECT_GT(list.rowCount(), 0);
    test::settle();
    EXPECT_TRUE(list.allRowsBuilt());
    EXPECT_EQ(list.rowCount(), 40);

    // Two rows swap; the owner keeps every other row as it is.
    Gtk::Widget* first = list.frameAt(0);
    Gtk::Widget* fifth = list.frameAt(5);
    std::swap(keys[0], keys[5]);
    std::vector<std::string> kept(keys.begin() + 1, keys.end());  // all but k5
    built = 0;
    build(keys, kept);
    test::settle();
    EXPECT_EQ(built, 1) << "only the row the owner did not vouch for";
    EXPECT_EQ(list.frameAt(5), first) << "k0 kept its frame at its new place";
    EXPECT_NE(list.frameAt(0), fifth) << "k5 was built anew";
    EXPECT_EQ(list.frameAt(0)->get_name(), "dismiss_k5");
    int y0 = 0, y5 = 0, x = 0;
    list.frameAt(0)->translate_coordinates(list, 0, 0, x, y0);
    list.frameAt(5)->translate_coordinates(list, 0, 0, x, y5);
    EXPECT_LT(y0, y5) << "shown in the new order";
    window.remove();
}

// 100 rows of 50 pixels (row 7 is 120 tall) in a scrolled window 400 tall:
// what shows is a page of the column's 5,070 pixels.
struct OnScreenColumnFixture {
    OnScreenColumnFixture() {
        column = Gtk::make_managed<OnScreenColumn>();
        for (int i = 0; i < 100; ++i) {
            auto* row = Gtk::make_managed<Gtk::Button>("row " + std::to_string(i));
            row->set_size_request(-1, i == 7 ? 120 : 50);
            column->append(*row);
            rows.push_back(row);
        }
        scroller.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
        scroller.set_size_request(300, 400);
        scroller.add(*column);
        window.add(scroller);
        window.show_all();
        test::settle();
        // No row holds the focus until a test gives it one.
        window.unset_focus();
        test::activateWindow(window);
        test::settle();
    }
    ~OnScreenColumnFixture() { window.remove(); }

    std::vector<int> mapped() const {
        std::vector<int> out;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (rows[i]->get_mapped()) out.push_back(static_cast<int>(i));
        }
        return out;
    }
    void scrollTo(double value) {
        scroller.get_vadjustment()->set_value(value);
        test::settle();
    }
    int topOf(int row) const { return column->spanOf(*rows[static_cast<std::size_t>(row)])->top; }

    OnScreenColumn* column = nullptr;
    std::vector<Gtk::Button*> rows;
    Gtk::ScrolledWindow scroller;
    // A window of the X server's, so that it can be active and a row hold the focus.
    Gtk::Window window;
};

TEST(OnScreenColumnTest, OnlyRowsNearWhatShowsAreMappedAndScrollingBringsTheOthers) {
    BRAMET_REQUIRE_GTK();
    OnScreenColumnFixture f;
    EXPECT_EQ(f.column->get_allocated_height(), 99 * 50 + 120) << "every row counts in the height";
    EXPECT_EQ(f.scroller.get_vadjustment()->get_upper(), 99 * 50 + 120);
    // A page shows (rows 0-6 and most of row 7) and a page more below.
    auto shown = f.mapped();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front(), 0);
    EXPECT_GE(shown.back(), 7);
    EXPECT_LT(shown.size(), 30u) << "rows far below the screen are not mapped";
    EXPECT_FALSE(f.rows[99]->get_realized()) << "a row that never came near the screen is not even realised";

    // The middle of the column: its rows come, the first ones go.
    f.scrollTo(2'570);  // row 50's top
    shown = f.mapped();
    ASSERT_FALSE(shown.empty());
    EXPECT_TRUE(f.rows[50]->get_mapped());
    EXPECT_TRUE(f.rows[57]->get_mapped());
    EXPECT_FALSE(f.rows[0]->get_mapped());
    EXPECT_FALSE(f.rows[99]->get_mapped());
    EXPECT_LT(shown.size(), 40u);
    int x = 0;
    int y = 0;
    f.rows[50]->translate_coordinates(f.scroller, 0, 0, x, y);
    EXPECT_EQ(y, 0) << "row 50 sits at the top of what shows";

    // The end: the last row is laid out where its span says.
    f.scrollTo(1e6);
    EXPECT_TRUE(f.rows[99]->get_mapped());
    EXPECT_EQ(f.rows[99]->get_allocation().get_y() - f.column->get_allocation().get_y(), f.topOf(99));
    EXPECT_EQ(f.topOf(99), 98 * 50 + 120);
}

TEST(OnScreenColumnTest, AMovedRowTakesItsNewPlaceAndTheFocusedRowStaysWhenScrolledAway) {
    BRAMET_REQUIRE_GTK();
    OnScreenColumnFixture f;
    // The tall row to the front: every row up to its old place shifts down by it.
    f.column->moveTo(*f.rows[7], 0);
    test::settle();
    EXPECT_EQ(f.topOf(7), 0);
    EXPECT_EQ(f.topOf(0), 120);
    EXPECT_EQ(f.topOf(6), 120 + 6 * 50);
    EXPECT_EQ(f.topOf(8), 120 + 7 * 50) << "rows after its old place stay";
    EXPECT_EQ(f.rows[0]->get_allocation().get_y() - f.column->get_allocation().get_y(), 120);
    EXPECT_EQ(f.column->rows().front(), f.rows[7]);

    f.rows[2]->grab_focus();
    ASSERT_TRUE(f.rows[2]->has_focus());
    f.scrollTo(3'000);
    EXPECT_FALSE(f.rows[1]->get_mapped());
    EXPECT_TRUE(f.rows[2]->get_mapped()) << "the focus never sits in a row that is not there";
    EXPECT_TRUE(f.rows[2]->has_focus());
    // Tab walks the rows in their order (the tall one first now), into rows
    // that are not laid out.
    ASSERT_FALSE(f.rows[13]->get_mapped());
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(f.column->child_focus(Gtk::DIR_TAB_FORWARD));
    EXPECT_TRUE(f.rows[13]->has_focus());
    EXPECT_TRUE(f.rows[13]->get_mapped());
    test::settle();
    EXPECT_TRUE(f.rows[13]->get_mapped()) << "the next layout keeps it";
    // The viewport brings the focused row into view, and the rows it left go.
    const auto adjustment = f.scroller.get_vadjustment();
    EXPECT_LE(adjustment->get_value(), f.topOf(13));
    EXPECT_GE(adjustment->get_value() + adjustment->get_page_size(), f.topOf(13) + 50);
    EXPECT_FALSE(f.rows[60]->get_mapped());
    EXPECT_EQ(f.rows[13]->get_allocation().get_y() - f.column->get_allocation().get_y(), f.topOf(13));

    // A hidden row takes no room.
    f.rows[7]->hide();
    test::settle();
    EXPECT_EQ(f.topOf(0), 0);
    EXPECT_FALSE(f.column->spanOf(*f.rows[7]));
}

TEST(OnScreenColumnTest, OutsideAScrolledWindowEveryRowIsLaidOut) {
    BRAMET_REQUIRE_GTK();
    Gtk::OffscreenWindow window;
    auto* column = Gtk::make_managed<OnScreenColumn>();
    std::vector<Gtk::Label*> rows;
    for (int i = 0; i < 40; ++i) {
        auto* row = Gtk::make_managed<Gtk::Label>("row " + std::to_string(i));
        row->set_size_request(-1, 30);
        column->append(*row);
        rows.push_back(row);
    }
    window.add(*column);
    window.show_all();
    test::settle();
    for (int i = 0; i < 40; ++i) {
        EXPECT_TRUE(rows[static_cast<std::size_t>(i)]->get_mapped()) << i;
        EXPECT_EQ(rows[static_cast<std::size_t>(i)]->get_allocation().get_y(), i * 30) << i;
    }
    // A row taken out leaves no gap.
    column->remove(*rows[0]);
    test::settle();
    EXPECT_EQ(rows[1]->get_allocation().get_y(), 0);
    EXPECT_EQ(column->rows().size(), 39u);
    window.remove();
}

}  // namespace
}  // namespace bramet
