/*
 * Computes layer positions and opacities for one frame from the layout width, the move and its
 * progress. paneFrame() first sets the resting layout and then lets the running move override
 * parts of it; tabSlide() gives the slide it takes as input, and tabOverlayFrame() the matching
 * picture of the old tab.
 */
#include "core/layout/pane_frame.hpp"

#include <algorithm>

#include "core/layout/curves.hpp"

namespace bramet {

int listColumnWidth(double width) { return width >= 1000 ? 420 : 400; }

namespace {

double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

}  // namespace

PaneFrame paneFrame(const PaneFrameInput& in) {
    PaneFrame f;
    const double W = in.width;
    const double L = listColumnWidth(W);
    const double c = L + 1;
    f.listWidth = L;
    f.column = c;
    f.paneLeft = in.expanded ? 0 : c;
    // Width 1200 gives L = 420, c = 421 and a pane of 779, or 1200 when expanded. A width below c
    // gives 0.
    f.paneWidth = std::max(0.0, W - f.paneLeft);
    const double P = f.paneWidth;
    const double v = in.move ? clamp01(in.value) : 1.0;
    // Positions follow the eased t, while the picture fades use the linear v.
    const double t = curves::easeInOutCubicEmphasized(v);
    const double s = in.slide;

    f.listOffset = s * L;
    f.dividerOpacity = in.expanded ? 0 : 1;
    f.boxLeft = f.paneLeft;
    if (!in.move) {
        f.listHidden = in.expanded;
        return f;
    }
    switch (*in.move) {
        case PaneMove::expand:
        case PaneMove::collapse: {
            bool expand = *in.move == PaneMove::expand;
            f.listScale = expand ? 1 - 0.03 * t : 0.97 + 0.03 * t;
            f.scrimAlpha = expand ? 0.18 * t : 0.18 * (1 - t);
            f.dividerOpacity = expand ? 1 - t : t;
            // With c = 421 and t = 0.5 the edge is at 210.5 either way.
            f.boxLeft = expand ? (1 - t) * c : t * c;
            f.shadow = true;
            if (in.oldRightWidth > 0) {
                // The old picture is opaque up to v = 0.15, half gone at 0.4 and gone from 0.65.
                f.paneFade = PanePicture{f.boxLeft, in.oldRightWidth, 1 - curves::interval(0.15, 0.65, v)};
            }
            break;
        }
        case PaneMove::shiftForward:
            f.listOffset += (1 - t) * c;
            // The list appears in the last quarter while the old right picture, arriving at the
            // same place, fades out.
            f.listOpacity = curves::interval(0.75, 1, v);
            f.contentOffset = (1 - t) * P;
            f.oldLeft = PanePicture{-c * t, L, 1};
            f.oldRight = PanePicture{(1 - t) * c, in.oldRightWidth, 1 - curves::interval(0.75, 1, v)};
            break;
        case PaneMove::shiftBack:
            f.listOffset -= (1 - t) * c;
            // The content starts at the left edge and slides to c, so its box must span the full
            // width.
            f.boxLeft = 0;
            f.contentOffset = t * c;
            f.oldLeft = PanePicture{c * t, L, 1 - curves::interval(0, 0.25, v)};
            f.oldRight = PanePicture{c + (W - c) * t, in.oldRightWidth, 1};
            f.picturesOverPane = true;
            break;
    }
    for (auto* p : {&f.oldLeft, &f.oldRight, &f.paneFade}) {
        if (*p) (*p)->opacity = clamp01((*p)->opacity);
    }
    return f;
}

double tabSlide(int direction, double value) {
    return direction * (1 - curves::easeInOutCubicEmphasized(clamp01(value)));
}

TabOverlayFrame tabOverlayFrame(double width, int direction, double value) {
    double v = clamp01(value);
    double L = listColumnWidth(width);
    // The same curve as tabSlide(), so the columns stay edge to edge: with L = 400, direction 1
    // and 0.4 eased, the new one is at 240 and the old at -160.
    return {L, -direction * L * curves::easeInOutCubicEmphasized(v), 1 - curves::interval(0, 0.6, v)};
}

}  // namespace bramet
