#pragma once

// What automation learns from a run's report: a condition that needs the
// user stops the periodic work, a storage failure slows the light checks.
// The mapping of a whole run result (cancelled, off, not authorised) sits
// with the controller's result type. Pure; any thread.

#include <string_view>

#include "features/sync/domain/sync_report.hpp"
#include "features/sync/domain/sync_scheduler.hpp"

namespace bramet {

// The failure text by which the storage says the Drive grant is gone.
inline constexpr std::string_view kSyncPermissionLostText = "permesso su Drive mancante o revocato";

// A lost permission stops automation and is no storage failure; a failed
// safety backup before a big deletion is one (the merge was held back).
SyncRoundOutcome syncOutcomeOfReport(const SyncReport& report);

}  // namespace bramet
