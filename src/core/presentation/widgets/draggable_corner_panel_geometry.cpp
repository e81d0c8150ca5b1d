/*
 * Works out where the panel may stand in its area and converts a resting spot to and from text.
 * snapped() turns a drop point into a side and a place, and spotFor() turns a height into a
 * fraction of the free range. restingPosition() reverses that fraction, so a stored spot also fits
 * an area of another height.
 */
#include "core/presentation/widgets/draggable_corner_panel_geometry.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace bramet {

std::string encodePanelRestingSpot(const PanelRestingSpot& spot) {
    char fraction[32];
    std::snprintf(fraction, sizeof fraction, "%.4f", spot.fraction);
    return std::string(EnumNames<PanelSide>::names[static_cast<std::size_t>(spot.side)]) + ":" + fraction;
}

std::optional<PanelRestingSpot> decodePanelRestingSpot(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    const std::string_view value(*text);
    const auto colon = value.find(':');
    if (colon == std::string_view::npos || value.find(':', colon + 1) != std::string_view::npos) return std::nullopt;
    const std::string_view name = value.substr(0, colon);
    const std::string_view number = value.substr(colon + 1);
    std::optional<PanelSide> side;
    for (std::size_t i = 0; i < EnumNames<PanelSide>::names.size(); ++i) {
        if (EnumNames<PanelSide>::names[i] == name) side = static_cast<PanelSide>(i);
    }
    if (!side || number.empty()) return std::nullopt;
    double fraction = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), fraction);
    // The parser stops at the first character it cannot use, so "0.5x" is caught by the end check;
    // "inf" and "nan" parse without error and need the finite check.
    if (error != std::errc() || end != number.data() + number.size() || !std::isfinite(fraction)) return std::nullopt;
    return PanelRestingSpot{*side, std::clamp(fraction, 0.0, 1.0)};
}

double PanelGeometry::openX(PanelSide side) const {
    return side == PanelSide::left ? margin : areaWidth - width - margin;
}

double PanelGeometry::tuckedX(PanelSide side) const {
    // With width 240 and peek 48 the left place is -192, leaving 48 pixels in view; in an area 800
    // wide the right one is 752.
    return side == PanelSide::left ? peek - width : areaWidth - peek;
}

// Never above the top margin: an area 300 high with a panel of 200 gives 4, raised to 16, so the
// bounds passed to std::clamp stay in order.
double PanelGeometry::maxY() const { return std::max(margin, areaHeight - height - margin - bottomReserve); }

PanelPoint PanelGeometry::clamped(PanelPoint p) const {
    const double low = peek - width;
    const double high = std::max(low, areaWidth - peek);
    return {std::clamp(p.x, low, high), std::clamp(p.y, margin, maxY())};
}

PanelPoint PanelGeometry::restingPosition(const std::optional<PanelRestingSpot>& spot) const {
    if (!spot) return {openX(PanelSide::right), maxY()};
    return {openX(spot->side), margin + spot->fraction * (maxY() - margin)};
}

bool PanelGeometry::isPeeking(double x, PanelSide side) const {
    return peek > 0 && std::abs(x - tuckedX(side)) < 1.0;
}

PanelPlacement PanelGeometry::snapped(PanelPoint p) const {
    const PanelSide side = p.x + width / 2 < areaWidth / 2 ? PanelSide::left : PanelSide::right;
    double x = openX(side);
    // In an area 800 wide with the defaults, open is 544 and tucked 752, so a drop at 700 tucks
    // (52 away against 156).
    if (peek > 0 && std::abs(tuckedX(side) - p.x) < std::abs(openX(side) - p.x)) x = tuckedX(side);
    return {side, clamped({x, p.y})};
}

PanelRestingSpot PanelGeometry::spotFor(PanelSide side, double y) const {
    const double range = maxY() - margin;
    // Without free height the fraction is 0, which avoids dividing by zero.
    return {side, range > 0 ? std::clamp((y - margin) / range, 0.0, 1.0) : 0.0};
}

}  // namespace bramet
