/*
 * Checks the two parts of automatic scrolling: finding a song's length in seconds, and turning
 * that length and the scroll range into pixels for a tick. autoscrollBaseSpeed gives a speed or
 * nullopt, and autoscrollStep accepts either, with a speed factor and the time passed.
 */
#include "features/songs/domain/utils/reading/autoscroll_motion.hpp"

#include <gtest/gtest.h>

namespace bramet {
namespace {

using std::chrono::milliseconds;

TEST(SongDurationSeconds, StoredThenDirectiveThenNone) {
    // A directive reads as minutes and seconds, 4:00 being 4 x 60 = 240, or as plain seconds.
    const struct {
        const char* name;
        std::optional<int> stored;
        std::optional<std::string_view> text;
        std::optional<int> expected;
    } cases[] = {
        {"stored length", 200, "{duration: 4:00}", 200},
        {"directive", std::nullopt, "{title: A}\n{duration: 4:00}\n", 240},
        {"stored 0 counts as unset", 0, "{duration: 90}", 90},
        {"unreadable directive", std::nullopt, "{duration: soon}", std::nullopt},
        {"directive name is case-sensitive", std::nullopt, "{Duration: 4:00}", std::nullopt},
        {"no text", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(songDurationSeconds(c.stored, c.text), c.expected) << c.name;
}

TEST(AutoscrollSpeed, PassesTheRangeInTheSongsLength) {
    // 3:00 over 1,800 px: 10 px a second, 0.16 a 16 ms tick; 15 a second at 1.5.
    auto base = autoscrollBaseSpeed(1800, 180);
    ASSERT_TRUE(base);
    EXPECT_DOUBLE_EQ(*base, 10);
    EXPECT_NEAR(autoscrollStep(base, 1.0, milliseconds(16)), 0.16, 1e-12);
    // 10 x 1.5 x 0.05 s = 0.75; without the cap, a gap of one second would jump 15 px.
    EXPECT_NEAR(autoscrollStep(base, 1.5, milliseconds(1000)), 0.75, 1e-12);  // capped at 50 ms
    EXPECT_EQ(autoscrollBaseSpeed(0, 180), std::nullopt);
    // Without a usable length, 180 s is assumed: 1800 / 180 = 10.
    EXPECT_DOUBLE_EQ(*autoscrollBaseSpeed(1800, std::nullopt), 10);
    EXPECT_DOUBLE_EQ(*autoscrollBaseSpeed(1800, -5), 10);  // no infinite speed
    // With no base speed the step falls back to 15 px a second: 15 x 0.016 = 0.24.
    EXPECT_NEAR(autoscrollStep(std::nullopt, 1.0, milliseconds(16)), 0.24, 1e-12);
}

}  // namespace
}  // namespace bramet
