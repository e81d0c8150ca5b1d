#include "core/data/network/network_warm_up.hpp"

#include <glib.h>

#include <exception>

#include "core/data/network/soup_http_client.hpp"
#include "core/logging/app_logger.hpp"

namespace bramet {

// Finishes the waiters on the main loop, where their coroutines belong.
struct NetworkWarmUp::Finish {
    std::shared_ptr<Completer<void>> done;

    static gboolean run(gpointer data) {
        static_cast<Finish*>(data)->done->complete();
        return G_SOURCE_REMOVE;
    }
    static void release(gpointer data) { delete static_cast<Finish*>(data); }
};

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
        g_idle_add_full(G_PRIORITY_DEFAULT, &Finish::run, new Finish{done}, &Finish::release);
    });
}

Task<void> NetworkWarmUp::ready() {
    start();
    return _done->task();
}

}  // namespace bramet
