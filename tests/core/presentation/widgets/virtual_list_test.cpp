/*
 * Puts a VirtualList in a scrolled window and checks its row arithmetic, keyboard cursor, clicks
 * and changes of model. ListInWindow supplies the rows and records what the painters and signals
 * report; the tests then scroll, press keys, click or set a new model and compare the records with
 * the list's own cursor, offset and visible range. Rows are 50 px high and the view is 500 px, so
 * ten fit, and the expected row numbers follow from that.
 */
#include "core/presentation/widgets/virtual_list.hpp"

#include <atkmm/object.h>
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/window.h>

#include <cairomm/surface.h>

#include <set>

#include "core/presentation/widgets/gtk_test_support.hpp"
#include "support/x_input.hpp"

namespace bramet {
namespace {

struct ListSong {
    std::string title;
    bool header = false;
};

std::shared_ptr<const std::vector<ListSong>> songs(std::size_t n) {
    auto rows = std::make_shared<std::vector<ListSong>>();
    // Each hundredth row is a header, starting with row 0: row 200 is "Letter 2" and row 201 is
    // "Song 201".
    for (std::size_t i = 0; i < n; ++i) rows->push_back({i % 100 == 0 ? "Letter " + std::to_string(i / 100) : "Song " + std::to_string(i), i % 100 == 0});
    return rows;
}

// 10,000 rows of 50 px in a 400 × 500 window; the painters note what they drew.
struct ListInWindow {
    Gtk::Window window;
    // Managed, so it goes with the window's widget tree and is not deleted here.
    VirtualList* list = Gtk::make_managed<VirtualList>();
    std::vector<std::size_t> painted;
    std::set<std::size_t> paintedHeaders;
    std::vector<std::size_t> activated;
    std::vector<std::size_t> longPressed;

    explicit ListInWindow(std::size_t n = 10'000) {
        list->setRowExtent(50);
        // The painter's number matches what the kind function given to setModel returns: 0 for
        // songs, 1 for headers. The callbacks keep this, so the struct has to stay where it was
        // built.
        list->setRowPainter(0, [this](const Cairo::RefPtr<Cairo::Context>&, std::size_t i,
                                      const VirtualList::RowState& s) {
            EXPECT_DOUBLE_EQ(s.height, 50);
            painted.push_back(i);
        });
        list->setRowPainter(1, [this](const Cairo::RefPtr<Cairo::Context>&, std::size_t i,
                                      const VirtualList::RowState&) { paintedHeaders.insert(i); });
        list->setModel<ListSong>(songs(n), [](const ListSong& s) { return s.header ? 1 : 0; },
                             [](const ListSong& s) { return s.title; });
        list->signalActivated().connect([this](std::size_t i) { activated.push_back(i); });
        list->signalLongPressed().connect([this](std::size_t i) { longPressed.push_back(i); });
        window.set_default_size(400, 500);
        window.add(ScrollCanvas::inScroller(*list));
        window.show_all();
        test::pumpPending();
    }

    // Paints one view into an image of the window's size. The records are cleared first, so they
    // hold the rows of this call and none from earlier drawing on screen.
    void paint() {
        painted.clear();
        paintedHeaders.clear();
        auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 400, 500);
        list->paintView(Cairo::Context::create(surface));
    }
    std::string accessibleName() { return list->get_accessible()->get_name(); }
};

TEST(VirtualListTest, PaintsOnlyTheVisibleRowsWithTheirKindsPainter) {
    BRAMET_REQUIRE_GTK();
    ListInWindow f;
    // 10,000 rows of 50 px.
    EXPECT_DOUBLE_EQ(f.list->extent(), 500'000);
    f.list->scrollToRow(9000);
    f.paint();
    // Row 9000 is at the top and is a header, so ten visible rows split into one header and the
    // nine songs 9001 to 9009.
    EXPECT_EQ(f.paintedHeaders, (std::set<std::size_t>{9000}));
    ASSERT_EQ(f.painted.size(), 9u);
    EXPECT_EQ(f.painted.front(), 9001u);
    EXPECT_EQ(f.painted.back(), 9009u);
    EXPECT_EQ(f.list->visibleRows().first, 9000u);
    // last is one past the end: rows 9000 to 9009 are in view.
    EXPECT_EQ(f.list->visibleRows().last, 9010u);
}

TEST(VirtualListTest, KeysMoveTheCursorAndNameTheRow) {
    BRAMET_REQUIRE_GTK();
    ListInWindow f;
    test::focusWindowOf(*f.list);
    f.list->grab_focus();
    test::pumpPending();
    ASSERT_TRUE(f.list->has_focus());
    EXPECT_EQ(f.list->cursor(), std::optional<std::size_t>(0)) << "focus by keyboard puts the cursor on the first visible row";
    EXPECT_EQ(f.accessibleName(), "Letter 0");

    struct Step {
        const char* name;
        guint key;
        std::size_t cursor;
    };
    // Each step starts from the cursor the one before left. Page Down goes from 1 to 11, ten rows
    // of 50 px in a 500 px view; the second Page Up would go from 1 to -9 and is held at 0.
    const Step steps[] = {
        {"down", GDK_KEY_Down, 1},
        {"down again", GDK_KEY_Down, 2},
        {"up", GDK_KEY_Up, 1},
        {"page down: a view's worth of rows", GDK_KEY_Page_Down, 11},
        {"page up", GDK_KEY_Page_Up, 1},
        {"page up at the top stops at 0", GDK_KEY_Page_Up, 0},
        {"up at the top stays", GDK_KEY_Up, 0},
        {"end", GDK_KEY_End, 9999},
        {"down at the end stays", GDK_KEY_Down, 9999},
        {"home", GDK_KEY_Home, 0},
    };
    for (const auto& s : steps) {
        test::pressKey(s.key);
        EXPECT_EQ(f.list->cursor(), std::optional<std::size_t>(s.cursor)) << s.name;
        EXPECT_EQ(f.list->focusRingRow(), std::optional<std::size_t>(s.cursor)) << s.name;
        const auto visible = f.list->visibleRows();
        EXPECT_TRUE(s.cursor >= visible.first && s.cursor < visible.last) << s.name << ": the cursor row is in view";
    }
    // The table ended on Home, so End is pressed again to check the offset and the spoken name at
    // the bottom.
    test::pressKey(GDK_KEY_End);
    EXPECT_DOUBLE_EQ(f.list->offset(), f.list->maxOffset());
    EXPECT_EQ(f.accessibleName(), "Song 9999");
}

TEST(VirtualListTest, EnterSpaceAndMenuKeysActOnTheCursorRow) {
    BRAMET_REQUIRE_GTK();
    ListInWindow f;
    test::focusWindowOf(*f.list);
    f.list->grab_focus();
    test::pumpPending();
    test::pressKey(GDK_KEY_Down);
    struct Case {
        const char* name;
        guint key;
        guint mods;
        std::size_t activated;
        std::size_t longPressed;
    };
    // The last two columns are running totals, as the records are not cleared between cases.
    // Ctrl+Enter therefore has to leave them at 3 and 2.
    const Case cases[] = {
        {"Enter", GDK_KEY_Return, 0, 1, 0},
        {"Space", GDK_KEY_space, 0, 2, 0},
        {"keypad Enter", GDK_KEY_KP_Enter, 0, 3, 0},
        {"Menu", GDK_KEY_Menu, 0, 3, 1},
        {"Shift+F10", GDK_KEY_F10, GDK_SHIFT_MASK, 3, 2},
        {"Ctrl+Enter is not ours", GDK_KEY_Return, GDK_CONTROL_MASK, 3, 2},
    };
    for (const auto& c : cases) {
        test::pressKey(c.key, c.mods);
        EXPECT_EQ(f.activated.size(), c.activated) << c.name;
        EXPECT_EQ(f.longPressed.size(), c.longPressed) << c.name;
    }
    // Down was pressed once from row 0, so each recorded row must be 1; acting on a row must not
    // move the cursor.
    for (auto i : f.activated) EXPECT_EQ(i, 1u);
    for (auto i : f.longPressed) EXPECT_EQ(i, 1u);
}

TEST(VirtualListTest, ClicksActivateAndRightClicksLongPress) {
    BRAMET_REQUIRE_GTK();
    ListInWindow f;
    f.list->scrollToRow(100);
    std::vector<std::size_t> pressed;
    f.list->signalRowPressed().connect([&](std::size_t i) { pressed.push_back(i); });
    // The view starts at row 100, which is 5000 px down, so y 75 is 5075 px into the list, and
    // 5075 / 50 gives row 101.
    test::click(*f.list, 200, 75);  // second visible row
    EXPECT_EQ(f.activated, (std::vector<std::size_t>{101}));
    EXPECT_EQ(pressed, (std::vector<std::size_t>{101}));
    EXPECT_EQ(f.list->cursor(), std::optional<std::size_t>(101));
    EXPECT_EQ(f.list->focusRingRow(), std::nullopt) << "no ring after a click";

    test::click(*f.list, 200, 175, 3);
    EXPECT_EQ(f.longPressed, (std::vector<std::size_t>{103}));
    EXPECT_EQ(f.activated.size(), 1u) << "a right click does not also open the row";

    // A press that slides onto another row is no tap.
    test::sendButton(*f.list, GDK_BUTTON_PRESS, 200, 25, 1, 500);
    // Pressed at y 25 on row 100 and released at y 125 on row 102, so the count stays at the 1
    // left by the first click.
    test::sendButton(*f.list, GDK_BUTTON_RELEASE, 200, 125, 1, 520);
    EXPECT_EQ(f.activated.size(), 1u);
}

TEST(VirtualListTest, NewRowsKeepTheCursorInsideTheList) {
    BRAMET_REQUIRE_GTK();
    ListInWindow f;
    f.list->setCursor(9500);
    f.list->setModel<ListSong>(songs(20), nullptr, [](const ListSong& s) { return s.title; });
    // Row 9500 does not exist among 20 rows, so the cursor is held to the last one, 19, and the
    // view to its lowest offset.
    EXPECT_EQ(f.list->cursor(), std::optional<std::size_t>(19));
    EXPECT_DOUBLE_EQ(f.list->offset(), f.list->maxOffset());
    EXPECT_EQ(f.accessibleName(), "Song 19");
    // An empty list has no row to hold the cursor to, so the cursor is cleared and the view
    // returns to the top.
    f.list->setModel<ListSong>(songs(0), nullptr, nullptr);
    EXPECT_EQ(f.list->cursor(), std::nullopt);
    EXPECT_DOUBLE_EQ(f.list->offset(), 0);
    f.paint();
    EXPECT_TRUE(f.painted.empty());
}

TEST(VirtualListTest, TheCursorStaysWithItsItemWhenRowsComeAndGoAboveIt) {
    BRAMET_REQUIRE_GTK();
    ListInWindow f(4);
    auto named = [](std::vector<std::string> titles) {
        auto rows = std::make_shared<std::vector<ListSong>>();
        for (auto& t : titles) rows->push_back({std::move(t)});
        return std::shared_ptr<const std::vector<ListSong>>(std::move(rows));
    };
    // Kept as a std::function, so that the choice between it and nullptr further down has a single
    // type.
    const std::function<std::string(const ListSong&)> title = [](const ListSong& s) { return s.title; };
    // The title function is passed twice: first to name a row for accessibility, then as the key
    // that finds the same item again in a new model.
    f.list->setModel<ListSong>(named({"a", "b", "c"}), nullptr, title, title);
    f.list->setCursor(1);
    std::vector<std::optional<std::size_t>> told;
    // Connected after setCursor(1), so that first placement is not among the recorded moves.
    f.list->signalCursorChanged().connect([&](std::optional<std::size_t> row) { told.push_back(row); });
    const struct {
        std::vector<std::string> rows;
        bool keyed;
        std::optional<std::size_t> cursor;
        const char* name;
    } steps[] = {
        {{"new", "a", "b", "c"}, true, 2, "b"},      // a row came above: the cursor moves with "b"
        {{"b", "c"}, true, 0, "b"},                  // rows above went
        {{"c", "d", "e"}, true, 0, "c"},             // "b" is gone: the index stays, on what is there now
        {{"x", "c", "d", "e"}, true, 1, "c"},        // ...and the cursor follows that row from then on
        {{"y", "x", "c", "d", "e"}, false, 1, "x"},  // rows without keys: the index stays
        {{"z"}, true, 0, "z"},                        // inside the list in any case
    };
    for (const auto& step : steps) {
        // Without a key function the list cannot tell that "b" or "c" has moved, and can only keep
        // the index.
        f.list->setModel<ListSong>(named(step.rows), nullptr, title, step.keyed ? title : nullptr);
        EXPECT_EQ(f.list->cursor(), step.cursor) << step.name;
        EXPECT_EQ(f.accessibleName(), step.name);
    }
    // The cursor goes 1, 2, 0, 0, 1, 1, 0 over the six steps. The third and fifth leave the index
    // alone and send nothing, even though the third puts another item under it.
    EXPECT_EQ(told, (std::vector<std::optional<std::size_t>>{2, 0, 1, 0})) << "told only when the row moved";
}

}  // namespace
}  // namespace bramet
