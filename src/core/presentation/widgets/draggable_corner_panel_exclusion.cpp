/*
 * Scales rectangles to physical pixels and passes them to the platform channel when the list
 * differs from the one kept from the last call.
 */
#include "core/presentation/widgets/draggable_corner_panel_exclusion.hpp"

#include <cmath>
#include <nlohmann/json.hpp>

#include "core/platform/platform_channels.hpp"

namespace bramet {

nlohmann::json SystemGestureExclusion::toPhysical(const std::vector<ExclusionRect>& rects, double pixelRatio) {
    nlohmann::json list = nlohmann::json::array();
    for (const ExclusionRect& r : rects) {
        // Each edge is rounded by itself, halves away from zero: at ratio 1.5 a left of 11 gives
        // 16.5, sent as 17.
        list.push_back({std::lround(r.left * pixelRatio), std::lround(r.top * pixelRatio),
                        std::lround(r.right * pixelRatio), std::lround(r.bottom * pixelRatio)});
    }
    return list;
}

void SystemGestureExclusion::setAreas(const std::vector<ExclusionRect>& rects, double pixelRatio) {
    // The kept list starts empty, so clear() before any area was set sends nothing.
    if (rects == _current) return;
    // Replaced before the call: a platform without this channel is not asked again.
    _current = rects;
    _channels.invoke(kChannel, engine::MethodCall{"setExclusions", toPhysical(rects, pixelRatio)},
                     [](engine::MethodResponse) {});
}

}  // namespace bramet
