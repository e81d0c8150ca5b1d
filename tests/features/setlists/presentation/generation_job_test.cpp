#include "features/setlists/presentation/utils/generation_job.hpp"

#include <glib.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <thread>

namespace bramet {
namespace {

// Runs the main loop until `done` holds (bounded, so a fault fails instead of hanging).
template <typename F>
bool pumpUntil(F done) {
    for (int i = 0; i < 200'000 && !done(); ++i) g_main_context_iteration(nullptr, TRUE);
    return done();
}

TEST(GenerationJobTest, TheSetsComeBackOnTheMainLoopAndWhatTheCallerGaveEndsThere) {
    std::vector<GeneratorSong> pool;
    for (int i = 0; i < 60; ++i) pool.push_back({"v" + std::to_string(i), 240});
    const auto mainThread = std::this_thread::get_id();
    std::optional<std::thread::id> deliveredOn;
    std::optional<std::thread::id> releasedOn;
    std::optional<GeneratorResult> result;
    // Stands for what the sheet hands over (its scope token, its sync hold):
    // it must never be let go on the generator's thread.
    std::shared_ptr<int> held(new int(0), [&releasedOn](int* p) {
        releasedOn = std::this_thread::get_id();
        delete p;
    });
    generateSetsOffMainLoop(std::move(pool), 2, 1800, [held, &deliveredOn, &result](Outcome<GeneratorResult> outcome) {
        deliveredOn = std::this_thread::get_id();
        ASSERT_TRUE(outcome.ok()) << outcome.errorMessage();
        result = outcome.value();
    });
    held.reset();
    ASSERT_TRUE(pumpUntil([&] { return releasedOn.has_value(); }));
    EXPECT_EQ(deliveredOn, mainThread);
    EXPECT_EQ(releasedOn, mainThread);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->sets.size(), 2u);
}

}  // namespace
}  // namespace bramet
