#pragma once

// Concurrent content revisions of a version become versions of their own.
// The row keeps its primary (newest) head; every other head with another
// content moves to a conflict copy whose uuid every device derives alike
// from the version's uuid and the node that made the revision, and the revs
// that left are recorded as absorbed so later merges do not bring them back.
// A copy whose revision the source's primary head came to descend from is
// deleted. Two devices promoting the same merged state get the same rows
// (apart from the deletion stamps of resolved copies), and promoting again
// changes nothing. Pure apart from the clock; runs off the main thread.

#include <string>
#include <string_view>

#include "features/sync/domain/hlc.hpp"
#include "features/sync/domain/sync_state.hpp"

namespace bramet {

inline constexpr std::string_view kConflictCopyNamespace = "6f1c2a9e-3b47-4d58-a0e2-9c5d71b8f304";
// More passes than this and promotion stops where it is (a peer's state
// could chain copies without end).
inline constexpr int kMaxPromotionPasses = 1000;

// Name-based uuid of "<source uuid>:<node>" in the namespace of conflict copies.
std::string conflictRowUuid(std::string_view sourceUuid, std::string_view node);

// Gives `state` itself when there was nothing to promote and nothing to
// delete. The clock ticks only for deleting resolved copies. Never fails.
SyncState promoteConflicts(const SyncState& state, HlcClock& clock);

}  // namespace bramet
