#pragma once

// A map from RowId that keeps insertion order: the entries in a vector, an
// open-addressing index of their positions beside it. States and snapshots of
// 50,000 rows are built, looked up and merged through it, so neither lookups
// nor iteration chase nodes. Replacing the value of a key keeps its place.
// Not thread-safe to change; a built map is shared as an immutable value.

#include <cstdint>
#include <utility>
#include <vector>

#include "features/sync/domain/probe_slots.hpp"
#include "features/sync/domain/row_id.hpp"

namespace bramet {

template <typename V>
class RowIdMap {
public:
    using Entry = std::pair<RowId, V>;

    RowIdMap() = default;

    std::size_t size() const { return _entries.size(); }
    bool empty() const { return _entries.empty(); }
    const std::vector<Entry>& entries() const { return _entries; }
    auto begin() const { return _entries.begin(); }
    auto end() const { return _entries.end(); }

    void reserve(std::size_t n) {
        _entries.reserve(n);
        if (n * 2 > _slots.size()) rehash(n);
    }

    const V* find(const RowId& id) const {
        const std::int64_t at = indexOf(id);
        return at < 0 ? nullptr : &_entries[static_cast<std::size_t>(at)].second;
    }
    V* find(const RowId& id) {
        const std::int64_t at = indexOf(id);
        return at < 0 ? nullptr : &_entries[static_cast<std::size_t>(at)].second;
    }
    bool contains(const RowId& id) const { return indexOf(id) >= 0; }

    // True when the key is new (it then goes last).
    bool insertOrAssign(RowId id, V value) {
        if ((_entries.size() + 1) * 2 > _slots.size()) rehash(_entries.size() + 1);
        const std::size_t mask = _slots.size() - 1;
        std::size_t slot = id.hash() & mask;
        while (_slots[slot] != 0) {
            Entry& e = _entries[_slots[slot] - 1];
            if (e.first == id) {
                e.second = std::move(value);
                return false;
            }
            slot = (slot + 1) & mask;
        }
        _entries.emplace_back(std::move(id), std::move(value));
        _slots[slot] = static_cast<std::uint32_t>(_entries.size());
        return true;
    }

    // Appends a key known to be absent (a copy of another map's keys).
    void appendNew(RowId id, V value) {
        if ((_entries.size() + 1) * 2 > _slots.size()) rehash(_entries.size() + 1);
        const std::size_t mask = _slots.size() - 1;
        std::size_t slot = id.hash() & mask;
        while (_slots[slot] != 0) slot = (slot + 1) & mask;
        _entries.emplace_back(std::move(id), std::move(value));
        _slots[slot] = static_cast<std::uint32_t>(_entries.size());
    }

private:
    std::int64_t indexOf(const RowId& id) const {
        if (_slots.empty()) return -1;
        const std::size_t mask = _slots.size() - 1;
        std::size_t slot = id.hash() & mask;
        while (_slots[slot] != 0) {
            const std::size_t at = _slots[slot] - 1;
            if (_entries[at].first == id) return static_cast<std::int64_t>(at);
            slot = (slot + 1) & mask;
        }
        return -1;
    }

    void rehash(std::size_t atLeast) {
        rebuildProbeSlots(_slots, _entries.size(), atLeast, [this](std::size_t k) { return _entries[k].first.hash(); });
    }

    std::vector<Entry> _entries;
    std::vector<std::uint32_t> _slots;  // position + 1; 0 is free
};

}  // namespace bramet
