#include "features/viewer/presentation/layout/layout_box.hpp"

#include <gtest/gtest.h>

#include <set>

namespace bramet {
namespace {

LayoutBox oneItem() {
    LayoutBox box{10, 10, {}, {}};
    box.add(TextPrim{0, 0, "a", {}, Ink{ColorRole::onSurface}});
    box.hits.push_back(ChordHit{});
    return box;
}

// Each growth of the vectors moves every piece placed before: on a line of
// thousands of chords the growths must stay few (doubling), or the layout
// takes time that grows with the square of the line.
TEST(LayoutBox, PlacingPiecesOneByOneGrowsTheStorageGeometrically) {
    const LayoutBox child = oneItem();
    LayoutBox row;
    std::set<std::size_t> itemCapacities;
    std::set<std::size_t> hitCapacities;
    for (int i = 0; i < 4096; ++i) {
        row.place(child, i * 10.0, 0);
        itemCapacities.insert(row.items.capacity());
        hitCapacities.insert(row.hits.capacity());
    }
    ASSERT_EQ(row.items.size(), 4096u);
    EXPECT_LE(itemCapacities.size(), 14u);
    EXPECT_LE(hitCapacities.size(), 14u);
    // Placed in order, each at its own offset.
    EXPECT_DOUBLE_EQ(std::get<TextPrim>(row.items[4095]).x, 40950.0);
    EXPECT_DOUBLE_EQ(row.hits[17].rect.x, 170.0);
}

}  // namespace
}  // namespace bramet
