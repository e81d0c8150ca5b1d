#pragma once

// Two fingers move the sheet in annotation mode: every touch that goes down
// while drawing is tracked; with two or more down the controller is told it
// is navigating (the drawing input drops its stroke and ignores presses)
// until the last one lifts, and the move of the fingers' common centre is
// handed to the pan callback (and their spread to the zoom callback, where
// there is one). Touches are watched, never taken: the widgets
// under them still receive them. Main thread only.

#include <functional>
#include <utility>
#include <vector>

#include "features/viewer/presentation/annotations/annotation_controller.hpp"

namespace bramet {

class AnnotationTouchTracker {
public:
    using Pan = std::function<void(double dx, double dy)>;
    // The fingers spread (factor above 1) or closed round the focal point,
    // in screen coordinates; none: fingers only pan.
    using Zoom = std::function<void(double factor, double focalX, double focalY)>;

    AnnotationTouchTracker(AnnotationController& controller, Pan pan, Zoom zoom = {})
        : _controller(controller), _pan(std::move(pan)), _zoom(std::move(zoom)) {}

    // Positions in screen coordinates.
    void down(long id, double x, double y);
    void move(long id, double x, double y);
    void up(long id);
    std::size_t tracked() const { return _pointers.size(); }

private:
    struct Pointer {
        long id;
        double x, y;
    };
    std::pair<double, double> focal() const;
    // The mean distance of the fingers from their focal point.
    double span() const;

    AnnotationController& _controller;
    Pan _pan;
    Zoom _zoom;
    std::vector<Pointer> _pointers;  // in the order they went down
};

}  // namespace bramet
