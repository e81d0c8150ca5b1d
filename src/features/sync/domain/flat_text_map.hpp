#pragma once

// A hash map from text (a view or an owned string) kept flat: the entries
// in one vector, an open-addressing index of their positions with each
// key's hash beside it. The plans look uuids and natural keys up hundreds
// of thousands of times, where node-based maps chase a pointer and hash the
// whole key again at every step. Erasing moves the last entry into the hole,
// so the order of entries is their insertion order only until an erase.
// Not thread-safe to change.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "features/sync/domain/probe_slots.hpp"

namespace bramet {

// A fast hash of every byte of a text: sixteen at a time in two lanes (a
// uuid takes two steps), then eight, then the rest.
inline std::uint64_t flatTextHash(std::string_view s) {
    constexpr std::uint64_t kMul = 0x9FB21C651E98DF25ULL;
    std::uint64_t h = 0x9E3779B97F4A7C15ULL ^ (s.size() * kMul);
    const char* p = s.data();
    std::size_t n = s.size();
    if (n >= 16) {
        std::uint64_t g = 0xC2B2AE3D27D4EB4FULL ^ h;
        while (n >= 16) {
            std::uint64_t x;
            std::uint64_t y;
            std::memcpy(&x, p, 8);
            std::memcpy(&y, p + 8, 8);
            h = (h ^ x) * kMul;
            g = (g ^ y) * kMul;
            h ^= h >> 29;
            g ^= g >> 31;
            p += 16;
            n -= 16;
        }
        h = (h ^ (g * 0xD6E8FEB86659FD93ULL)) * kMul;
    }
    while (n >= 8) {
        std::uint64_t x;
        std::memcpy(&x, p, 8);
        h = (h ^ x) * kMul;
        h ^= h >> 29;
        p += 8;
        n -= 8;
    }
    if (n > 0) {
        std::uint64_t x = 0;
        std::memcpy(&x, p, n);
        h = (h ^ x) * kMul;
        h ^= h >> 29;
    }
    h *= 0xD6E8FEB86659FD93ULL;
    return h ^ (h >> 32);
}

template <typename Key, typename Value>
class FlatTextMap {
public:
    using Entry = std::pair<Key, Value>;

    std::size_t size() const { return _entries.size(); }
    bool empty() const { return _entries.empty(); }
    auto begin() { return _entries.begin(); }
    auto end() { return _entries.end(); }
    auto begin() const { return _entries.begin(); }
    auto end() const { return _entries.end(); }
    const std::vector<Entry>& entries() const { return _entries; }

    void reserve(std::size_t n) {
        _entries.reserve(n);
        _hashes.reserve(n);
        if (n * 2 > _slots.size()) rehash(n);
    }

    Value* find(std::string_view key) {
        const std::int64_t at = indexOf(key, flatTextHash(key));
        return at < 0 ? nullptr : &_entries[static_cast<std::size_t>(at)].second;
    }
    const Value* find(std::string_view key) const { return const_cast<FlatTextMap*>(this)->find(key); }
    bool contains(std::string_view key) const { return find(key) != nullptr; }

    // The value of a key, made with Value() when new (the new entry goes last).
    Value& operator[](std::string_view key) { return tryEmplace(Key(key)).first; }
    // The entry of a key; the bool is true when it was made.
    std::pair<Value&, bool> tryEmplace(Key key) {
        if ((_entries.size() + 1) * 2 > _slots.size()) rehash(_entries.size() + 1);
        const std::uint64_t h = flatTextHash(key);
        const std::size_t mask = _slots.size() - 1;
        std::size_t slot = h & mask;
        while (_slots[slot] != 0) {
            const std::size_t at = _slots[slot] - 1;
            if (_hashes[at] == h && std::string_view(_entries[at].first) == std::string_view(key)) {
                return {_entries[at].second, false};
            }
            slot = (slot + 1) & mask;
        }
        _entries.emplace_back(std::move(key), Value());
        _hashes.push_back(h);
        _slots[slot] = static_cast<std::uint32_t>(_entries.size());
        return {_entries.back().second, true};
    }
    // Sets a key's value; true when the key is new.
    bool insertOrAssign(Key key, Value value) {
        auto [slot, made] = tryEmplace(std::move(key));
        slot = std::move(value);
        return made;
    }
    // True when the key was there.
    bool erase(std::string_view key) {
        if (_slots.empty()) return false;
        const std::uint64_t h = flatTextHash(key);
        const std::size_t mask = _slots.size() - 1;
        std::size_t slot = h & mask;
        while (_slots[slot] != 0 && !sameAt(_slots[slot] - 1, key, h)) slot = (slot + 1) & mask;
        if (_slots[slot] == 0) return false;
        const std::size_t at = _slots[slot] - 1;
        removeSlot(slot);
        const std::size_t last = _entries.size() - 1;
        if (at != last) {
            // The last entry moves into the hole: its slot follows it.
            std::size_t s = _hashes[last] & mask;
            while (_slots[s] != last + 1) s = (s + 1) & mask;
            _slots[s] = static_cast<std::uint32_t>(at + 1);
            _entries[at] = std::move(_entries[last]);
            _hashes[at] = _hashes[last];
        }
        _entries.pop_back();
        _hashes.pop_back();
        return true;
    }

private:
    bool sameAt(std::size_t at, std::string_view key, std::uint64_t h) const {
        return _hashes[at] == h && std::string_view(_entries[at].first) == key;
    }

    std::int64_t indexOf(std::string_view key, std::uint64_t h) const {
        if (_slots.empty()) return -1;
        const std::size_t mask = _slots.size() - 1;
        for (std::size_t slot = h & mask; _slots[slot] != 0; slot = (slot + 1) & mask) {
            if (sameAt(_slots[slot] - 1, key, h)) return static_cast<std::int64_t>(_slots[slot] - 1);
        }
        return -1;
    }

    // Linear probing's deletion: later slots of the same run move back, so
    // no lookup meets a gap before its key.
    void removeSlot(std::size_t hole) {
        const std::size_t mask = _slots.size() - 1;
        std::size_t next = (hole + 1) & mask;
        while (_slots[next] != 0) {
            const std::size_t home = _hashes[_slots[next] - 1] & mask;
            // The entry may fill the hole when its home is not in (hole, next].
            if (((next - home) & mask) >= ((next - hole) & mask)) {
                _slots[hole] = _slots[next];
                hole = next;
            }
            next = (next + 1) & mask;
        }
        _slots[hole] = 0;
    }

    void rehash(std::size_t atLeast) {
        rebuildProbeSlots(_slots, _entries.size(), atLeast, [this](std::size_t k) { return _hashes[k]; });
    }

    std::vector<Entry> _entries;
    std::vector<std::uint64_t> _hashes;
    std::vector<std::uint32_t> _slots;  // position + 1; 0 is free
};

// A set of texts, as the map with nothing beside each key.
template <typename Key>
class FlatTextSet {
public:
    std::size_t size() const { return _map.size(); }
    bool empty() const { return _map.empty(); }
    void reserve(std::size_t n) { _map.reserve(n); }
    bool contains(std::string_view key) const { return _map.contains(key); }
    // True when the key is new.
    bool insert(Key key) { return _map.tryEmplace(std::move(key)).second; }
    bool erase(std::string_view key) { return _map.erase(key); }

private:
    struct Nothing {};
    FlatTextMap<Key, Nothing> _map;
};

}  // namespace bramet
