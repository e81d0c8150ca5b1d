#include "features/backup/application/cloud/network_changes.hpp"

#include <gio/gio.h>

#include "core/logging/app_logger.hpp"
#include "core/providers/worker_task.hpp"

namespace bramet {

namespace {

// Connects to the monitor once a worker has started it; the signal then
// arrives on the main loop, where the monitor was not made thread-default.
class GioNetworkChanges final : public NetworkChanges {
public:
    GioNetworkChanges() {
        auto alive = _alive;
        _starting = runOnWorkerThread([] {
            return static_cast<GNetworkMonitor*>(g_object_ref(g_network_monitor_get_default()));
        });
        _starting.onDone([this, alive, task = _starting] {
            if (task.failed()) return;
            GNetworkMonitor* monitor = task.result();
            if (!*alive) {
                g_object_unref(monitor);
                return;
            }
            _monitor = monitor;
            _handler = g_signal_connect(_monitor, "network-changed", G_CALLBACK(&GioNetworkChanges::onChanged), this);
        });
    }
    ~GioNetworkChanges() override {
        *_alive = false;
        if (_monitor) {
            if (_handler) g_signal_handler_disconnect(_monitor, _handler);
            g_object_unref(_monitor);
        }
    }

private:
    static void onChanged(GNetworkMonitor*, gboolean, gpointer self) {
        // A signal of GLib: nothing may leave it.
        try {
            static_cast<GioNetworkChanges*>(self)->emitChanged();
        } catch (const std::exception& e) {
            AppLogger::error("Reacting to a network change failed", e, "NetworkChanges");
        }
    }

    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    Task<GNetworkMonitor*> _starting;
    GNetworkMonitor* _monitor = nullptr;
    gulong _handler = 0;
};

}  // namespace

const Provider<NetworkChanges> networkChangesProvider{
    "networkChanges", [](ProviderScope&) -> std::shared_ptr<NetworkChanges> { return std::make_shared<GioNetworkChanges>(); }};

}  // namespace bramet
