/*
 * Runs jobs on a pool of worker threads and checks when threads are started, reused and ended.
 * Jobs report back through promises or shared counters, and the tests wait on those or poll the
 * pool's thread counts. Most waits have a time limit, so a stalled pool usually shows up as a
 * failed check.
 */
#include "core/utils/worker_pool.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace bramet {
namespace {

using namespace std::chrono_literals;

// Waits (with a generous bound, so a fault fails instead of hanging) until `done`.
template <typename Done>
bool eventually(Done done) {
    // Up to 2000 rounds of 5 ms make about ten seconds, with one last check after the final sleep.
    for (int i = 0; i < 2000; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(5ms);
    }
    return done();
}

TEST(WorkerPool, JobsOneAfterAnotherReuseOneThread) {
    WorkerPool pool({.maxThreads = 4, .idleTimeout = 10s});
    std::set<std::thread::id> ran;
    for (int i = 0; i < 20; ++i) {
        std::promise<std::thread::id> id;
        auto done = id.get_future();
        // The job holds the promise by reference. Waiting below until the thread is idle again
        // also means the job is over before the promise goes out of scope.
        pool.post([&id] { id.set_value(std::this_thread::get_id()); });
        ran.insert(done.get());
        // Back to waiting before the next comes, as jobs come apart in the app.
        ASSERT_TRUE(eventually([&] { return pool.idleThreadCount() == pool.threadCount(); }));
    }
    EXPECT_EQ(ran.size(), 1u) << "twenty jobs in turn, one thread";
    EXPECT_EQ(pool.peakThreadCount(), 1u);
}

TEST(WorkerPool, AJobWaitingForALaterOneDoesNotStallIt) {
    WorkerPool pool({.maxThreads = 4, .idleTimeout = 10s});
    std::promise<void> second;
    auto secondRan = second.get_future();
    std::promise<bool> first;
    auto firstSaw = first.get_future();
    // If both jobs shared one thread, the second could not start and this wait would end after 20
    // s with false, not hang forever.
    pool.post([&] { first.set_value(secondRan.wait_for(20s) == std::future_status::ready); });
    pool.post([&] { second.set_value(); });
    EXPECT_TRUE(firstSaw.get()) << "the second job ran on another thread while the first waited";
}

TEST(WorkerPool, BeyondItsLimitJobsWaitForAFreeThread) {
    WorkerPool pool({.maxThreads = 2, .idleTimeout = 10s});
    std::mutex mutex;
    std::condition_variable cv;
    bool open = false;
    std::atomic<int> running{0}, most{0};
    std::vector<int> order;
    for (int i = 0; i < 6; ++i) {
        // The index is captured by value because the loop changes it before the job may run.
        pool.post([&, i] {
            const int now = ++running;
            // Raises the recorded maximum without a lock. A failed exchange reloads m: with now at
            // 2 and m at 0, another thread may store 1 first, then m becomes 1 and the exchange is
            // tried again. The loop ends once m is no smaller than now.
            for (int m = most.load(); now > m && !most.compare_exchange_weak(m, now);) {
            }
            std::unique_lock lock(mutex);
            order.push_back(i);
            // Waiting releases the mutex, so the second job can add its entry too. Jobs that start
            // after the gate has opened pass straight through.
            cv.wait(lock, [&] { return open; });
            --running;
        });
    }
    // Two entries with the gate still shut mean both threads are held and the other four jobs are
    // queued.
    ASSERT_TRUE(eventually([&] {
        std::lock_guard lock(mutex);
        return order.size() == 2;
    }));
    {
        std::lock_guard lock(mutex);
        open = true;
    }
    cv.notify_all();
    // The count drops while the mutex is held, so seeing zero under the same mutex means no job is
    // still inside the section that uses these locals.
    ASSERT_TRUE(eventually([&] {
        std::lock_guard lock(mutex);
        return order.size() == 6 && running == 0;
    }));
    EXPECT_EQ(most.load(), 2);
    EXPECT_EQ(pool.peakThreadCount(), 2u);
    // The first two took the two threads; the rest waited for the gate.
    std::sort(order.begin(), order.begin() + 2);
    EXPECT_EQ(order[0], 0);
    EXPECT_EQ(order[1], 1);
    std::sort(order.begin(), order.end());
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5}));
}

TEST(WorkerPool, IdleThreadsEndAndAThrowingJobKeepsThePoolWorking) {
    WorkerPool pool({.maxThreads = 3, .idleTimeout = 50ms});
    // An exception that left a thread's function would end the whole process, so the worker has to
    // catch it and go on.
    pool.post([] { throw std::runtime_error("broken job"); });
    std::promise<void> after;
    auto ran = after.get_future();
    pool.post([&] { after.set_value(); });
    EXPECT_EQ(ran.wait_for(20s), std::future_status::ready);
    EXPECT_TRUE(eventually([&] { return pool.threadCount() == 0; })) << "no thread stays once idle";
}

TEST(WorkerPool, AJobThatCannotBeCopiedRunsAndFreesWhatItHoldsOnTheWorker) {
    std::promise<std::thread::id> freedOn;
    auto freed = freedOn.get_future();
    // Its destructor reports the thread it runs on, which shows where the job's captures are
    // freed.
    struct Owned {
        std::promise<std::thread::id>* where;
        ~Owned() { where->set_value(std::this_thread::get_id()); }
    };
    std::promise<int> value;
    auto got = value.get_future();
    // The unique_ptr makes the lambda move-only, so the job must be moved all the way to the
    // worker and cannot be stored in a std::function.
    runDetached([owned = std::unique_ptr<Owned>(new Owned{&freedOn}), &value] { value.set_value(7); });
    EXPECT_EQ(got.get(), 7);
    EXPECT_NE(freed.get(), std::this_thread::get_id());
}

}  // namespace
}  // namespace bramet
