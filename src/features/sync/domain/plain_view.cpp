/*
 * Collects the rows that VisibleRows lets through, in its index order, into a map reserved
 * beforehand and moved into the snapshot.
 */
#include "features/sync/domain/plain_view.hpp"

#include "features/sync/domain/visible_rows.hpp"

namespace bramet {

LibrarySnapshot plainView(const SyncState& state, const SyncSchema& schema, const RowIdSet& hidden) {
    VisibleRows visible(state, schema, hidden);
    PlainRowMap out;
    out.reserve(visible.size());
    for (std::size_t k = 0; k < visible.size(); ++k) out.appendNew(visible.id(k), visible.plainRow(k));
    return LibrarySnapshot(std::move(out));
}

}  // namespace bramet
