#pragma once

// The network stack's one-off loading (GIO's modules, the proxy resolver,
// the TLS backend: SoupHttpClient::warmUp) run on a thread of its own, so
// that the first request on the main loop does not pay for it. Whoever
// needs the network first awaits `ready()`. The destructor waits for the
// thread: a quit that comes while it is still inside the dynamic loader must
// not tear the process down under it. Main thread only; the thread runs
// nothing but the work.

#include <functional>
#include <memory>
#include <thread>

#include "core/utils/task.hpp"

namespace bramet {

class NetworkWarmUp {
public:
    using Work = std::function<void()>;

    // SoupHttpClient::warmUp.
    NetworkWarmUp();
    // Another work (tests).
    explicit NetworkWarmUp(Work work);
    ~NetworkWarmUp();
    NetworkWarmUp(const NetworkWarmUp&) = delete;
    NetworkWarmUp& operator=(const NetworkWarmUp&) = delete;

    // Starts the thread unless it has started already.
    void start();
    bool started() const { return _started; }
    // Finishes on the main loop once the work has run, starting it first when
    // nothing has. Never fails: a work that throws is logged.
    Task<void> ready();

private:
    Work _work;
    std::shared_ptr<Completer<void>> _done = std::make_shared<Completer<void>>();
    std::thread _thread;
    bool _started = false;
};

}  // namespace bramet
