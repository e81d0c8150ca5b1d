/*
 * Checks when a live outing raises the stored count: each case records one through the service,
 * runs the main loop until the task ends, then reads the in-memory preferences.
 */
#include "core/services/app_review_service.hpp"

#include <gtest/gtest.h>

#include "support/main_loop_pump.hpp"
#include "support/memory_preferences_store.hpp"

namespace bramet {
namespace {

using std::chrono::minutes;

TEST(AppReviewServiceTest, OnlyALongEnoughOutingWithEnoughSongsCounts) {
    struct Case {
        const char* name;
        minutes length;
        int songs;
        // The rows sit on either side of both limits: nine minutes fail despite five songs, two
        // songs fail despite twenty minutes, and exactly ten minutes with three songs count.
        std::int64_t expected;
    } cases[] = {
        {"nine minutes, five songs", minutes(9), 5, 0},
        {"twenty minutes, two songs", minutes(20), 2, 0},
        {"ten minutes, three songs", minutes(10), 3, 1},
    };
    for (const auto& c : cases) {
        auto preferences = std::make_shared<test::MemoryPreferencesStore>();
        AppReviewService service(preferences);
        auto task = service.recordLiveOuting(c.length, c.songs);
        ASSERT_TRUE(test::pumpMainContextUntil(nullptr, [&] { return task.done(); })) << c.name;
        // An outing that does not count may leave the key unset, which reads as 0 here.
        EXPECT_EQ(preferences->getInt(AppReviewService::kOutingsKey).value_or(0), c.expected) << c.name;
    }
}

TEST(AppReviewServiceTest, OutingsAddUpOnWhatIsStored) {
    auto preferences = std::make_shared<test::MemoryPreferencesStore>();
    preferences->ints[AppReviewService::kOutingsKey] = 4;
    AppReviewService service(preferences);
    auto task = service.recordLiveOuting(minutes(45), 12);
    ASSERT_TRUE(test::pumpMainContextUntil(nullptr, [&] { return task.done(); }));
    EXPECT_EQ(preferences->ints[AppReviewService::kOutingsKey], 5);
}

}  // namespace
}  // namespace bramet
