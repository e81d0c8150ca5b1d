#pragma once

// Where the bar under the selected version tab stands: inset 12 px on each
// side of the tab, placed at once on the first measurement and sliding from
// where it was on every later change. Pure; the tabs feed it measurements
// and the eased progress of their animation.

#include <optional>

namespace bramet {

struct IndicatorSpan {
    double x = 0;
    double width = 0;
    bool operator==(const IndicatorSpan&) const = default;
};

struct TabRect {
    double x = 0;
    double width = 0;
    bool operator==(const TabRect&) const = default;
};

IndicatorSpan indicatorFor(const TabRect& tab);

class TabIndicatorMotion {
public:
    // A new measurement of the selected tab. Returns true when the bar must
    // slide there (run the animation), false when it is placed at once or
    // nothing changed.
    bool measured(const TabRect& tab);
    // After the first placement has been shown, later changes slide.
    void firstShown() { _animate = _placed.has_value(); }

    // The bar at eased progress t (0..1) of the running slide.
    void progress(double t) { _t = t; }
    std::optional<IndicatorSpan> current() const;

    bool animates() const { return _animate; }
    const std::optional<TabRect>& measuredRect() const { return _placed; }

private:
    std::optional<TabRect> _placed;
    IndicatorSpan _from;
    IndicatorSpan _to;
    double _t = 1;
    bool _animate = false;
};

}  // namespace bramet
