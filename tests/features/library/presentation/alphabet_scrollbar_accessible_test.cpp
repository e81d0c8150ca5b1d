// The letter rail as a screen reader sees it: one button per cell with its
// name, hint, enabled and selected states, extents and a "click" action that
// jumps like a tap but starts no gesture.

#include "features/library/presentation/alphabet_scrollbar.hpp"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <gtkmm/offscreenwindow.h>

#include <memory>

#include "support/gtk_test_support.hpp"

namespace bramet {
namespace {

using AtkRef = std::unique_ptr<AtkObject, decltype(&g_object_unref)>;

// The rail's callbacks capture this, so the struct must not be moved. The rail is declared after
// the window and the recorded values, and is therefore destroyed before them.
struct RailOnScreen {
    std::vector<std::string> events;
    int haptics = 0;
    Gtk::OffscreenWindow window;
    AlphabetScrollbar rail{railLabels(true),
                           {[this](const std::string& l) { events.push_back(l); }, [this] { events.push_back("start"); },
                            [this] { events.push_back("end"); }, [this] { ++haptics; }}};

    explicit RailOnScreen(int height) {
        // With these letters cells 0, 1 and 3 are active, while "B" at 2 and "Z" at 26 are not.
        // The tests below rely on those indexes.
        rail.setActiveLetters({"#", "A", "C"});
        window.set_size_request(32, height);
        window.add(rail);
        window.show_all();
        // Lets GTK finish showing and sizing the rail, so that states and extents are settled
        // before a test reads them.
        test::pumpIdle();
    }
    AtkObject* accessible() { return gtk_widget_get_accessible(GTK_WIDGET(rail.gobj())); }
    // ATK returns a new reference here, which AtkRef releases when it goes out of scope.
    AtkRef cell(int index) { return {atk_object_ref_accessible_child(accessible(), index), g_object_unref}; }
    bool has(int index, AtkStateType state) {
        // The state set is a reference of its own, separate from the cell's, and is released by
        // hand below.
        AtkStateSet* states = atk_object_ref_state_set(cell(index).get());
        const bool found = atk_state_set_contains_state(states, state);
        g_object_unref(states);
        return found;
    }
};

TEST(AlphabetScrollbarAccessible, EachCellIsAButtonWithItsTextsInTheAppLanguage) {
    // Must come before RailOnScreen, because no widget can be built until GTK is initialised.
    if (!test::initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    RailOnScreen screen(540);
    ASSERT_EQ(atk_object_get_n_accessible_children(screen.accessible()), 27);
    // 27 is one past the last cell and gives null, so there is no reference to release.
    EXPECT_EQ(atk_object_ref_accessible_child(screen.accessible(), 27), nullptr);

    struct Case {
        const char* locale;
        int index;
        const char* name;
        const char* hint;
    };
    const Case cases[] = {
        {"en", 0, "Special characters", "Double-tap to jump to section #"},
        {"en", 1, "Letter A", "Double-tap to jump to section A"},
        {"en", 2, "Letter B", "No songs for the letter B"},
        {"es", 3, "Letra C", "Toca dos veces para saltar a la sección C"},
        {"it", 0, "Caratteri speciali", "Tocca due volte per saltare alla sezione #"},
        {"it", 26, "Lettera Z", "Nessun brano per la lettera Z"},
    };
    // One rail serves all rows and its locale changes between them. Cell 0 is read in English
    // first and in Italian later, so its texts must follow the current locale rather than the one
    // in force when it was first asked for.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.name);
        screen.rail.setLocaleName(c.locale);
        AtkRef cell = screen.cell(c.index);
        ASSERT_NE(cell, nullptr);
        EXPECT_STREQ(atk_object_get_name(cell.get()), c.name);
        // The hint is exposed as the ATK description. It also tells an inactive letter apart, as
        // "B" and "Z" say that there are no songs.
        EXPECT_STREQ(atk_object_get_description(cell.get()), c.hint);
        EXPECT_EQ(atk_object_get_role(cell.get()), ATK_ROLE_PUSH_BUTTON);
        EXPECT_EQ(atk_object_get_index_in_parent(cell.get()), c.index);
        EXPECT_EQ(atk_object_get_parent(cell.get()), screen.accessible());
        ASSERT_TRUE(ATK_IS_ACTION(cell.get()));
        EXPECT_EQ(atk_action_get_n_actions(ATK_ACTION(cell.get())), 1);
        EXPECT_STREQ(atk_action_get_name(ATK_ACTION(cell.get()), 0), "click");
    }
    // The same cell object is handed out each time.
    EXPECT_EQ(screen.cell(4).get(), screen.cell(4).get());
}

TEST(AlphabetScrollbarAccessible, ActivatingJumpsWithoutAGestureOnlyForActiveCells) {
    if (!test::initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    RailOnScreen screen(540);
    EXPECT_TRUE(screen.has(1, ATK_STATE_ENABLED));
    EXPECT_FALSE(screen.has(2, ATK_STATE_ENABLED));  // "B" has no rows
    // An inactive cell is disabled but still showing, so a screen reader can reach it and read its
    // hint.
    EXPECT_TRUE(screen.has(2, ATK_STATE_SHOWING));

    EXPECT_TRUE(atk_action_do_action(ATK_ACTION(screen.cell(3).get()), 0));
    // An inactive cell refuses the action, and so does an action index other than 0, the only one
    // there is. Neither adds an event or a haptic.
    EXPECT_FALSE(atk_action_do_action(ATK_ACTION(screen.cell(2).get()), 0));
    EXPECT_FALSE(atk_action_do_action(ATK_ACTION(screen.cell(3).get()), 1));
    EXPECT_EQ(screen.events, std::vector<std::string>{"C"});  // no start, no end
    EXPECT_EQ(screen.haptics, 1);
    EXPECT_EQ(screen.rail.rail().currentIndex(), -1);
    // A jump leaves no selection behind, since the selected state follows the current cell of a
    // gesture.
    EXPECT_FALSE(screen.has(3, ATK_STATE_SELECTED));

    // While a finger rests on "A", its cell reads as selected.
    screen.rail.rail().pressAt(25);
    // Cells are 20 high at this height, so y 25 falls in cell 1, the one from 20 to 40.
    EXPECT_TRUE(screen.has(1, ATK_STATE_SELECTED));
    EXPECT_FALSE(screen.has(3, ATK_STATE_SELECTED));
    screen.rail.rail().release();
    EXPECT_FALSE(screen.has(1, ATK_STATE_SELECTED));
}

TEST(AlphabetScrollbarAccessible, CellExtentsFollowTheScaledColumn) {
    if (!test::initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    struct Case {
        int height;
        int cellHeight;
    };
    // 27 cells share the height: 540 / 27 = 20 at full size, and 270 / 27 = 10 when the column is
    // scaled to half.
    for (const Case c : {Case{540, 20}, Case{270, 10}}) {
        SCOPED_TRACE(c.height);
        RailOnScreen screen(c.height);
        gint x0, y0, w0, h0, x1, y1, w1, h1, rx, ry, rw, rh;
        atk_component_get_extents(ATK_COMPONENT(screen.accessible()), &rx, &ry, &rw, &rh, ATK_XY_WINDOW);
        atk_component_get_extents(ATK_COMPONENT(screen.cell(0).get()), &x0, &y0, &w0, &h0, ATK_XY_WINDOW);
        atk_component_get_extents(ATK_COMPONENT(screen.cell(26).get()), &x1, &y1, &w1, &h1, ATK_XY_WINDOW);
        EXPECT_EQ(h0, c.cellHeight);
        EXPECT_EQ(y0, ry);
        // The last cell starts 26 cells below the first, at 520 or 260. Adding its own height
        // reaches 540 or 270, so the cells fill the rail with no gap at either end.
        EXPECT_EQ(y1 - y0, 26 * c.cellHeight);
        EXPECT_EQ(y1 + h1, ry + rh);
        EXPECT_GE(x0, rx);
        EXPECT_LE(x0 + w0, rx + rw);
    }
}

}  // namespace
}  // namespace bramet
