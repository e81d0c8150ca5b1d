#pragma once

#include "features/backup/domain/cloud/network_kind.hpp"

namespace bramet {

// The kind of network from GIO's network monitor: no route out is none, a
// metered connection is metered, anything else counts as Wi-Fi or wired.
// Blocks on its first call (the monitor starts): call it off the main thread.
NetworkKind readNetworkMonitor();

// The mapping itself, for tests.
NetworkKind networkKindOf(bool available, bool fullConnectivity, bool metered);

}  // namespace bramet
