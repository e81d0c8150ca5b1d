/*
 * Runs queued jobs on detached threads that share one mutex-guarded State with the pool object.
 * Posting a job either starts a thread or wakes an idle one; each thread takes jobs from the front
 * and runs them with the lock released. Destroying the pool only raises a flag, and the threads
 * leave once the queue is empty.
 */
#include "core/utils/worker_pool.hpp"

#include <algorithm>
#include <exception>
#include <string>
#include <thread>
#include <utility>

#include "core/logging/app_logger.hpp"

namespace bramet {

// The mutex guards every field but `limits`, which is const.
struct WorkerPool::State {
    explicit State(Limits l) : limits(l) {}
    const Limits limits;
    mutable std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> jobs;
    std::size_t threads = 0;
    std::size_t idle = 0;
    std::size_t peak = 0;
    bool stopping = false;
};

WorkerPool::WorkerPool(Limits limits) : _state(std::make_shared<State>(limits)) {}

// Joins nothing, so it does not wait for running jobs. Jobs still queued are run too, because
// run() lets `stopping` end a thread only when no job is left.
WorkerPool::~WorkerPool() {
    {
        std::lock_guard lock(_state->mutex);
        _state->stopping = true;
    }
    _state->wake.notify_all();
}

void WorkerPool::post(std::function<void()> job) {
    bool startThread = false;
    {
        std::lock_guard lock(_state->mutex);
        _state->jobs.push_back(std::move(job));
        // An idle thread counts as taken once woken: only jobs beyond the idle ones need new threads.
        if (_state->jobs.size() > _state->idle && _state->threads < std::max<std::size_t>(1, _state->limits.maxThreads)) {
            ++_state->threads;
            _state->peak = std::max(_state->peak, _state->threads);
            startThread = true;
        }
    }
    if (startThread) {
        // The thread gets its own shared_ptr to the state and not `this`, so it may outlive the
        // pool.
        std::thread(&WorkerPool::run, _state).detach();
    } else {
        _state->wake.notify_one();
    }
}

void WorkerPool::run(std::shared_ptr<State> state) {
    std::unique_lock lock(state->mutex);
    for (;;) {
        if (state->jobs.empty()) {
            ++state->idle;
            // The condition is tested again under the lock when the time runs out, so a job posted
            // at that very moment is still taken.
            const bool woken = state->wake.wait_for(lock, state->limits.idleTimeout,
                                                    [&] { return !state->jobs.empty() || state->stopping; });
            --state->idle;
            if (!woken || state->jobs.empty()) break;  // idle too long, or the pool is going
        }
        auto job = std::move(state->jobs.front());
        state->jobs.pop_front();
        lock.unlock();
        try {
            // An exception that left a detached thread would end the process.
            job();
        } catch (const std::exception& e) {
            AppLogger::error(std::string("background job failed: ") + e.what(), "Workers");
        } catch (...) {
            AppLogger::error("background job failed", "Workers");
        }
        job = nullptr;  // what the job captured is released outside the lock
        lock.lock();
    }
    // Both ways out of the wait hold the lock, so the count is changed under it.
    --state->threads;
}

std::size_t WorkerPool::threadCount() const {
    std::lock_guard lock(_state->mutex);
    return _state->threads;
}

std::size_t WorkerPool::idleThreadCount() const {
    std::lock_guard lock(_state->mutex);
    return _state->idle;
}

std::size_t WorkerPool::peakThreadCount() const {
    std::lock_guard lock(_state->mutex);
    return _state->peak;
}

WorkerPool& sharedWorkerPool() {
    static WorkerPool* pool = new WorkerPool(WorkerPool::Limits{});
    return *pool;
}

}  // namespace bramet
