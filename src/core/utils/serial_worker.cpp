/*
 * Feeds a locked queue to one thread, which takes jobs from the front and runs them outside the
 * lock, so a job may itself post another.
 */
#include "core/utils/serial_worker.hpp"

#include <exception>

#include "core/logging/app_logger.hpp"

namespace bramet {

ThreadSerialWorker::ThreadSerialWorker() : _thread([this] { run(); }) {}

ThreadSerialWorker::~ThreadSerialWorker() {
    {
        // Set under the lock, so the worker cannot miss the change between testing its condition
        // and falling asleep.
        std::lock_guard lock(_mutex);
        _stopping = true;
    }
    _wake.notify_one();
    _thread.join();
}

void ThreadSerialWorker::post(std::function<void()> job) {
    {
        std::lock_guard lock(_mutex);
        _jobs.push_back(std::move(job));
    }
    _wake.notify_one();
}

void ThreadSerialWorker::run() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(_mutex);
            _wake.wait(lock, [this] { return _stopping || !_jobs.empty(); });
            // An empty queue here means stopping; until then queued jobs still run.
            if (_jobs.empty()) return;
            job = std::move(_jobs.front());
            _jobs.pop_front();
        }
        try {
            job();
        } catch (const std::exception& e) {
            AppLogger::warning(std::string("background job failed: ") + e.what());
        } catch (...) {
            AppLogger::warning("background job failed");
        }
    }
}

}  // namespace bramet
