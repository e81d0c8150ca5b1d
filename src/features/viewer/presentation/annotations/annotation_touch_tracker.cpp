/*
 * Turns finger positions into pan and zoom steps by comparing the fingers' centre and spread just
 * before and just after each move. A finger must have gone down while drawing, or its moves and
 * lift are ignored. Navigation ends only when the list is empty, so the finger left over from a
 * pinch goes on panning.
 */
#include "features/viewer/presentation/annotations/annotation_touch_tracker.hpp"

#include <algorithm>
#include <cmath>

namespace bramet {

std::pair<double, double> AnnotationTouchTracker::focal() const {
    double x = 0, y = 0;
    for (const auto& p : _pointers) {
        x += p.x;
        y += p.y;
    }
    const double n = static_cast<double>(_pointers.size());
    return {x / n, y / n};
}

double AnnotationTouchTracker::span() const {
    const auto [fx, fy] = focal();
    double sum = 0;
    for (const auto& p : _pointers) sum += std::hypot(p.x - fx, p.y - fy);
    return sum / static_cast<double>(_pointers.size());
}

void AnnotationTouchTracker::down(long id, double x, double y) {
    if (!_controller.drawing()) return;
    auto it = std::find_if(_pointers.begin(), _pointers.end(), [id](const Pointer& p) { return p.id == id; });
    if (it != _pointers.end()) {
        it->x = x;
        it->y = y;
    } else {
        _pointers.push_back(Pointer{id, x, y});
    }
    if (_pointers.size() > 1) _controller.setNavigating(true);
}

void AnnotationTouchTracker::move(long id, double x, double y) {
    auto it = std::find_if(_pointers.begin(), _pointers.end(), [id](const Pointer& p) { return p.id == id; });
    if (it == _pointers.end()) return;
    // Both centres are taken over the same fingers, so one landing or lifting causes no jump. With
    // fingers at x 100 and 200, moving the second to 220 pans by 10 and zooms by 60/50 = 1.2.
    const auto [fx, fy] = focal();
    const double spanBefore = _pointers.size() > 1 ? span() : 0;
    it->x = x;
    it->y = y;
    if (!_controller.navigating()) return;
    const auto [nx, ny] = focal();
    if (_pan) _pan(nx - fx, ny - fy);
    // Fingers closer than a few pixels give no steady ratio.
    constexpr double kMinSpan = 4;
    if (_zoom && _pointers.size() > 1 && spanBefore >= kMinSpan) {
        const double spanNow = span();
        if (spanNow >= kMinSpan && spanNow != spanBefore) _zoom(spanNow / spanBefore, nx, ny);
    }
}

void AnnotationTouchTracker::up(long id) {
    auto it = std::find_if(_pointers.begin(), _pointers.end(), [id](const Pointer& p) { return p.id == id; });
    if (it == _pointers.end()) return;
    _pointers.erase(it);
    if (_pointers.empty()) _controller.setNavigating(false);
}

}  // namespace bramet
