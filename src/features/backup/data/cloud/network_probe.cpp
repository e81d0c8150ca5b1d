/*
 * Asks GIO's default network monitor three questions and maps the answers to a NetworkKind.
 */
#include "features/backup/data/cloud/network_probe.hpp"

#include <gio/gio.h>

namespace bramet {

NetworkKind networkKindOf(bool available, bool fullConnectivity, bool metered) {
    // Reachability is judged first: a metered line with no way out is none, not metered.
    if (!available || !fullConnectivity) return NetworkKind::none;
    return metered ? NetworkKind::metered : NetworkKind::wifi;
}

NetworkKind readNetworkMonitor() {
    // GLib owns the default monitor, so it must not be unreferenced here.
    GNetworkMonitor* monitor = g_network_monitor_get_default();
    const bool available = g_network_monitor_get_network_available(monitor);
    // A captive portal counts as reachable: Drive answers with an error then.
    const GNetworkConnectivity connectivity = g_network_monitor_get_connectivity(monitor);
    const bool full = connectivity == G_NETWORK_CONNECTIVITY_FULL || connectivity == G_NETWORK_CONNECTIVITY_PORTAL;
    return networkKindOf(available, full, g_network_monitor_get_network_metered(monitor));
}

}  // namespace bramet
