#pragma once

// A map from RowId that keeps insertion order: the entries in a vector, an
// open-addressing index of their positions beside it. States and snapshots of
// 50,000 rows are built, looked up and merged through it, so neither lookups
// nor iteration chase nodes. Replacing the value of a key keeps its place.
// Not thread-safe to change; a built map is shared as an immutable value.

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "features/sync/domain/probe_slots.hpp"
#include "features/sync/domain/row_id.hpp"

namespace bramet {

// What a batch lookup fetches ahead of a value besides the value itself:
// nothing, unless an overload for the value's type says more.
template <typename V>
void prefetchRowValue(const V&) {}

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

    // find() of each key of another map's entries, in their order: out[k] is
    // this map's value for keys[k].first, or nullptr. A lookup of tens of
    // thousands of keys otherwise waits on one cache miss after another (the
    // key's text, its slot, the entry, the entry's key and value), so the
    // memory of the lookups a few keys ahead is fetched while one is made.
    template <typename W>
    void findEach(const std::vector<std::pair<RowId, W>>& keys, std::vector<const V*>& out) const {
        out.assign(keys.size(), nullptr);
        if (_slots.empty()) return;
        const std::size_t n = keys.size();
        const std::size_t mask = _slots.size() - 1;
        constexpr std::size_t kKeyAhead = 24, kSlotAhead = 16, kEntryAhead = 8, kRowAhead = 4;
        for (std::size_t k = 0; k < n; ++k) {
            if (k + kKeyAhead < n) __builtin_prefetch(&keys[k + kKeyAhead].first.uuid());
            if (k + kSlotAhead < n) __builtin_prefetch(&_slots[keys[k + kSlotAhead].first.hash() & mask]);
            if (k + kEntryAhead < n) {
                const std::uint32_t slot = _slots[keys[k + kEntryAhead].first.hash() & mask];
                if (slot != 0) __builtin_prefetch(&_entries[slot - 1]);
            }
            if (k + kRowAhead < n) {
                const std::uint32_t slot = _slots[keys[k + kRowAhead].first.hash() & mask];
                if (slot != 0) {
                    const Entry& e = _entries[slot - 1];
                    __builtin_prefetch(&e.first.uuid());
                    prefetchRowValue(e.second);
                }
                prefetchRowValue(keys[k + kRowAhead].second);
            }
            const std::int64_t at = indexOf(keys[k].first);
            if (at >= 0) out[k] = &_entries[static_cast<std::size_t>(at)].second;
        }
    }

    // The position among entries() of the key of that kind and uuid, met as
    // texts (rows read from a table: no RowId is built for the lookup);
    // `kindHash` is RowId::kindHash(kind). -1 when absent.
    std::int64_t positionOf(std::size_t kindHash, std::string_view kind, std::string_view uuid) const {
        if (_slots.empty()) return -1;
        const std::size_t hash = RowId::hashOf(kindHash, uuid);
        const std::size_t mask = _slots.size() - 1;
        std::size_t slot = hash & mask;
        while (_slots[slot] != 0) {
            const std::size_t at = _slots[slot] - 1;
            const RowId& id = _entries[at].first;
            if (id.hash() == hash && id.uuid() == uuid && id.kind() == kind) return static_cast<std::int64_t>(at);
            slot = (slot + 1) & mask;
        }
        return -1;
    }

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
