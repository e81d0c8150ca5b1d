#pragma once

// Tells the platform which rectangles (the corner panel) to keep free of
// system gestures, on "app.bramet/system_gestures". The desktop runner has no
// native side: every call fails and is ignored. Unchanged rectangles are not
// sent again. Main thread only.

#include <vector>
#include <nlohmann/json_fwd.hpp>

namespace bramet {

class PlatformChannels;

struct ExclusionRect {
    double left, top, right, bottom;  // logical pixels
    bool operator==(const ExclusionRect&) const = default;
};

class SystemGestureExclusion {
public:
    static constexpr const char* kChannel = "app.bramet/system_gestures";

    explicit SystemGestureExclusion(const PlatformChannels& channels) : _channels(channels) {}

    void setAreas(const std::vector<ExclusionRect>& rects, double pixelRatio);
    void clear() { setAreas({}, 1.0); }

    // The argument of "setExclusions": [[left, top, right, bottom], ...] in physical pixels.
    static nlohmann::json toPhysical(const std::vector<ExclusionRect>& rects, double pixelRatio);

private:
    const PlatformChannels& _channels;
    std::vector<ExclusionRect> _current;
};

}  // namespace bramet
