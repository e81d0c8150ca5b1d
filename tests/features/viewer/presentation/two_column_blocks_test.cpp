/*
 * Checks how a run of blocks is divided between two columns, given only a callback that returns a
 * block's height at a width. The placement holds both column widths, the number of blocks that go
 * left and the resulting height.
 */
#include "features/viewer/presentation/layout/two_column_blocks.hpp"

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

namespace bramet::test {
namespace {

TEST(TwoColumnBlocksTest, FixedHeightsSplitEvenly) {
    std::vector<double> heights{300, 100};
    auto p = placeTwoColumns(2, 1000, 40, [&](int b, double) { return heights[static_cast<std::size_t>(b)]; });
    // The gap leaves 960, or 480 per column. One block on the left gives a height of max(300, 100)
    // = 300, while both in one column would need 400.
    EXPECT_EQ(p, (TwoColumnPlacement{480, 480, 1, 300}));
}

TEST(TwoColumnBlocksTest, WiderLeftColumnOnlyWhenItGainsMoreThanHalfAPixel) {
    // The first block's height falls as its column widens (text rewraps).
    auto heightAt = [](double gain) {
        return [gain](int b, double w) { return b == 0 ? 400 - (w - 480) * gain : 300.0; };
    };
    // At 528 the first block shrinks by 48 to 352, well past the threshold.
    auto gains = placeTwoColumns(2, 1000, 40, heightAt(1.0));
    EXPECT_DOUBLE_EQ(gains.leftWidth, 528);
    EXPECT_DOUBLE_EQ(gains.rightWidth, 432);
    auto tiny = placeTwoColumns(2, 1000, 40, heightAt(0.01));  // 0.48 pixels better
    EXPECT_DOUBLE_EQ(tiny.leftWidth, 480);
}

TEST(TwoColumnBlocksTest, EachWidthIsMeasuredOncePerBlock) {
    std::set<std::pair<int, double>> asked;
    int calls = 0;
    placeTwoColumns(3, 1000, 40, [&](int b, double w) {
        ++calls;
        asked.insert({b, w});
        return 100.0;
    });
    // A repeated question would raise the call count but not the set's size.
    EXPECT_EQ(calls, static_cast<int>(asked.size()));
    EXPECT_LE(calls, 3 * 4);
}

TEST(TwoColumnBlocksTest, NarrowerThanTheGapLeavesNoWidth) {
    auto p = placeTwoColumns(1, 30, 40, [](int, double) { return 50.0; });
    EXPECT_DOUBLE_EQ(p.leftWidth, 0);
    EXPECT_DOUBLE_EQ(p.rightWidth, 0);
    EXPECT_EQ(p.split, 1);
}

}  // namespace
}  // namespace bramet::test
