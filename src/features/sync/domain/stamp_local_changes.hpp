#pragma once

// Turns what the user changed in the library since the last run into stamped
// edits of the synced state: changed fields become new registers, changed
// content a new head, vanished rows are stamped deleted and rows that came
// back undeleted. Values the library only keeps while a blob is awaited are
// not taken for changes, and an edit of awaited content descends from the
// content the user saw. Rows are visited in RowId order and fields in
// `sortedFields` order, so the same inputs and clock give the same stamps.
// Pure apart from the clock it advances; runs off the main thread.

#include <vector>

#include "features/sync/domain/hlc.hpp"
#include "features/sync/domain/library_snapshot.hpp"
#include "features/sync/domain/pending_wait.hpp"
#include "features/sync/domain/sync_schema.hpp"
#include "features/sync/domain/sync_state.hpp"

namespace bramet {

// `state`: the state as of the last run; `now`: the library at this moment;
// `pending`: the waits left by the last run. Gives `state` itself when
// nothing changed. A row of `now` whose kind is not in the schema is the
// SyncArgumentError "il tipo '<kind>' non è nello schema" (name "now"),
// raised before anything is stamped.
SyncState stampLocalChanges(const SyncState& state, const LibrarySnapshot& now, const SyncSchema& schema,
                            HlcClock& clock, const std::vector<PendingWait>& pending = {});

}  // namespace bramet
