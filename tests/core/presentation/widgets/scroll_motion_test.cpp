/*
 * Checks scroll positions as a function of time, with the times passed in as microseconds, so no
 * clock or frame is involved. A motion is built, given its start time and then asked for its value
 * and whether it has finished. A glide reaches a given target in a given time; a fling gets its
 * target from a speed and slows down towards it.
 */
#include "core/presentation/widgets/scroll_motion.hpp"

#include <gtest/gtest.h>

namespace bramet {
namespace {

TEST(ScrollMotionTest, GlideEasesOutAndLandsOnTarget) {
    auto motion = ScrollMotion::glide(100, 1100, 300'000);
    motion.start(1'000'000);
    struct Case {
        std::int64_t at;
        double expected;
    };
    // At half time the ease-out gives 1 - 0.5³ = 0.875, so 100 + 1000 * 0.875 = 975.
    const Case cases[] = {
        {1'000'000, 100},   // starts where it was
        {1'150'000, 975},   // half the time, 7/8 of the way: ease-out cubic
        {1'300'000, 1100},  // ends on the target
        {2'000'000, 1100},  // and stays there
    };
    for (const auto& c : cases) EXPECT_NEAR(motion.valueAt(c.at), c.expected, 1e-6) << c.at;
    EXPECT_FALSE(motion.finishedAt(1'299'999));
    EXPECT_TRUE(motion.finishedAt(1'300'000));
}

TEST(ScrollMotionTest, UnstartedMotionStaysAtItsStart) {
    auto motion = ScrollMotion::glide(40, 400, 200'000);
    // Without a start time there is nothing to measure from, so however late it is asked, the
    // motion is neither moving nor done.
    EXPECT_FALSE(motion.started());
    EXPECT_DOUBLE_EQ(motion.valueAt(5'000'000), 40);
    EXPECT_FALSE(motion.finishedAt(5'000'000));
}

TEST(ScrollMotionTest, FlingSlowsDownAndSettlesWithoutAJump) {
    auto motion = ScrollMotion::fling(0, 2000);  // px/s
    motion.start(0);
    double last = 0;
    // Larger than any real step, so the first frame passes the comparison.
    double lastStep = 1e9;
    // Declared outside the loop because the time at which the fling settled is checked afterwards.
    // Steps are 16 ms, about one frame.
    std::int64_t t = 16'000;
    for (; !motion.finishedAt(t); t += 16'000) {
        const double value = motion.valueAt(t);
        const double step = value - last;
        EXPECT_GE(step, 0);
        EXPECT_LE(step, lastStep + 1e-9) << "the coasting never speeds up";
        lastStep = step;
        last = value;
    }
    EXPECT_NEAR(motion.target(), 650, 1e-6);  // v × 325 ms
    EXPECT_LT(motion.target() - last, 1.0) << "the last frame moves less than a pixel";
    EXPECT_LT(t, 3'000'000);
}

TEST(ScrollMotionTest, SlowFlingEndsAtOnce) {
    // At 1 px/s the whole way is 0.325 px, less than a pixel, so there is nothing worth animating.
    auto motion = ScrollMotion::fling(10, 1);
    motion.start(0);
    EXPECT_TRUE(motion.finishedAt(0));
}

TEST(ScrollMotionTest, AnEdgeStopsOnlyTheMotionHeadingPastIt) {
    struct Case {
        const char* name;
        ScrollMotion motion;
        std::int64_t at;
        bool ends;
    };
    // The content scrolls between 0 and 500.
    const Case cases[] = {
        {"a glide down from the top goes on", ScrollMotion::glide(0, 300, 450'000), 0, false},
        {"a glide up from the bottom goes on", ScrollMotion::glide(500, 100, 450'000), 0, false},
        {"a glide to the bottom goes on until its time", ScrollMotion::glide(200, 500, 450'000), 449'000, false},
        {"a glide ends at its time", ScrollMotion::glide(200, 500, 450'000), 450'000, true},
        {"a fling past the bottom stops there", ScrollMotion::fling(400, 2000), 100'000, true},
        {"a fling past the top stops there", ScrollMotion::fling(100, -2000), 100'000, true},
        {"a fling still short of the bottom goes on", ScrollMotion::fling(0, 2000), 16'000, false},
    };
    // Copied, since start() changes the motion and the table is const.
    for (auto c : cases) {
        c.motion.start(0);
        EXPECT_EQ(c.motion.endsAt(c.at, 500), c.ends) << c.name;
    }
}

}  // namespace
}  // namespace bramet
