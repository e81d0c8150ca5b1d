#include "features/whats_new/domain/release_cover_geometry.hpp"

#include <gtest/gtest.h>

using namespace bramet;

TEST(ReleaseCoverGeometry, ConfettiAreFixedAndAtMostTwelve) {
    const auto& bits = confettiBits();
    EXPECT_LE(bits.size(), 12u);
    EXPECT_FALSE(bits.empty());
    EXPECT_EQ(makeConfettiBits(3), bits);  // the same on every showing
    for (const auto& bit : bits) {
        const double x0 = bit.x * 412;
        EXPECT_FALSE(x0 > 95 && x0 < 300 && bit.y > 75 && bit.y < 235) << "a bit over the version";
        EXPECT_GE(bit.size, 10);
        EXPECT_LT(bit.size, 22);
    }
    // With more candidates than places, the list still stops at the cap.
    EXPECT_EQ(makeConfettiBits(3, 400, 12).size(), 12u);
    EXPECT_EQ(makeConfettiBits(3, 400, 5).size(), 5u);
}

TEST(ReleaseCoverGeometry, EntranceAndBreathing) {
    const auto start = releaseCoverShapes(412, 0, 0);
    ASSERT_EQ(start.size(), 4 + confettiBits().size());
    for (const auto& shape : start) EXPECT_DOUBLE_EQ(shape.opacity, 0) << "nothing shows before the entrance";
    // The circle slides in from 80 px to the left of its place.
    EXPECT_DOUBLE_EQ(start[0].left, -30 - 80);

    const auto end = releaseCoverShapes(412, 1, 0);
    EXPECT_DOUBLE_EQ(end[0].left, -30);
    EXPECT_DOUBLE_EQ(end[0].top, 40);
    EXPECT_DOUBLE_EQ(end[1].left, 412 - 22 - 90);  // the arch, from the right edge
    for (const auto& shape : end) EXPECT_DOUBLE_EQ(shape.opacity, 1);

    // A wider cover spreads the confetti sideways but not down: only the
    // breathing (at most 8 px along the flight) differs in height.
    const auto wide = releaseCoverShapes(824, 1, 0);
    for (std::size_t i = 4; i < end.size(); ++i) {
        const auto& bit = confettiBits()[i - 4];
        EXPECT_NEAR(wide[i].top, end[i].top, 16.0);
        EXPECT_NEAR(wide[i].left - end[i].left, bit.x * 412, 16.0);
    }
    // Breathing moves the bits once they have landed.
    const auto breathing = releaseCoverShapes(412, 1, 0.25);
    bool moved = false;
    for (std::size_t i = 4; i < end.size(); ++i) moved |= breathing[i].left != end[i].left;
    EXPECT_TRUE(moved);
}

TEST(ReleaseCoverGeometry, EasingsEndWhereTheyShould) {
    using namespace cover_curves;
    for (auto curve : {easeInOut, easeOutCubic, easeOutBack}) {
        EXPECT_NEAR(curve(0), 0, 1e-6);
        EXPECT_NEAR(curve(1), 1, 1e-6);
    }
    double highest = 0;
    for (int i = 0; i <= 100; ++i) highest = std::max(highest, easeOutBack(i / 100.0));
    EXPECT_GT(highest, 1.0) << "ease-out-back overshoots before settling";
}
