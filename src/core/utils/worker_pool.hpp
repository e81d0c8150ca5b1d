#pragma once

// Short blocking jobs off the main loop (a file test, a picture decode, a
// preferences read) on a few threads that are kept and reused, instead of a
// new thread each: the start alone posts dozens of such jobs, and a thread
// made and torn down for each costs more than most of them.
//
// A job goes to an idle thread; when none is idle and fewer than the limit
// run, a new thread takes it; otherwise it waits its turn, in post order. A
// thread idle for a while ends, so an idle app keeps none. A job's exception
// is caught and logged. Any thread.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>

namespace bramet {

class WorkerPool {
public:
    struct Limits {
        std::size_t maxThreads = 8;
        std::chrono::milliseconds idleTimeout{5000};
    };
    explicit WorkerPool(Limits limits);
    // Threads still running keep the pool's state alive and end on their own.
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    void post(std::function<void()> job);

    // Threads alive now (running a job or idle), those idle, and the most at once so far.
    std::size_t threadCount() const;
    std::size_t idleThreadCount() const;
    std::size_t peakThreadCount() const;

private:
    struct State;
    static void run(std::shared_ptr<State> state);
    std::shared_ptr<State> _state;
};

// The app's one pool. Never destroyed: a job may still run as the process exits.
WorkerPool& sharedWorkerPool();

// Runs `job` on the app's pool. A job that cannot be copied (it owns a
// unique_ptr, a promise) is held behind a shared pointer; whatever it holds
// dies on the worker when it is done, as it would with a thread of its own.
template <typename Job>
void runDetached(Job job) {
    if constexpr (std::is_copy_constructible_v<Job>) {
        sharedWorkerPool().post(std::move(job));
    } else {
        auto held = std::make_shared<Job>(std::move(job));
        sharedWorkerPool().post([held = std::move(held)] { (*held)(); });
    }
}

}  // namespace bramet
