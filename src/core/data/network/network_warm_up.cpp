#include "core/data/network/network_warm_up.hpp"

#include <exception>

#include "core/data/database/main_loop_post.hpp"
#include "core/data/network/soup_http_client.hpp"
#include "core/logging/app_logger.hpp"

namespace bramet {

NetworkWarmUp::NetworkWarmUp() : NetworkWarmUp(&SoupHttpClient::warmUp) {}

NetworkWarmUp::NetworkWarmUp(Work work) : _work(std::move(work)) {}

NetworkWarmUp::~NetworkWarmUp() {
    if (_thread.joinable()) _thread.join();
}

void NetworkWarmUp::start() {
    if (_started) return;
    _started = true;
    _thread = std::thread([work = _work, done = _done] {
        try {
            work();
        } catch (const std::exception& e) {
            // The first request loads what is missing itself.
            AppLogger::warning(std::string("Network warm-up failed: ") + e.what(), "Network");
        }
        // The waiters are coroutines of the main loop: finish them there.
        postToMainContext(nullptr, [done] { done->complete(); });
    });
}

Task<void> NetworkWarmUp::ready() {
    start();
    return _done->task();
}

}  // namespace bramet
