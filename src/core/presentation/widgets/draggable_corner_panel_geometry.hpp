#pragma once

// The geometry of the draggable corner panel: where it rests open or tucked
// on each side, how a drop snaps, and the stored form of its resting spot
// ("right:0.2500"). Pure; any thread.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "core/utils/enum_names.hpp"

namespace bramet {

enum class PanelSide { left, right };

template <>
struct EnumNames<PanelSide> {
    static constexpr std::string_view typeName = "PanelSide";
    static constexpr PanelSide fallback = PanelSide::right;
    static constexpr std::array<std::string_view, 2> names{"left", "right"};
};

struct PanelRestingSpot {
    PanelSide side = PanelSide::right;
    double fraction = 1.0;  // 0 highest .. 1 lowest allowed place
    bool operator==(const PanelRestingSpot&) const = default;
};

// "right:0.2500": the side's name and the fraction with four decimals.
std::string encodePanelRestingSpot(const PanelRestingSpot& spot);
// None for anything but "<side>:<finite number>"; the number is clamped to 0..1.
std::optional<PanelRestingSpot> decodePanelRestingSpot(const std::optional<std::string>& text);

struct PanelPoint {
    double x = 0;
    double y = 0;
    bool operator==(const PanelPoint&) const = default;
};

struct PanelPlacement {
    PanelSide side;
    PanelPoint position;
    bool operator==(const PanelPlacement&) const = default;
};

// An area W x H, panel width and measured height, margin, peek (0 or less:
// no tucking) and the space kept free below.
struct PanelGeometry {
    double areaWidth = 0, areaHeight = 0;
    double width = 240, height = 0;
    double margin = 16, peek = 48, bottomReserve = 80;

    double openX(PanelSide side) const;
    double tuckedX(PanelSide side) const;
    double maxY() const;
    PanelPoint clamped(PanelPoint p) const;
    PanelPoint restingPosition(const std::optional<PanelRestingSpot>& spot) const;
    bool isPeeking(double x, PanelSide side) const;
    // A drop: the side of the centre (the middle goes right), then the nearer
    // of open and tucked (open on a tie, always open without a peek).
    PanelPlacement snapped(PanelPoint p) const;
    // The spot to remember for a resting place.
    PanelRestingSpot spotFor(PanelSide side, double y) const;
};

}  // namespace bramet
