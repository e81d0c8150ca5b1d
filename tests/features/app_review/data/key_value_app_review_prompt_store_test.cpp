/*
 * Checks that the review prompt's state survives a trip through a preferences store held in
 * memory. The store under test gets its preferences from a callback, so a test can keep a pointer
 * to look at the raw keys or hand out none at all. Reads and writes are tasks that may need the
 * main loop to finish.
 */
#include "features/app_review/data/key_value_app_review_prompt_store.hpp"

#include <gtest/gtest.h>

#include "support/main_loop_pump.hpp"
#include "support/memory_preferences_store.hpp"

namespace bramet {
namespace {

// Runs the main loop until the task is done, then takes its result.
template <typename T>
auto await(Task<T> task) {
    EXPECT_TRUE(test::pumpMainContextUntil(nullptr, [&] { return task.done(); }));
    return task.result();
}

TEST(KeyValueAppReviewPromptStoreTest, EmptyPreferencesReadAsZerosWithoutALastDialog) {
    auto preferences = std::make_shared<test::MemoryPreferencesStore>();
    KeyValueAppReviewPromptStore store([preferences] { return preferences; });
    EXPECT_EQ(await(store.read()), AppReviewPromptState{});
}

TEST(KeyValueAppReviewPromptStoreTest, WritesTheFourKeysAndReadsThemBack) {
    auto preferences = std::make_shared<test::MemoryPreferencesStore>();
    KeyValueAppReviewPromptStore store([preferences] { return preferences; });
    // Sub-millisecond parts are dropped, rounding down.
    const auto asked = std::chrono::system_clock::time_point(std::chrono::microseconds(1'700'000'000'123'999));
    await(store.write({.qualifyingOutings = 2, .addedSongs = 7, .lastAskedAt = asked, .askCount = 1}));
    EXPECT_EQ(preferences->ints["app_review_outings_v1"], 2);
    EXPECT_EQ(preferences->ints["app_review_added_songs_v1"], 7);
    EXPECT_EQ(preferences->ints["app_review_ask_count_v1"], 1);
    // The 999 microseconds are cut off, so the stored number ends in 123, not 124.
    EXPECT_EQ(preferences->ints["app_review_last_asked_at_v1"], 1'700'000'000'123);
    const auto back = await(store.read());
    EXPECT_EQ(back.addedSongs, 7);
    EXPECT_EQ(back.lastAskedAt, std::chrono::system_clock::time_point(std::chrono::milliseconds(1'700'000'000'123)));
}

// The task must already be failed when read() returns, so no loop is run.
TEST(KeyValueAppReviewPromptStoreTest, NoStoreFailsTheCallInsteadOfCrashing) {
    KeyValueAppReviewPromptStore store([] { return std::shared_ptr<PreferencesStore>(); });
    auto reading = store.read();
    ASSERT_TRUE(reading.done());
    EXPECT_TRUE(reading.failed());
}

}  // namespace
}  // namespace bramet
