/*
 * Builds immutable row states and compares them, taking shortcuts wherever maps or rows are
 * shared.
 */
#include "features/sync/domain/sync_state.hpp"

namespace bramet {

namespace {

// Default-built states share this one map, so they count as the same object.
const std::shared_ptr<const SyncRowMap>& noRows() {
    static const auto rows = std::make_shared<const SyncRowMap>();
    return rows;
}

}  // namespace

SyncState::SyncState() : _rows(noRows()) {}

SyncState::SyncState(std::vector<Entry> rows) {
    SyncRowMap map;
    map.reserve(rows.size());
    // A null row becomes the empty row, because operator== dereferences rows unchecked.
    for (Entry& e : rows) map.insertOrAssign(std::move(e.first), e.second ? std::move(e.second) : SyncRow::empty());
    _rows = std::make_shared<const SyncRowMap>(std::move(map));
}

SyncState::SyncState(SyncRowMap rows) : _rows(std::make_shared<const SyncRowMap>(std::move(rows))) {}

const SyncState& SyncState::empty() {
    static const SyncState state;
    return state;
}

bool operator==(const SyncState& a, const SyncState& b) {
    if (a._rows == b._rows) return true;
    // With equal sizes and unique ids, looking up one side's ids in the other is enough.
    if (a.size() != b.size()) return false;
    for (const auto& [id, row] : a.rows()) {
        const SyncRowPtr* other = b.find(id);
        if (other == nullptr) return false;
        if (*other != row && !(**other == *row)) return false;
    }
    return true;
}

std::string SyncState::toString() const { return "SyncState(" + std::to_string(size()) + " righe)"; }

}  // namespace bramet
