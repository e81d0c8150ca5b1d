#include "features/viewer/presentation/layout/chord_strip_layout.hpp"

#include <gtest/gtest.h>

#include "fake_text_measurer.hpp"
#include "layout_probe.hpp"

namespace bramet::test {
namespace {

TEST(ChordStripLayoutTest, SizesByNumber) {
    EXPECT_EQ(chord_strip::columnsIn(600), 5);
    EXPECT_DOUBLE_EQ(chord_strip::cellWidthIn(600), 113.6);
    EXPECT_EQ(chord_strip::columnsIn(111), 1);
    EXPECT_DOUBLE_EQ(chord_strip::cellWidthIn(111), 111);
    // Seven guitar chords at width 600: two rows expanded, one row otherwise.
    EXPECT_DOUBLE_EQ(chord_strip::heightFor(InstrumentMode::guitar, 7, true, 600), 304);
    EXPECT_DOUBLE_EQ(chord_strip::heightFor(InstrumentMode::guitar, 7, false, 600), 168);
    // At a text scale of 2 the title row is 48 high and a fretted tile 144.
    EXPECT_DOUBLE_EQ(chord_strip::titleHeight(2), 48);
    EXPECT_DOUBLE_EQ(chord_strip::tileHeightFor(InstrumentMode::ukulele, 2), 144);
    EXPECT_DOUBLE_EQ(chord_strip::tileHeightFor(InstrumentMode::bass), 142);
    EXPECT_DOUBLE_EQ(chord_strip::tileHeightFor(InstrumentMode::keyboard), 76.5);
}

TEST(ChordStripLayoutTest, TilesAreTappableAndEmptyOnesTakeNoRoom) {
    FakeLineContext f;
    LayoutBox diagram = spacer(105, 100);
    diagram.add(RectPrim{.rect = {20, 20, 65, 64}, .stroke = Ink{}, .strokeWidth = 1});
    std::vector<StripTile> tiles{{"Am", "Am", diagram}, {"X?", "X?", std::nullopt}, {"5", "D", diagram}};
    auto row = layoutChordStrip(tiles, InstrumentMode::guitar, false, false, "Chords", 600, f.ctx);
    EXPECT_DOUBLE_EQ(row.height, 168);
    ASSERT_EQ(row.hits.size(), 2u);
    EXPECT_EQ(row.hits[1].chord, "D");       // looked up under its diagram name
    EXPECT_EQ(row.hits[1].displayName, "5");  // shown as the degree
    EXPECT_NE(findText(row.items, "CHORDS"), nullptr);
    auto grid = layoutChordStrip(tiles, InstrumentMode::guitar, true, false, "Chords", 600, f.ctx);
    // The empty tile keeps its cell: the third tile stands in the third column.
    EXPECT_DOUBLE_EQ(grid.hits[1].rect.x, 2 * (113.6 + 8));
    // While the data loads: the title row over an empty band of the same height.
    auto loading = layoutChordStrip(tiles, InstrumentMode::guitar, false, true, "Chords", 600, f.ctx);
    EXPECT_DOUBLE_EQ(loading.height, 168);
    EXPECT_TRUE(loading.hits.empty());
    EXPECT_DOUBLE_EQ(layoutChordStrip({}, InstrumentMode::guitar, false, false, "Chords", 600, f.ctx).height, 0);
}

}  // namespace
}  // namespace bramet::test
