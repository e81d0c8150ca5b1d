#pragma once

// The library a state shows: the rows that are alive and whose required
// values and references hold (a version whose song is gone goes, and so do
// the setlist items that name it), only the fields the schema declares, list
// fields in their effective order, and the primary content of kinds with
// content. The engine writes this view into the library, and the next
// stamping compares the library with it. Pure; any thread.

#include "features/sync/domain/library_snapshot.hpp"
#include "features/sync/domain/sync_schema.hpp"
#include "features/sync/domain/sync_state.hpp"
#include "features/sync/domain/visible_rows.hpp"

namespace bramet {

// `hidden` rows are left out as if they were deleted (versions whose content
// file has not arrived yet). Kinds the schema does not know are left out.
// Never fails: what cannot be shown is dropped without a report.
LibrarySnapshot plainView(const SyncState& state, const SyncSchema& schema, const RowIdSet& hidden = {});

}  // namespace bramet
