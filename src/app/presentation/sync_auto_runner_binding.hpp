#pragma once

// The automatic sync runner of the root chain, bound to the app: the main
// window's focus, iconify, hiding and closing as lifecycle states, the
// network monitor's changes as online flags, and the library's change
// notices as the local-change trigger. Main thread only.

#include <memory>
#include <vector>

#include "core/presentation/root_chain.hpp"
#include "features/backup/domain/cloud/network_kind.hpp"
#include "features/sync/domain/sync_automation.hpp"

namespace bramet {

// Null for a root without a sync controller.
std::unique_ptr<RootRoutine> makeSyncAutoRunner(ProviderScope& scope);

// The connection kinds the monitor's answer stands for.
std::vector<SyncConnectionKind> syncConnectionKindsOf(NetworkKind kind);

}  // namespace bramet
