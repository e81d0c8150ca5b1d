#pragma once

// The slot table of the sync model's flat maps: open addressing with linear
// probing over a power-of-two table kept at most half full. A slot holds its
// entry's position + 1; 0 is free.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace bramet {

// Makes `slots` a table for at least `atLeast` entries and places the first
// `count` entries again, entry k at the hash `hashOf(k)`.
template <typename HashOf>
void rebuildProbeSlots(std::vector<std::uint32_t>& slots, std::size_t count, std::size_t atLeast, HashOf hashOf) {
    std::size_t capacity = 16;
    while (capacity < atLeast * 2) capacity *= 2;
    slots.assign(capacity, 0);
    const std::size_t mask = capacity - 1;
    for (std::size_t k = 0; k < count; ++k) {
        std::size_t slot = hashOf(k) & mask;
        while (slots[slot] != 0) slot = (slot + 1) & mask;
        slots[slot] = static_cast<std::uint32_t>(k + 1);
    }
}

}  // namespace bramet
