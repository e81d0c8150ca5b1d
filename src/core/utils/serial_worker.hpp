#pragma once

// Runs jobs one after another, in the order they were posted, away from the
// caller: small writes that must not block the main loop yet must land in
// call order. A job's exception is caught and logged. Any thread.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace bramet {

class SerialWorker {
public:
    virtual ~SerialWorker() = default;
    virtual void post(std::function<void()> job) = 0;
};

// One thread of its own. Destruction runs what is still queued, then joins.
class ThreadSerialWorker final : public SerialWorker {
public:
    ThreadSerialWorker();
    ~ThreadSerialWorker() override;
    ThreadSerialWorker(const ThreadSerialWorker&) = delete;
    ThreadSerialWorker& operator=(const ThreadSerialWorker&) = delete;

    void post(std::function<void()> job) override;

private:
    void run();

    std::mutex _mutex;
    std::condition_variable _wake;
    std::deque<std::function<void()>> _jobs;
    bool _stopping = false;
    std::thread _thread;  // last: started once everything above exists
};

}  // namespace bramet
