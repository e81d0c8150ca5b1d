#include "core/data/network/network_warm_up.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "support/main_loop_pump.hpp"

namespace bramet {
namespace {

// The work runs once, on a thread that is not the caller's, and `ready()`
// finishes on the main loop after it, even when the work throws (the first
// request then loads what is missing itself).
TEST(NetworkWarmUpTest, TheWorkRunsOnceOnItsOwnThreadAndReadyFinishesOnTheMainLoopAfterIt) {
    struct Case {
        const char* what;
        bool throws;
    };
    for (const Case c : {Case{"a work that ends", false}, Case{"a work that throws", true}}) {
        SCOPED_TRACE(c.what);
        std::atomic<int> runs{0};
        std::atomic<bool> onCallersThread{false};
        const std::thread::id caller = std::this_thread::get_id();
        NetworkWarmUp warmUp([&, throws = c.throws] {
            ++runs;
            onCallersThread = std::this_thread::get_id() == caller;
            if (throws) throw std::runtime_error("no TLS backend");
        });
        EXPECT_FALSE(warmUp.started());
        Task<void> first = warmUp.ready();
        warmUp.start();
        Task<void> second = warmUp.ready();
        EXPECT_TRUE(warmUp.started());
        EXPECT_FALSE(first.done()) << "finished on the main loop, never inside the call";
        ASSERT_TRUE(test::pumpMainContextUntil(nullptr, [&] { return first.done() && second.done(); }));
        EXPECT_FALSE(first.failed());
        EXPECT_EQ(runs.load(), 1);
        EXPECT_FALSE(onCallersThread.load());
    }
}

}  // namespace
}  // namespace bramet
