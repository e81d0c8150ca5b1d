#include "core/presentation/widgets/grouped_tile.hpp"

#include <gtest/gtest.h>
#include <gtkmm/switch.h>

#include "core/presentation/widgets/gtk_test_support.hpp"

namespace bramet {
namespace {

TEST(TilePositionTest, PositionsAndCorners) {
    struct Case {
        std::size_t index, count;
        TilePosition position;
        TileCorners corners;
    };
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
    const Case cases[] = {
        {"pressable, chevron on", true, false, true, true},
        {"pressable, chevron off", true, false, false, false},
        {"pressable with a switch", true, true, true, false},
        {"not pressable", false, false, true, false},
    };
    for (const auto& c : cases) {
        GroupedTile::Parts parts{.title = "Theme", .subtitle = "Dark", .iconName = "weather-clear-night-symbolic",
                                 .chevron = c.chevronFlag};
        if (c.tap) parts.onTap = [] {};
        if (c.trailing) parts.trailing = Gtk::make_managed<Gtk::Switch>();
        GroupedTile tile(parts);
        EXPECT_EQ(tile.hasChevron(), c.chevron) << c.name;
    }
}

TEST(TileGroupTest, GivesEachTileItsPlace) {
    BRAMET_REQUIRE_GTK();
    auto make = [] { return Gtk::make_managed<GroupedTile>(GroupedTile::Parts{.title = "Row"}); };
    std::vector<GroupedTile*> three{make(), make(), make()};
    TileGroup group(three);
    EXPECT_EQ(three[0]->position(), TilePosition::first);
    EXPECT_EQ(three[1]->position(), TilePosition::middle);
    EXPECT_EQ(three[2]->position(), TilePosition::last);
    auto* alone = make();
    TileGroup single({alone});
    EXPECT_EQ(alone->position(), TilePosition::single);
}

}  // namespace
}  // namespace bramet
