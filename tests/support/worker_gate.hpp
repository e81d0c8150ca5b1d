#pragma once

// Holds back work a click sets off (a database's worker, a loader) until the
// test lets it go, so a second click or key comes while the first one's work
// is still pending, as it can for a person on a slow disk: real input turns
// the main loop, and without the hold that work would be done before the next
// input arrives. Opens by itself when it leaves scope, so a failed test never
// leaves a worker waiting (and a library's close joining it) forever.

#include <atomic>
#include <future>

namespace bramet::test {

class WorkerGate {
public:
    WorkerGate() = default;
    WorkerGate(const WorkerGate&) = delete;
    WorkerGate& operator=(const WorkerGate&) = delete;
    ~WorkerGate() { open(); }

    // What a held job waits on (taken by copy into the job, so the job may
    // outlive the gate).
    std::shared_future<void> opened() const { return _opened; }
    void open() {
        if (!_open.exchange(true)) _promise.set_value();
    }

    // Queues a job on `db`'s worker that waits for the gate: every job queued
    // after it waits too.
    template <typename Database>
    void hold(Database& db) {
        (void)db.run([opened = opened()](auto&) {
            opened.wait();
            return 0;
        });
    }

private:
    std::promise<void> _promise;
    std::shared_future<void> _opened = _promise.get_future().share();
    std::atomic<bool> _open{false};
};

}  // namespace bramet::test
