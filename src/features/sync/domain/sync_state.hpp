#pragma once

// The synced form of the library: rows by RowId, in insertion order. A state
// is an immutable value whose copies share one map; rows are shared between
// states (a merge or an edit copies only the rows it changes). Any thread.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "features/sync/domain/row_id.hpp"
#include "features/sync/domain/row_id_map.hpp"
#include "features/sync/domain/sync_row.hpp"

namespace bramet {

using SyncRowMap = RowIdMap<SyncRowPtr>;

class SyncState {
public:
    using Entry = SyncRowMap::Entry;

    // The empty state.
    SyncState();
    // A later entry of an id met before replaces that row in its place.
    explicit SyncState(std::vector<Entry> rows);
    explicit SyncState(SyncRowMap rows);

    static const SyncState& empty();

    std::size_t size() const { return _rows->size(); }
    bool isEmpty() const { return _rows->empty(); }
    // In insertion order.
    const std::vector<Entry>& rows() const { return _rows->entries(); }
    const SyncRowMap& rowMap() const { return *_rows; }
    // The row of an id, or nullptr.
    const SyncRowPtr* find(const RowId& id) const { return _rows->find(id); }
    bool contains(const RowId& id) const { return _rows->contains(id); }

    // The same map object: a state handed back unchanged.
    bool sameObject(const SyncState& other) const { return _rows == other._rows; }

    // The same ids with equal rows, in any order.
    friend bool operator==(const SyncState& a, const SyncState& b);
    // "SyncState(<n> righe)"
    std::string toString() const;

private:
    std::shared_ptr<const SyncRowMap> _rows;
};

}  // namespace bramet
