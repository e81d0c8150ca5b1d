/*
 * Gives each provider scope one shared registry of sync holds, built on its first read.
 */
#pragma once

#include "core/providers/provider_scope.hpp"
#include "core/providers/sync_holds.hpp"

namespace bramet {

inline const Provider<SyncHolds> syncHoldsProvider{"syncHolds",
                                                   [](ProviderScope&) { return std::make_shared<SyncHolds>(); }};

}  // namespace bramet
