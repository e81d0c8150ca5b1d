/*
 * Works out where a tile stands in a run of tiles, and gives the corner sizes and style class for
 * that place.
 */
#include "core/presentation/widgets/tile_position.hpp"

namespace bramet {

namespace {
constexpr double kOuter = 24;
constexpr double kInner = 8;
}  // namespace

// With three tiles, 0 is first, 1 middle and 2 last. A count of 0 or 1 gives single whatever the
// index. Comparing index + 1 avoids subtracting from an unsigned count.
TilePosition tilePositionFor(std::size_t index, std::size_t count) {
    if (count <= 1) return TilePosition::single;
    if (index == 0) return TilePosition::first;
    if (index + 1 == count) return TilePosition::last;
    return TilePosition::middle;
}

TileCorners tileCorners(TilePosition position) {
    switch (position) {
        case TilePosition::first:
            return {kOuter, kInner};
        case TilePosition::middle:
            return {kInner, kInner};
        case TilePosition::last:
            return {kInner, kOuter};
        case TilePosition::single:
            return {kOuter, kOuter};
    }
    // Reached only by a value outside the cases above, which gets the same corners as middle.
    return {kInner, kInner};
}

const char* tilePositionClass(TilePosition position) {
    switch (position) {
        case TilePosition::first:
            return "first";
        case TilePosition::middle:
            return "middle";
        case TilePosition::last:
            return "last";
        case TilePosition::single:
            return "single";
    }
    return "middle";
}

}  // namespace bramet
