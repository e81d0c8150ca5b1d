#pragma once

// Where a settings row stands in its group, and the corners that follow
// from it: round at the group's ends, tight between rows. No GTK.

#include <cstddef>

namespace bramet {

enum class TilePosition { first, middle, last, single };

TilePosition tilePositionFor(std::size_t index, std::size_t count);

struct TileCorners {
    double top = 0;
    double bottom = 0;
    bool operator==(const TileCorners&) const = default;
};
TileCorners tileCorners(TilePosition position);

// The CSS class of a position ("first", "middle", "last", "single").
const char* tilePositionClass(TilePosition position);

}  // namespace bramet
