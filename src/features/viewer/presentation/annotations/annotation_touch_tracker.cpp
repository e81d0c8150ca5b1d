#include "features/viewer/presentation/annotations/annotation_touch_tracker.hpp"

#include <algorithm>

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
    const auto [fx, fy] = focal();
    it->x = x;
    it->y = y;
    if (!_controller.navigating()) return;
    const auto [nx, ny] = focal();
    if (_pan) _pan(nx - fx, ny - fy);
}

void AnnotationTouchTracker::up(long id) {
    auto it = std::find_if(_pointers.begin(), _pointers.end(), [id](const Pointer& p) { return p.id == id; });
    if (it == _pointers.end()) return;
    _pointers.erase(it);
    if (_pointers.empty()) _controller.setNavigating(false);
}

}  // namespace bramet
