/*
 * Checks the panel's position arithmetic without any widget: where it rests open or tucked, which
 * stop a dropped panel snaps to, and how a resting spot is turned into text and back.
 */
#include "core/presentation/widgets/draggable_corner_panel_geometry.hpp"

#include <gtest/gtest.h>

namespace bramet {
namespace {

// In order: area width and height, panel width and height, margin, peek, and the reserve kept free
// at the bottom.
PanelGeometry area1000x700() { return {1000, 700, 240, 160, 16, 48, 80}; }

// Open on the right is 1000 - 240 - 16 = 744. Tucked leaves 48 px visible: 48 - 240 = -192 or 1000
// - 48 = 952. The lowest y is 700 - 160 - 16 - 80 = 444.
TEST(DraggableCornerPanelGeometry, StopsOfA1000By700Area) {
    const PanelGeometry g = area1000x700();
    EXPECT_EQ(g.openX(PanelSide::left), 16);
    EXPECT_EQ(g.openX(PanelSide::right), 744);
    EXPECT_EQ(g.tuckedX(PanelSide::left), -192);
    EXPECT_EQ(g.tuckedX(PanelSide::right), 952);
    EXPECT_EQ(g.maxY(), 444);
    EXPECT_EQ(g.restingPosition(std::nullopt), (PanelPoint{744, 444}));
    EXPECT_TRUE(g.isPeeking(952.5, PanelSide::right));
    EXPECT_FALSE(g.isPeeking(744, PanelSide::right));
}

TEST(DraggableCornerPanelGeometry, Snaps) {
    const PanelGeometry g = area1000x700();
    struct Case {
        const char* name;
        double x;
        PanelSide side;
        double snappedX;
    };
    // The panel's centre against 500 picks the side, then the nearer stop wins. 900 is 52 from 952
    // and 156 from 744, so it tucks; 848 is 104 from both and opens.
    const Case cases[] = {
        {"CentreAt499GoesLeft", 499 - 120, PanelSide::left, 16},
        {"CentreAt500GoesRight", 500 - 120, PanelSide::right, 744},
        {"NearerTuckedTucks", 900, PanelSide::right, 952},
        {"TieOpens", 848, PanelSide::right, 744},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PanelPlacement placed = g.snapped({c.x, 300});
        EXPECT_EQ(placed.side, c.side);
        EXPECT_EQ(placed.position, (PanelPoint{c.snappedX, 300}));
    }
    PanelGeometry noPeek = g;
    // Without a peek there is no tucked stop, so even 900 snaps open.
    noPeek.peek = 0;
    EXPECT_EQ(noPeek.snapped({900, 300}).position.x, 744);
    EXPECT_FALSE(noPeek.isPeeking(1000, PanelSide::right));
}

TEST(DraggableCornerPanelGeometry, ShortScreenPinsTheTop) {
    PanelGeometry g = area1000x700();
    g.areaHeight = 200;
    EXPECT_EQ(g.maxY(), 16);
    EXPECT_EQ(g.clamped({0, 150}).y, 16);
    // Top and bottom stops coincide at 16 here, so there is no range to divide by and the fraction
    // is 0.
    EXPECT_EQ(g.spotFor(PanelSide::left, 16).fraction, 0);
}

TEST(PanelRestingSpot, StoredTexts) {
    const PanelGeometry g = area1000x700();
    EXPECT_EQ(encodePanelRestingSpot({PanelSide::right, 0.25}), "right:0.2500");
    EXPECT_EQ(encodePanelRestingSpot(g.spotFor(PanelSide::left, g.maxY())), "left:1.0000");
    struct Case {
        std::optional<std::string> text;
        std::optional<PanelRestingSpot> spot;
    };
    // Finite fractions outside 0 to 1 are pulled to the nearer end; an unknown side, a missing or
    // extra part, or a number that is not finite gives no spot.
    const Case cases[] = {
        {"right:0.2500", PanelRestingSpot{PanelSide::right, 0.25}},
        {"left:2", PanelRestingSpot{PanelSide::left, 1.0}},
        {"left:-1", PanelRestingSpot{PanelSide::left, 0.0}},
        {"top:0.5", std::nullopt},
        {"right", std::nullopt},
        {"right:abc", std::nullopt},
        {"right:NaN", std::nullopt},
        {"right:inf", std::nullopt},
        {"right:0.5:1", std::nullopt},
        {"Right:0.5", std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.value_or("(none)"));
        EXPECT_EQ(decodePanelRestingSpot(c.text), c.spot);
    }
    const auto spot = decodePanelRestingSpot("right:0.2500");
    EXPECT_EQ(g.restingPosition(spot), (PanelPoint{744, 16 + 0.25 * (444 - 16)}));
}

}  // namespace
}  // namespace bramet
