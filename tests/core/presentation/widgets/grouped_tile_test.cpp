/*
 * Checks how rows of a grouped list get their position, corners and chevron, and which part of a
 * row answers a click. The position test is arithmetic on index and count and needs no display;
 * the others build real widgets and skip without one. The click test sends its events through a
 * shown window, so they travel between button and row as real ones would.
 */
#include "core/presentation/widgets/grouped_tile.hpp"

#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/switch.h>
#include <gtkmm/window.h>

#include "core/presentation/widgets/gtk_test_support.hpp"

namespace bramet {
namespace {

TEST(TilePositionTest, PositionsAndCorners) {
    struct Case {
        std::size_t index, count;
        TilePosition position;
        TileCorners corners;
    };
    // Corners are 24 at the outer ends of the group and 8 where a row meets a neighbour: row 0 of
    // 3 gets {24, 8} and a lone row gets 24 at both ends. A group of two has no middle row.
    const Case cases[] = {
        {0, 1, TilePosition::single, {24, 24}},
        {0, 3, TilePosition::first, {24, 8}},
        {1, 3, TilePosition::middle, {8, 8}},
        {2, 3, TilePosition::last, {8, 24}},
        {0, 2, TilePosition::first, {24, 8}},
        {1, 2, TilePosition::last, {8, 24}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tilePositionFor(c.index, c.count), c.position) << c.index << " of " << c.count;
        EXPECT_EQ(tileCorners(c.position), c.corners) << c.index << " of " << c.count;
    }
}

TEST(GroupedTileTest, ChevronOnlyOnPressableRowsWithoutTrailingControl) {
    BRAMET_REQUIRE_GTK();
    struct Case {
        const char* name;
        bool tap, trailing, chevronFlag;
        bool chevron;
    };
    // A chevron needs all three: a tap handler, no trailing control and the flag switched on. The
    // last two cases keep the flag on, so it alone is not enough.
    const Case cases[] = {
        {"pressable, chevron on", true, false, true, true},
        {"pressable, chevron off", true, false, false, false},
        {"pressable with a switch", true, true, true, false},
        {"not pressable", false, false, true, false},
    };
    for (const auto& c : cases) {
        GroupedTile::Parts parts{.title = "Theme", .subtitle = "Dark", .iconName = "weather-clear-night-symbolic",
                                 .chevron = c.chevronFlag};
        // Leaving onTap empty is what makes a row not pressable.
        if (c.tap) parts.onTap = [] {};
        if (c.trailing) parts.trailing = Gtk::make_managed<Gtk::Switch>();
        GroupedTile tile(parts);
        EXPECT_EQ(tile.hasChevron(), c.chevron) << c.name;
    }
}

// A click on a row's trailing button is the button's alone: its release
// reached the row too, so a backup row's menu button opened the restore.
TEST(GroupedTileTest, AClickOnTheTrailingButtonDoesNotPressTheRow) {
    BRAMET_REQUIRE_GTK();
    Gtk::Window window;
    int rowTaps = 0;
    int buttonClicks = 0;
    auto* more = Gtk::make_managed<Gtk::Button>("More");
    more->signal_clicked().connect([&] { ++buttonClicks; });
    auto* tile = Gtk::make_managed<GroupedTile>(
        GroupedTile::Parts{.title = "Today at 09:05", .trailing = more, .onTap = [&] { ++rowTaps; }});
    window.add(*tile);
    window.set_default_size(400, 80);
    window.show_all();
    test::settle();

    test::click(*more, 5, 5);
    test::settle();
    EXPECT_EQ(buttonClicks, 1);
    EXPECT_EQ(rowTaps, 0) << "the row stays put";

    // The rest of the row presses it.
    auto* row = test::findByName(*tile, "tile");
    ASSERT_NE(row, nullptr);
    // Near the row's left edge, away from the trailing button, and stamped later than the first
    // click. The button's count must stay at 1.
    test::click(*row, 20, 20, 1, 400);
    test::settle();
    EXPECT_EQ(rowTaps, 1);
    EXPECT_EQ(buttonClicks, 1);
}

TEST(TileGroupTest, GivesEachTileItsPlace) {
    BRAMET_REQUIRE_GTK();
    // These tiles are given no position; the group assigns it from their order in the list.
    auto make = [] { return Gtk::make_managed<GroupedTile>(GroupedTile::Parts{.title = "Row"}); };
    std::vector<GroupedTile*> three{make(), make(), make()};
    TileGroup group(three);
    EXPECT_EQ(three[0]->position(), TilePosition::first);
    EXPECT_EQ(three[1]->position(), TilePosition::middle);
    EXPECT_EQ(three[2]->position(), TilePosition::last);
    auto* alone = make();
    // A list of one must give `single`, not `first`, so that both ends get the large corners.
    TileGroup single({alone});
    EXPECT_EQ(alone->position(), TilePosition::single);
}

}  // namespace
}  // namespace bramet
